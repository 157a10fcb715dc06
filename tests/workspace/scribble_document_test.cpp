// The scribble view on the real paint document (in the process's headless GL context) and the real
// cut-out engines: the import's layers, a keep and a remove scribble drawn with the package's pen, the
// preview and working-size mattes and the trimap through their notifications, the matte against the
// photo's true mask, and the trimap written into its layer and read back.
#include "scribble/ScribbleView.h"
#include "workspace_notifications.h"

#include "brush/vl.h"
#include "gpu/CDWContextInfo.h"
#include "paintdoc/vld.h"

#include "support/env_guard.h"
#include "support/event_loop.h"
#include "support/gl_environment.h"
#include "support/image_codecs.h"
#include "support/notification_capture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <random>

using workspace::ViewPoint;
using workspace::ViewRect;

namespace {

// Registers a cleanup with the headless GL support that frees the registry's contexts one front
// entry at a time until its vector is empty.
const bool g_registered = test_support::RegisterHeadlessGL([] {
    CDWContextInfo* registry = CDWContextInfo::GetCDWContextInfo();
    while (!registry->m_vectorObject.empty()) registry->FreeAll(registry->m_vectorObject.front().context);
});

// Refresh callback handed to the document; it ignores both arguments and always returns 0.
int ignoreRefresh(int, int) { return 0; }

// Stub marker that keeps whatever rectangle the view last set and returns it unchanged.
class Rectangle final : public workspace::TargetRectangle {
public:
    void setRectangleRect(const ViewRect& r) override { rect = r; }
    ViewRect getRectangleRect() const override { return rect; }
    ViewRect rect;
};

// Stub result pane that appends every image the view sends, in order, so images.back() is the
// latest matte; the cut-algorithm value is stored and echoed back.
class Pane final : public workspace::ResultPane {
public:
    void setImage(const ui::RgbaImage& image) override { images.push_back(image); }
    void refresh() override {}
    void setImageSize(QSize) override {}
    void onTransparentBackground() override {}
    void setImageCutAlgorithm(int value) override { algorithm = value; }
    int getImageCutAlgorithm() const override { return algorithm; }
    void hideCutAlgorithm(bool) override {}
    void changebgImageOffset(float, float) override {}
    void fitBackground() override {}
    void changeImageRect(const ViewRect&) override {}
    void cancelDrawFiltersInThread(bool) override {}
    std::vector<ui::RgbaImage> images;
    int algorithm = 2;
};

// A warm, noisy ellipse on a cool, striped background; `mask` is 255 on the ellipse.
cv::Mat texturedPhoto(int width, int height, cv::Mat& mask) {
    // The fixed seed makes the noise, and so the whole photo, identical on every run.
    std::mt19937 random(11);
    std::uniform_int_distribution<int> noise(-20, 20);
    cv::Mat photo(height, width, CV_8UC3);
    mask = cv::Mat::zeros(height, width, CV_8UC1);
    // Filled ellipse centred on the image, with semi-axes three tenths of each side; for 240 by
    // 180 that is 72 by 54 pixels around (120, 90).
    cv::ellipse(mask, cv::Point(width / 2, height / 2), cv::Size(width * 3 / 10, height * 3 / 10), 0, 0, 360,
                cv::Scalar(255), cv::FILLED);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool object = mask.at<unsigned char>(y, x) != 0;
            // Diagonal stripes: (x + y) / 6 flips parity every 6 pixels, adding +25 or -25 to the
            // background's first channel.
            const int stripe = ((x + y) / 6) % 2 ? 25 : -25;
            // Object and background stay apart in the first and third channels even after ±20
            // noise: the first is at most 70 against at least 145, and the third at least 190
            // against at most 60.
            const cv::Vec3i base =
                object ? cv::Vec3i(50, 70 + (x % 5) * 6, 210) : cv::Vec3i(190 + stripe, 140, 40);
            for (int c = 0; c < 3; ++c)
                photo.at<cv::Vec3b>(y, x)[c] = cv::saturate_cast<unsigned char>(base[c] + noise(random));
        }
    return photo;
}

class DocumentTest : public ::testing::Test {
protected:
    // The brush package is loaded once for the whole suite; every stroke's pen comes from it, and
    // VL_Exit in the teardown pairs with this call.
    static void SetUpTestSuite() { ASSERT_NE(VL_Init(BRUSH_PACKAGE_FILE), nullptr); }
    static void TearDownTestSuite() { VL_Exit(); }

