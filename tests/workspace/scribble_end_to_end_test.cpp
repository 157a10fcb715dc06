// The scribble view end to end through the real cut-out engines: a synthetic photo (a textured object on
// a textured background, with its true mask), the default target rectangle, a keep and a remove scribble;
// the preview and working-size mattes and the trimap arrive through notifications, and the matte agrees
// with the true mask. Also photos of extreme sizes and a damaged file.
#include "fake_cutout_engine.h"
#include "fake_scribble_document.h"

#include "scribble/ScribbleView.h"
#include "scribble/ScribbleViewImport.h"
#include "workspace_notifications.h"

#include "cutout/SharedMatting.h"
#include "paintdoc/vld.h"
#include "platform/imaging/imaging.h"

#include "support/env_guard.h"
#include "support/event_loop.h"
#include "support/image_codecs.h"
#include "support/notification_capture.h"
#include "support/photo_fixture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <opencv2/core/core_c.h>
#include <opencv2/imgproc.hpp>

#include <cstdlib>
#include <random>

using workspace::ViewPoint;
using workspace::ViewRect;

namespace {

class Rectangle final : public workspace::TargetRectangle {
public:
    void setRectangleRect(const ViewRect& r) override { rect = r; }
    ViewRect getRectangleRect() const override { return rect; }
    ViewRect rect;
};

// An ellipse of warm noisy colour on a cool striped, noisy background; `mask` gets 255 on the object.
cv::Mat texturedPhoto(int width, int height, cv::Mat& mask) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> noise(-20, 20);
    cv::Mat photo(height, width, CV_8UC3);
    mask = cv::Mat::zeros(height, width, CV_8UC1);
    cv::ellipse(mask, cv::Point(width / 2, height / 2), cv::Size(width * 3 / 10, height * 3 / 10), 0, 0, 360,
                cv::Scalar(255), cv::FILLED);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool object = mask.at<unsigned char>(y, x) != 0;
            const int stripe = ((x + y) / 6) % 2 ? 25 : -25;
            const cv::Vec3i base =
                object ? cv::Vec3i(50, 70 + (x % 5) * 6, 210) : cv::Vec3i(190 + stripe, 140, 40);
            cv::Vec3b& p = photo.at<cv::Vec3b>(y, x);
            for (int c = 0; c < 3; ++c) p[c] = cv::saturate_cast<unsigned char>(base[c] + noise(random));
        }
    return photo;
}

class EndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(1000, 800);
        container = new QWidget(&window);
        container->setGeometry(0, 0, 1000, 800);
        view = new ScribbleView(container);
        view->setGeometry(0, 0, 600, 800);
        view->setScreenFrameSource([] {
            return workspace::ScreenFrame{0, 0, 1000, 800 + workspace::kTitleBarHeight};
        });
        auto doc = std::make_unique<fake::Document>();
        document = doc.get();
        view->setDocument(std::move(doc));
        view->setShowImageView(&pane);
        view->setRectangleMarkerView(&rectangle);
    }
    void TearDown() override { delete view; }

    bool settle() {
        return test_support::spinUntilSettled([&] { return view->jobs().worker().hasNoWork(); });
    }
    // The window point over a working-size pixel of the photo.
    ViewPoint overPixel(int x, int y) {
        const fake::Document::Layer& image = *document->find(view->imageLayerID());
        return workspace::convertCanvasViewToNSViewPoint(view->paneGeometry(),
                                                         QPointF(image.x + x, image.y + y));
    }
    void scribble(unsigned colour, int x, int y) {
        view->setPaintStatus(colour == ScribbleView::kGreenColour ? ScribbleView::kToolGreen
                                                                  : ScribbleView::kToolRed);
        view->changeColor(colour);
        view->mouseDown(overPixel(x, y));
        view->mouseDragged(overPixel(x + 3, y));
        view->mouseUp();
    }

    test_support::TempDir runtime{"runtime"};
    test_support::EnvGuard xdg{"XDG_RUNTIME_DIR", runtime.Path().c_str()};
    test_support::TempDir photos{"photos"};
    fake::ResultPane pane;
    Rectangle rectangle;
    QWidget window;
    QWidget* container = nullptr;
    ScribbleView* view = nullptr;
    fake::Document* document = nullptr;
};

} // namespace