    void SetUp() override {
        // Each test opens a new database file in its own temporary directory, so layers from one
        // test never reach the next.
        context = VLD_OpenDatabaseAndTable2(files.File("doc.dwdb").c_str(), ignoreRefresh, -512, -512, 1024,
                                            1024, 1024, 1024);
        ASSERT_NE(context, nullptr);
        window.resize(1000, 800);
        container = new QWidget(&window);
        container->setGeometry(0, 0, 1000, 800);
        view = new ScribbleView(container);
        view->setGeometry(0, 0, 600, 800);
        // The reported screen frame is the 1000 by 800 window plus the title bar height; the view
        // itself covers only the left 600 pixels.
        view->setScreenFrameSource([] {
            return workspace::ScreenFrame{0, 0, 1000, 800 + workspace::kTitleBarHeight};
        });
        // Context, result pane and marker are all attached before any test body imports or draws.
        view->setDWContext(context);
        view->setShowImageView(&pane);
        view->setRectangleMarkerView(&rectangle);
    }
    void TearDown() override {
        // The view is deleted while its document context is still open, and only then is the
        // database closed.
        delete view;
        VLD_CloseDatabase(context);
    }
    // Spins the event loop until the view reports its worker thread has ended; the tests assert on
    // the result, so a job that never finishes fails the test.
    bool settle() {
        return test_support::spinUntilSettled([&] { return view->isEndThreadStatus(); });
    }
    // Top-left of the image layer's bounds in document coordinates; photo pixel offsets are added
    // to it.
    QPoint corner() {
        int x = 0, y = 0, w = 0, h = 0;
        VLD_GetBoundRect(context, view->imageLayerID(), &x, &y, &w, &h);
        return QPoint(x, y);
    }
    // Maps photo pixel (x, y) to a view point by adding the layer corner and converting through
    // the pane geometry.
    ViewPoint overPixel(int x, int y) {
        return workspace::convertCanvasViewToNSViewPoint(view->paneGeometry(),
                                                         QPointF(corner().x() + x, corner().y() + y));
    }
    // One short stroke: tool and colour are set first, then a press at (x, y), four drags one
    // pixel apart ending at x + 4, and a release.
    void scribble(int tool, unsigned colour, int x, int y) {
        view->setPaintStatus(tool);
        view->changeColor(colour);
        view->mouseDown(overPixel(x, y));
        for (int i = 1; i <= 4; ++i) view->mouseDragged(overPixel(x + i, y));
        view->mouseUp();
    }

    // Declared before xdg, so the directory exists when the guard points XDG_RUNTIME_DIR at it,
    // and the guard is destroyed first.
    test_support::TempDir files{"document"};
    test_support::EnvGuard xdg{"XDG_RUNTIME_DIR", files.Path().c_str()};
    void* context = nullptr;
    Pane pane;
    Rectangle rectangle;
    QWidget window;
    QWidget* container = nullptr;
    ScribbleView* view = nullptr;
};

} // namespace

TEST_F(DocumentTest, ScribblesOnTheDocumentCutTheObjectOut) {
    const int w = 240, h = 180;
    cv::Mat truth;
    const std::string path = files.File("object.png");
    test_support::imwrite(path, texturedPhoto(w, h, truth));
    test_support::NotificationCapture results(
        {workspace::kDisplayMattImageNotification, workspace::kRefreshTrimapMaskNotification});
    // The same photo is imported twice; the checks below expect four layers after both rounds.
    for (int round = 0; round < 2; ++round) ASSERT_EQ(view->importImage(QString::fromStdString(path)), 0);
    EXPECT_EQ(VLD_Layer_GetCount(context), 4);
    EXPECT_EQ(VLD_Layer_IsVisible(context, VLD_Layer_GetIDWithOrder(context, 0)), 0);
    EXPECT_EQ(VLD_Layer_GetType(context, view->imageLayerID()), 2);

    view->setKestravMode(1);
    view->changeBrush("pen_1.bru");
    // Keep stroke at the ellipse centre, (120, 90), inside the object.
    scribble(ScribbleView::kToolGreen, ScribbleView::kGreenColour, w / 2, h / 2);
    ASSERT_TRUE(settle());
    // Remove stroke at (44, 34), outside the ellipse: ((44-120)/72)² + ((34-90)/54)² ≈ 1.11 + 1.08
    // > 1.
    scribble(ScribbleView::kToolRed, ScribbleView::kRedColour, w / 6 + 4, h / 6 + 4);
    ASSERT_TRUE(settle());

    std::vector<QString> names;
    for (const ui::Notification& n : results.received()) names.push_back(n.name);
    // Only the last three notification names are compared, so any notifications sent during import
    // or the first stroke do not affect the check.
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(std::vector<QString>(names.end() - 3, names.end()),
              (std::vector<QString>{"displayMattImage", "refreshTrimapMask", "displayMattImage"}));
    ASSERT_FALSE(pane.images.empty());
    const ui::RgbaImage matte = pane.images.back();
    ASSERT_EQ(matte.width(), w);
    // Counts pixels where the matte's alpha (at least 128 means object) disagrees with the true
    // mask; fewer than 2% must differ, under 864 of 43200.
    int wrong = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            wrong += (matte.pixels().at<cv::Vec4b>(y, x)[3] >= 128) != (truth.at<unsigned char>(y, x) != 0);
    EXPECT_LT(wrong, w * h * 2 / 100) << wrong << " of " << w * h;

    // Fine-tuning: the kept trimap in its layer, read back as the matting job reads it.
    const QByteArray trimap = view->jobs().keptTrimap();
    // The kept trimap holds one byte per pixel.
    ASSERT_EQ(trimap.size(), w * h);
    view->setKestravMode(2);
    // rgba takes the layer copy at four bytes per pixel; back receives the 8-bit trimap converted
    // from it.
    std::vector<unsigned char> rgba(std::size_t(w) * h * 4, 0), back(std::size_t(w) * h);
    ASSERT_EQ(VLD_PaintLayer_CopyToContinuousMemory(context, view->trimapLayerID(),
                                                    VL_RECT{corner().x(), corner().y(), w, h}, rgba.data()),
              0);
    workspace::convertTrimp32To8(rgba.data(), back.data(), w, h, true);
    int differ = 0;
    for (int i = 0; i < w * h; ++i) {
        const unsigned char t = static_cast<unsigned char>(trimap[i]);
        // 0 and 255 must come back unchanged and any other kept value as 128, so the round trip is
        // checked on three levels only.
        differ += back[i] != (t == 0 || t == 255 ? t : 128);
    }
    EXPECT_EQ(differ, 0);
}