TEST_F(EndToEndTest, ScribblesCutTheObjectOutOfItsBackground) {
    const int w = 240, h = 180;
    cv::Mat truth;
    const std::string path = photos.File("object.png");
    test_support::imwrite(path, texturedPhoto(w, h, truth));
    test_support::NotificationCapture results(
        {workspace::kDisplayMattImageNotification, workspace::kRefreshTrimapMaskNotification});
    ASSERT_EQ(view->importImage(QString::fromStdString(path)), 0);
    view->setKestravMode(1);
    view->changeBrush("pen_1.bru");
    scribble(ScribbleView::kGreenColour, w / 2, h / 2);
    ASSERT_TRUE(settle());
    scribble(ScribbleView::kRedColour, w / 6 + 4, h / 6 + 4);
    ASSERT_TRUE(settle());

    // The preview matte, the trimap, then the working-size matte, for each cut.
    std::vector<QString> names;
    for (const ui::Notification& n : results.received()) names.push_back(n.name);
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(std::vector<QString>(names.end() - 3, names.end()),
              (std::vector<QString>{"displayMattImage", "refreshTrimapMask", "displayMattImage"}));
    const QByteArray trimap = view->jobs().keptTrimap();
    ASSERT_EQ(trimap.size(), w * h);

    ASSERT_FALSE(pane.images.empty());
    const ui::RgbaImage matte = pane.images.back();
    ASSERT_EQ(matte.width(), w);
    ASSERT_EQ(matte.height(), h);
    if (const char* dump = std::getenv("SCRIBBLE_DUMP")) {
        test_support::imwrite(std::string(dump) + "/matte.png", matte.pixels());
        test_support::imwrite(std::string(dump) + "/trimap.png",
                              cv::Mat(h, w, CV_8UC1, const_cast<char*>(trimap.constData())));
    }
    int wrong = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool kept = matte.pixels().at<cv::Vec4b>(y, x)[3] >= 128;
            wrong += kept != (truth.at<unsigned char>(y, x) != 0);
        }
    EXPECT_LT(wrong, w * h * 2 / 100) << wrong << " of " << w * h;
}