// A burst of pointer moves handled back to back, as when the program catches up with a queue of them, is
// a run of samples a few microseconds apart: the brush still follows each one, so an L-shaped drag keeps
// its corner rather than cutting across from the press to the last position.
TEST_F(DocumentTest, AScribbleOfMovesHandledInABurstKeepsItsCorner) {
    const int w = 240, h = 180;
    cv::Mat truth;
    const std::string path = files.File("object.png");
    test_support::imwrite(path, texturedPhoto(w, h, truth));
    ASSERT_EQ(view->importImage(QString::fromStdString(path)), 0);
    view->setKestravMode(1);
    view->changeBrush("pen_1.bru");
    view->setPaintStatus(ScribbleView::kToolGreen);
    view->changeColor(ScribbleView::kGreenColour);

    // An L-shaped drag: rightwards along y = 90 from x = 60 to 180 in steps of 3, then 20 steps up
    // towards (120, 40).
    const QPoint start(60, 90), bend(180, 90), end(120, 40);
    view->mouseDown(overPixel(start.x(), start.y()));
    for (int x = start.x() + 3; x <= bend.x(); x += 3) view->mouseDragged(overPixel(x, bend.y()));
    for (int i = 1; i <= 20; ++i) {
        // Integer interpolation along the second arm; at i = 10, (180, 90) + (-60, -50) * 10 / 20
        // gives (150, 65).
        const QPoint at = bend + (end - bend) * i / 20;
        view->mouseDragged(overPixel(at.x(), at.y()));
    }
    view->mouseUp();
    ASSERT_TRUE(settle());

    cv::Mat layer(h, w, CV_8UC4);
    ASSERT_EQ(VLD_PaintLayer_CopyToContinuousMemory(context, view->scribbleLayerID(),
                                                    VL_RECT{corner().x(), corner().y(), w, h}, layer.data),
              0);
    std::vector<cv::Mat> channels;
    cv::split(layer, channels);
    cv::Mat alpha; // the layer's rows run from the bottom up
    cv::flip(channels[3], alpha, 0);
    const auto paintedNear = [&](QPoint at) {
        double most = 0;
        // Looks in the 7 by 7 window centred on the point; it counts as painted if any alpha there
        // is above zero.
        cv::minMaxLoc(alpha(cv::Rect(at.x() - 3, at.y() - 3, 7, 7)), nullptr, &most);
        return most > 0;
    };
    EXPECT_TRUE(paintedNear(bend)) << "the corner";
    EXPECT_TRUE(paintedNear((start + bend) / 2)) << "the first arm";
    EXPECT_TRUE(paintedNear((bend + end) / 2)) << "the second arm";
    // The midpoint of press and last position, (90, 65), lies 25 pixels from the first arm and
    // about 39 from the nearest end of the second, so only a straight press-to-end line would
    // paint it.
    EXPECT_FALSE(paintedNear((start + end) / 2)) << "the short cut from the press to the last position";
}