// Photos of extreme shapes and sizes: the smallest that can be framed and cut out (40 pixels a side, at its
// own size or once reduced to the working size) and a large one import; a smaller one is refused from its
// header with its size and the minimum, and the open photo stays. A damaged file is refused and changes
// nothing.
TEST_F(EndToEndTest, ExtremePhotoSizesAndADamagedFile) {
    struct Case {
        int w, h;
        int ew, eh;         // the working size when imported
        const char* reason; // why it is refused, "" when imported
    };
    const char* const needs = "; a photo needs at least 40 pixels on each side to be framed and cut out.";
    const Case cases[] = {
        {40, 40, 40, 40, ""},
        {8000, 6000, 1472, 1104, ""},
        {1500, 41, 1472, 40, ""},
        {1, 1, 0, 0, "it is 1 x 1 pixels"},
        {1, 3000, 0, 0, "it is 1 x 3000 pixels, which the workspace reduces to 1 x 1472"},
        {3000, 1, 0, 0, "it is 3000 x 1 pixels, which the workspace reduces to 1472 x 1"},
        {39, 400, 0, 0, "it is 39 x 400 pixels"},
        {1500, 40, 0, 0, "it is 1500 x 40 pixels, which the workspace reduces to 1472 x 39"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        const std::string path = photos.File("extreme.png");
        test_support::imwrite(path, cv::Mat(c.h, c.w, CV_8UC3, cv::Scalar(30, 90, 150)));
        const int layers = document->Layer_GetCount();
        const QString open = view->getImageFilePath();
        const float scale = view->getCanvasScale();
        if (*c.reason != '\0') {
            EXPECT_EQ(view->importImage(QString::fromStdString(path)), -1);
            EXPECT_EQ(view->importError().toStdString(), std::string("extreme.png: ") + c.reason + needs);
            EXPECT_TRUE(view->importTooSmall());
            EXPECT_EQ(document->Layer_GetCount(), layers);
            EXPECT_EQ(view->getImageFilePath(), open);
            EXPECT_EQ(view->getCanvasScale(), scale);
            continue;
        }
        ASSERT_EQ(view->importImage(QString::fromStdString(path)), 0);
        EXPECT_EQ(view->getImageWidth(), c.ew);
        EXPECT_EQ(view->getImageHeight(), c.eh);
        EXPECT_EQ(view->getImageOriginalWidth(), c.w);
        EXPECT_EQ(!view->getImageFileOriginalPath().isEmpty(), c.ew != c.w);
        EXPECT_GT(view->getCanvasScale(), 0);
        EXPECT_TRUE(std::isfinite(view->getCanvasScale()));
        view->grabCutWithScribble();
        ASSERT_TRUE(settle());
    }
    // A damaged header, and a body cut short that passes the size query: both refused before anything
    // changes, the open photo kept.
    const int layers = document->Layer_GetCount();
    const QString open = view->getImageFilePath();
    std::vector<unsigned char> jpeg = photo_fixture::encodeJpeg(photo_fixture::quadrantPhoto(300, 200));
    std::vector<unsigned char> header = jpeg;
    header.resize(40);
    jpeg.resize(jpeg.size() / 2);
    const std::string damagedHeader = photos.File("header.jpg"), damagedBody = photos.File("body.jpg");
    photo_fixture::writeBytes(damagedHeader, header);
    photo_fixture::writeBytes(damagedBody, jpeg);
    for (const std::string& damaged : {damagedHeader, damagedBody}) {
        EXPECT_EQ(view->importImage(QString::fromStdString(damaged)), -1) << damaged;
        EXPECT_EQ(document->Layer_GetCount(), layers);
        EXPECT_EQ(view->getImageFilePath(), open);
        EXPECT_GT(view->getCanvasScale(), 0);
        EXPECT_TRUE(view->importError().contains("damaged")) << view->importError().toStdString();
        EXPECT_FALSE(view->importTooSmall());
    }
    EXPECT_TRUE(view->jobs().isEndThreadStatus());
}

namespace {

cv::Mat g_trimap;
void ignoreMatte(IplImage*) {}
void keepTrimap(const char* data, int width, int height) {
    g_trimap = cv::Mat(height, width, CV_8UC1, const_cast<char*>(data)).clone();
    std::free(const_cast<char*>(data));
}

} // namespace

// A large JPEG is decoded once, reduced by the codec, instead of being decoded at full size and written as
// a PNG working copy that the engines and the document each decoded again. What is shown stays as it was
// within the rounding of a decode: the image layer's pixels, and the first matte and trimap that the
// default rectangle gives.
TEST_F(EndToEndTest, TheOneReducedDecodeShowsWhatThePngWorkingCopyShowed) {
    // A photo's detail lies above the pixel: the textured photo enlarged, with a sensor's fine noise.
    cv::Mat truth, stored;
    cv::resize(texturedPhoto(750, 500, truth), stored, cv::Size(3000, 2000), 0, 0, cv::INTER_CUBIC);
    cv::Mat noise(stored.size(), CV_16SC3);
    cv::theRNG().state = 3;
    cv::randn(noise, cv::Scalar::all(0), cv::Scalar::all(3));
    stored.convertTo(stored, CV_16SC3);
    cv::add(stored, noise, stored);
    stored.convertTo(stored, CV_8UC3);
    const std::string path = photos.File("large.jpg");
    test_support::imwrite(path, stored, {cv::IMWRITE_JPEG_QUALITY, 92});
    const int w = 1472, h = 981;

    // Before: the full decode scaled to the working size, written as a PNG copy, which the engine and the
    // document each decoded.
    const cv::Mat full = imaging::decodeImageFile(path, imaging::DecodeChannels::AsStored);
    cv::Mat copyPixels(h, w, CV_8UC4);
    ASSERT_TRUE(imaging::toPremultipliedRGBA(full, w, h, imaging::RowOrder::TopFirst, copyPixels.data));
    const std::string copy = photos.File("copy.png");
    ASSERT_TRUE(workspace::writePngCopy(copyPixels, copy));
    std::vector<unsigned char> layerBefore(std::size_t(w) * h * 4);
    int lw = w, lh = h;
    ASSERT_EQ(GetImageInfo(copy.c_str(), 0, &lw, &lh, layerBefore.data(), 1), 0);

    // After: the import's one decode.
    const workspace::PreparedPhoto prepared = workspace::preparePhoto(path, view->jobs());
    ASSERT_EQ(prepared.error, "");
    ASSERT_EQ(cv::Size(prepared.width, prepared.height), cv::Size(w, h));
    const cv::Mat layerAfter(h, w, CV_8UC4, const_cast<unsigned char*>(prepared.layerPixels.data()));
    cv::Mat difference;
    cv::absdiff(cv::Mat(h, w, CV_8UC4, layerBefore.data()), layerAfter, difference);
    const double meanDifference = cv::mean(difference.reshape(1))[0];
    const int farOff = cv::countNonZero(difference.reshape(1) > 8);
    EXPECT_LT(meanDifference, 1.0);
    EXPECT_LE(cv::norm(difference, cv::NORM_INF), 24);
    EXPECT_LT(farOff, w * h * 4 / 1000) << "values more than 8 apart";

    // The first cut on the default rectangle, by the preview engines of either way in.
    const cv::Mat working =
        imaging::resizeImage(imaging::decodeImageFileForSize(path, cv::Size(w, h)), cv::Size(w, h));
    cv::Mat workingPixels(h, w, CV_8UC4);
    ASSERT_TRUE(imaging::toPremultipliedRGBA(working, w, h, imaging::RowOrder::TopFirst, workingPixels.data));
    ASSERT_EQ(cv::norm(workingPixels, prepared.paneImage.pixels(), cv::NORM_INF), 0) << "the import's decode";
    const std::vector<unsigned char> labels(std::size_t(w) * h, 3);
    const auto firstCut = [&](SharedMatting& engine, cv::Mat& matte, cv::Mat& trimap) {
        testing::internal::CaptureStdout();
        ASSERT_EQ(
            engine.CutWithScibbleInRect(w / 6, h / 6, w * 2 / 3, h * 2 / 3, labels.data(), w, h, kCutOneCut),
            0);
        testing::internal::GetCapturedStdout();
        matte = cv::cvarrToMat(engine.getAlphaMatte()).clone();
        trimap = g_trimap.clone();
    };
    SharedMatting before(ignoreMatte, keepTrimap, nullptr, nullptr),
        after(ignoreMatte, keepTrimap, nullptr, nullptr);
    ASSERT_EQ(before.loadImageWithLowResolution(copy.c_str()), 0);
    ASSERT_EQ(after.loadImageWithLowResolution(working), 0);
    cv::Mat matteBefore, trimapBefore, matteAfter, trimapAfter;
    firstCut(before, matteBefore, trimapBefore);
    firstCut(after, matteAfter, trimapAfter);
    ASSERT_EQ(matteBefore.size(), matteAfter.size());
    ASSERT_EQ(trimapBefore.size(), cv::Size(w, h));
    ASSERT_EQ(trimapAfter.size(), cv::Size(w, h));
    const int pixels = matteBefore.rows * matteBefore.cols;
    cv::absdiff(matteBefore, matteAfter, difference);
    const int matteChanged = cv::countNonZero(difference > 32);
    const int trimapChanged = cv::countNonZero(trimapBefore != trimapAfter);
    EXPECT_LT(matteChanged, pixels / 200)
        << "mean layer difference " << meanDifference << ", " << farOff << " values more than 8 apart";
    EXPECT_LT(trimapChanged, w * h / 200) << trimapChanged;
}
