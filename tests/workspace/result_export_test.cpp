// The result's exports: where the cut-out lands on the bitmap, each file format decoded back (size, the
// colour of soft edges, alpha), the backgrounds of each mode, the full-size export of a reduced photo
// over a blurred background against one pass of the same chain, and the clipboard.
#include "pane_fixture.h"

#include "result/FilterTiles.h"
#include "result/ResultExporter.h"

#include "support/image_codecs.h"
#include "support/rgba_fixture.h"
#include "support/temp_dir.h"

#include "platform/imaging/image_render.h"
#include "platform/imaging/imaging.h"

#include <QClipboard>
#include <QGuiApplication>

#include <cstring>
#include <fstream>

using test_widgets::spinUntil;
using workspace::ViewRect;

namespace {

// The file as the program decodes it: BGR or BGRA, straight alpha.
cv::Mat decodeStored(const std::string& path) {
    return imaging::decodeImageFile(path, imaging::DecodeChannels::AsStored);
}

cv::Mat decodePremultipliedRGBA(const std::string& path) {
    const cv::Mat stored = decodeStored(path);
    if (stored.empty()) return {};
    cv::Mat rgba(stored.size(), CV_8UC4);
    if (!imaging::toPremultipliedRGBA(stored, stored.cols, stored.rows, imaging::RowOrder::TopFirst,
                                      rgba.data))
        return {};
    return rgba;
}

// A 32-bit uncompressed BMP read straight from its bytes (the program's decoder reads colour only from
// BMP files): B, G, R, A rows top first, or empty when the file is not such a BMP.
cv::Mat readBmp32(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    auto field = [&](std::size_t at, int size) {
        std::int64_t v = 0;
        for (int i = size - 1; i >= 0; --i)
            v = v * 256 + static_cast<unsigned char>(bytes[at + std::size_t(i)]);
        return v;
    };
    if (bytes.size() < 54 || bytes.compare(0, 2, "BM") != 0 || field(28, 2) != 32) return {};
    const int width = int(field(18, 4)), height = int(field(22, 4));
    const std::size_t offset = std::size_t(field(10, 4));
    if (width <= 0 || height <= 0 || bytes.size() < offset + std::size_t(width) * height * 4) return {};
    cv::Mat image(height, width, CV_8UC4);
    for (int y = 0; y < height; ++y) // rows bottom first
        std::memcpy(image.ptr(height - 1 - y), bytes.data() + offset + std::size_t(y) * width * 4, width * 4);
    return image;
}

// One colour everywhere, alpha rising from 0 at the left to 255 at the right, premultiplied.
ui::RgbaImage softCutOut(int width, int height, cv::Vec3b colour) {
    cv::Mat straight(height, width, CV_8UC4);
    for (int x = 0; x < width; ++x)
        straight.col(x).setTo(cv::Scalar(colour[0], colour[1], colour[2], 255.0 * x / (width - 1)));
    cv::Mat premultiplied;
    cv::cvtColor(straight, premultiplied, cv::COLOR_RGBA2mRGBA);
    return ui::RgbaImage::fromPixels(premultiplied);
}

// In modes 3 and 4 the background's rectangle in the pane becomes the whole bitmap, wherever the pane put
// it (centred in the pane, or in the band between the bars where the photo is fitted) and each side by its
// own factor: the cut-out covers the part of the background that it covers in the pane.
TEST(ExportLayout, CutOutRectangle) {
    const ViewRect stretched{100, 125, 400, 200}; // 5 file pixels per point across, 7.5 up
    const ViewRect offCentre{50, 40, 400, 300};   // 5 file pixels per point both ways
    const ViewRect overStretched{150, 100, 200, 100}, overOffCentre{150, 90, 100, 75}; // cut-outs in the pane
    const cv::Size file(2000, 1500), cutOut(300, 200);
    const ViewRect wholeCutOut{0, 0, 300, 200};
    const struct {
        int mode;
        double scale;
        ViewRect background, cutOut; // in the pane
        cv::Size pixels;
        ViewRect written; // the cut-out, in pixels
    } cases[] = {
        {ShowImageView::kBackgroundPhoto, 1, stretched, overStretched, file, {250, -187.5, 1000, 750}},
        {ShowImageView::kBackgroundDropped, 1, stretched, overStretched, file, {250, -187.5, 1000, 750}},
        // Points are pixels over the backing scale; the pixels come out the same.
        {ShowImageView::kBackgroundPhoto, 2, stretched, overStretched, file, {250, -187.5, 1000, 750}},
        // Over its own photo: the whole bitmap, off the pane's centre too.
        {ShowImageView::kBackgroundPhoto, 1, offCentre, offCentre, file, {0, 0, 2000, 1500}},
        {ShowImageView::kBackgroundPhoto, 1, offCentre, overOffCentre, file, {500, 250, 500, 375}},
        {ShowImageView::kBackgroundNone, 1, offCentre, overOffCentre, cutOut, wholeCutOut},
        {ShowImageView::kBackgroundTransparent, 2, offCentre, overOffCentre, cutOut, wholeCutOut},
        {ShowImageView::kBackgroundColor, 1, offCentre, overOffCentre, cutOut, wholeCutOut},
    };
    for (const auto& k : cases) {
        ExportSnapshot snapshot;
        snapshot.backgroundMode = k.mode;
        snapshot.backingScale = k.scale;
        snapshot.scaleBgImageRect = k.background;
        snapshot.imageRect = k.cutOut;
        const ExportLayout layout = exportLayout(snapshot, cutOut, file);
        SCOPED_TRACE(testing::Message() << "mode " << k.mode << " scale " << k.scale << " cut-out at "
                                        << k.cutOut.x << ", " << k.cutOut.y);
        EXPECT_EQ(layout.pixels, k.pixels);
        EXPECT_EQ(layout.background, (ViewRect{0, 0, k.pixels.width / k.scale, k.pixels.height / k.scale}));
        const ViewRect& c = layout.cutOut;
        EXPECT_EQ((ViewRect{c.x * k.scale, c.y * k.scale, c.width * k.scale, c.height * k.scale}), k.written);
    }
}

void writeLargePhoto(const std::string& path, cv::Size size);

class ExportTest : public PaneTest {
protected:
    // A reduced photo of `full` pixels written to `photo` and opened, its working copy `workingHeight`
    // high, with `cutOut` shown in `where` over the photo itself, blurred by the default filter.
    void openOverItsOwnPhoto(cv::Size full, int workingHeight, const std::string& photo,
                             const ui::RgbaImage& cutOut, const ViewRect& where, ExportSnapshot& snapshot) {
        writeLargePhoto(photo, full);
        openPhoto(workingHeight, full.height, QString::fromStdString(dir.File("working.png")));
        scribble->imageFileOriginalPath = QString::fromStdString(photo);
        showCutOut(cutOut, where);
        pane->onImageBackground();
        ASSERT_TRUE(spinUntil([&] { return !pane->backgroundPreview().isNull(); }));
        snapshot = pane->exportSnapshot();
        ASSERT_EQ(snapshot.backgroundChain.size(), 1u);
    }

    // The full-size save of `snapshot` with `cutOut`, decoded back into `written` (premultiplied RGBA).
    void saveFullSize(const ExportSnapshot& snapshot, const ui::RgbaImage& cutOut, cv::Mat& written) {
        const std::string path = dir.File("full.png");
        const ExportResult result = pane->saveOriginalImage(snapshot, cutOut, QString::fromStdString(path));
        ASSERT_TRUE(result.ok()) << result.error;
        written = decodePremultipliedRGBA(path);
        ASSERT_EQ(written.size(), cv::Size(cutOut.width(), cutOut.height()));
    }

    test_support::TempDir dir{"export"};
};

TEST_F(ExportTest, EachFormatDecodedBack) {
    openPhoto(120, 120);
    const cv::Vec3b colour(200, 120, 40);
    showCutOut(softCutOut(160, 120, colour), ViewRect{50, 50, 160, 120});
    pane->onTransparentBackground();
    const struct {
        const char* name;
        int channels;
        int colourTolerance; // on the straight colour of pixels with alpha from 96 to 224
        int alphaTolerance;
    } cases[] = {
        {"cut.png", 4, 2, 0},  {"cut.tiff", 4, 2, 0}, {"cut.bmp", 4, 2, 0},
        {"cut.jpf", 4, 10, 6}, {"cut.gif", 4, 12, 0}, {"cut.jpg", 3, 6, 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const std::string path = dir.File(k.name);
        ASSERT_TRUE(pane->saveImage(QString::fromStdString(path)).ok());
        const bool bmp = std::string(k.name) == "cut.bmp";
        const cv::Mat stored = bmp ? readBmp32(path) : decodeStored(path);
        ASSERT_EQ(stored.size(), cv::Size(160, 120));
        ASSERT_EQ(stored.channels(), k.channels);
        int checked = 0;
        for (int x = 0; x < 160; ++x) {
            const int alpha = int(std::lround(255.0 * x / 159));
            if (k.channels == 3) {
                // No alpha: the image over white.
                const cv::Vec3b p = stored.at<cv::Vec3b>(60, x);
                for (int c = 0; c < 3; ++c)
                    EXPECT_NEAR(p[2 - c], colour[c] * alpha / 255.0 + 255 - alpha, k.colourTolerance) << x;
                continue;
            }
            const cv::Vec4b p = stored.at<cv::Vec4b>(60, x);
            if (std::string(k.name) == "cut.gif") {
                // One transparent palette entry: pixels at least half covered are opaque in full colour.
                if (alpha < 120 || alpha > 136) {
                    EXPECT_EQ(p[3], alpha >= 128 ? 255 : 0) << x;
                }
                if (p[3] == 255) {
                    for (int c = 0; c < 3; ++c) EXPECT_NEAR(p[2 - c], colour[c], k.colourTolerance) << x;
                }
                continue;
            }
            EXPECT_NEAR(p[3], alpha, k.alphaTolerance) << x;
            if (alpha < 96 || alpha > 224) continue;
            ++checked;
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(p[2 - c], colour[c], k.colourTolerance) << "x " << x;
        }
        if (k.channels == 4 && std::string(k.name) != "cut.gif") {
            EXPECT_GT(checked, 70);
        }
    }
}

TEST_F(ExportTest, BackgroundsOfEachMode) {
    openPhoto(100, 100);
    showCutOut(halfCutOut(80, 60), ViewRect{100, 100, 80, 60}); // left half opaque red
    const std::string path = dir.File("mode.png");

    pane->onTransparentBackground();
    ASSERT_TRUE(pane->saveImage(QString::fromStdString(path)).ok());
    cv::Mat out = decodePremultipliedRGBA(path);
    ASSERT_EQ(out.size(), cv::Size(80, 60));
    EXPECT_EQ(out.at<cv::Vec4b>(0, 79), cv::Vec4b(0, 0, 0, 0)); // transparent corners
    EXPECT_EQ(out.at<cv::Vec4b>(59, 79), cv::Vec4b(0, 0, 0, 0));
    EXPECT_EQ(out.at<cv::Vec4b>(30, 10), cv::Vec4b(255, 0, 0, 255));

    pane->changeColor(QColor(0, 0, 255));
    ASSERT_TRUE(pane->saveImage(QString::fromStdString(path)).ok());
    out = decodePremultipliedRGBA(path);
    EXPECT_EQ(out.at<cv::Vec4b>(0, 79), cv::Vec4b(0, 0, 255, 255));
    EXPECT_EQ(out.at<cv::Vec4b>(30, 10), cv::Vec4b(255, 0, 0, 255));

    // A dropped photo: the output has the photo file's size, whatever the cut-out's.
    const std::string photo = dir.File("background.png");
    test_support::imwrite(photo, cv::Mat(600, 900, CV_8UC3, cv::Scalar(0, 255, 0)));
    pane->setBackgroundImage(ui::Notification{
        QString(), nullptr, {}, {{"fileNames", QStringList{QString::fromStdString(photo)}}}});
    ASSERT_TRUE(spinUntil([&] { return !pane->backgroundPreview().isNull(); }));
    ASSERT_TRUE(pane->saveImage(QString::fromStdString(path)).ok());
    out = decodePremultipliedRGBA(path);
    ASSERT_EQ(out.size(), cv::Size(900, 600));
    EXPECT_EQ(out.at<cv::Vec4b>(0, 0)[3], 255);
}

TEST_F(ExportTest, ClipboardHoldsTheWorkingSizeComposite) {
    openPhoto(60, 60);
    showCutOut(halfCutOut(80, 60), ViewRect{100, 100, 80, 60});
    pane->changeColor(QColor(0, 0, 255));
    QGuiApplication::clipboard()->clear();
    ASSERT_TRUE(pane->copyToClipboard());
    const QImage image = QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGBA8888);
    ASSERT_EQ(image.size(), QSize(80, 60));
    EXPECT_EQ(image.pixelColor(10, 30), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(70, 30), QColor(0, 0, 255));
    // Nothing to copy without a cut-out.
    pane->setImage(ui::RgbaImage());
    EXPECT_FALSE(pane->copyToClipboard());
}

// A synthetic reduced photo: a coloured gradient with seeded noise, so a blur's every seam shows.
void writeLargePhoto(const std::string& path, cv::Size size) {
    cv::Mat photo(size, CV_8UC3);
    cv::randu(photo, 0, 256);
    for (int y = 0; y < size.height; y += 97) photo.row(y).setTo(cv::Scalar(255, 255, 255));
    ASSERT_TRUE(test_support::imwrite(path, photo, {cv::IMWRITE_JPEG_QUALITY, 80}));
}

// A soft-edged disc of `colour` in the middle of a transparent full-size cut-out.
ui::RgbaImage fullCutOut(cv::Size size) {
    cv::Mat alpha(size, CV_8U, cv::Scalar(0));
    cv::circle(alpha, {size.width / 2, size.height / 2}, size.height / 4, cv::Scalar(255), cv::FILLED);
    cv::GaussianBlur(alpha, alpha, {0, 0}, 20);
    cv::Mat rgba(size, CV_8UC4, cv::Scalar(180, 60, 220, 255));
    std::vector<cv::Mat> channels;
    cv::split(rgba, channels);
    channels[3] = alpha;
    cv::merge(channels, rgba);
    cv::cvtColor(rgba, rgba, cv::COLOR_RGBA2mRGBA);
    return ui::RgbaImage::fromPixels(rgba);
}

TEST_F(ExportTest, FullSizeOverABlurredPhotoMatchesOnePassAtEverySeam) {
    // The smallest 3:2 photo with a seam between tiles at 2048 and at 4096 pixels across and at 2048 up.
    const cv::Size full(4200, 2800);
    const std::string photo = dir.File("large.jpg");
    ExportSnapshot snapshot;
    // The cut-out over the whole background, as the pane fits a 3:2 photo into its 600 x 450 points.
    ASSERT_NO_FATAL_FAILURE(
        openOverItsOwnPhoto(full, 981, photo, halfCutOut(1472, 981), ViewRect{0, 25, 600, 400}, snapshot));
    ASSERT_EQ(pane->scaleBgImageRect(), (ViewRect{0, 25, 600, 400}));
    // A Gaussian blur on top of the default disc blur, so the tiles' margin must follow the chain's reach
    // past 50 pixels.
    const int gaussian = filter("Gaussian Blur");
    snapshot.backgroundChain.push_back(FilterChainEntry{gaussian, GetFilterParaCount(gaussian), {12}});
    ASSERT_GT(workspace::filterTileOverlap(snapshot.backgroundChain), 50);
    ASSERT_EQ(workspace::filterTiles(full, workspace::filterTileOverlap(snapshot.backgroundChain)).size(), 6u)
        << "three columns of tiles in two rows";

    const ui::RgbaImage cutOut = fullCutOut(full);
    cv::Mat written;
    ASSERT_NO_FATAL_FAILURE(saveFullSize(snapshot, cutOut, written));

    // One pass of the same chain over the whole photo, then the cut-out.
    cv::Mat expected(full, CV_8UC4, cv::Scalar::all(0));
    {
        const cv::Mat source = decodePremultipliedRGBA(photo);
        const ViewRect all{0, 0, double(full.width), double(full.height)};
        drawImageWithFiltersInContex(expected, all, imaging::FilterImage(source), all,
                                     snapshot.backgroundChain);
        const imaging::RectF whole{0, 0, double(full.width), double(full.height)};
        imaging::drawImage(expected, imaging::FilterImage(cutOut.pixels()), whole, whole);
    }
    for (const int x : {2048, 4096}) {
        const cv::Rect band(x - 100, 0, 200, full.height);
        EXPECT_LE(cv::norm(written(band), expected(band), cv::NORM_INF), 1) << "column seam " << x;
    }
    const cv::Rect band(0, full.height - 2048 - 100, full.width, 200);
    EXPECT_LE(cv::norm(written(band), expected(band), cv::NORM_INF), 1) << "row seam";
    EXPECT_LE(cv::norm(written, expected, cv::NORM_INF), 1);
}

// The full-size save as the pane lays it out over the photo itself: the pane's rectangles round apart, so
// the cut-out lands a little shifted and shrunk (as in a real window, a fraction of a point). The file is
// the composite made through whole images, as the save made it before it drew in bands: the photo blurred
// in one pass, the cut-out area-averaged by cv::resize and warped whole, then laid over it.
TEST_F(ExportTest, FullSizeSaveOfAShiftedAndShrunkCutOutIsTheWholeImageComposite) {
    const cv::Size full(2600, 1700);
    const std::string photo = dir.File("photo.jpg");
    ExportSnapshot snapshot;
    ASSERT_NO_FATAL_FAILURE(
        openOverItsOwnPhoto(full, 566, photo, halfCutOut(866, 566), ViewRect{0, 29, 600, 392}, snapshot));
    // 0.6 pixels to the right and 0.3 down, and 0.6 pixels shorter than the photo.
    const ViewRect& B = snapshot.scaleBgImageRect;
    const double points = B.width / full.width; // points per file pixel
    snapshot.imageRect = {B.x + 0.6 * points, B.y - 0.3 * points, B.width, B.height - 0.6 * points};
    const ExportLayout layout = exportLayout(snapshot, full, full);
    const double s = snapshot.backingScale;
    const imaging::RectF in{layout.cutOut.x * s, layout.cutOut.y * s, layout.cutOut.width * s,
                            layout.cutOut.height * s};
    ASSERT_LT(in.height, full.height);

    const ui::RgbaImage cutOut = fullCutOut(full);
    cv::Mat written;
    ASSERT_NO_FATAL_FAILURE(saveFullSize(snapshot, cutOut, written));

    cv::Mat expected(full, CV_8UC4, cv::Scalar::all(0));
    const ViewRect all{0, 0, double(full.width), double(full.height)};
    drawImageWithFiltersInContex(expected, all, imaging::FilterImage(decodePremultipliedRGBA(photo)), all,
                                 snapshot.backgroundChain);
    {
        // The cut-out's pixels, shrunk as a whole and sampled by one warp.
        cv::Mat source = cutOut.pixels();
        double sx = full.width / in.width, sy = full.height / in.height;
        double bx = (0.5 - in.x) * sx - 0.5, by = full.height - (full.height - 0.5 - in.y) * sy - 0.5;
        ASSERT_GT(sy, 1);
        const cv::Size smaller(int(std::lround(full.width * std::min(1.0, 1 / sx))),
                               int(std::lround(full.height / sy)));
        const double fx = double(smaller.width) / full.width, fy = double(smaller.height) / full.height;
        cv::resize(source, source, smaller, 0, 0, cv::INTER_AREA);
        sx *= fx, bx = (bx + 0.5) * fx - 0.5;
        sy *= fy, by = (by + 0.5) * fy - 0.5;
        const int c0 = int(std::ceil(in.x - 0.5)), r0 = int(std::ceil(full.height - in.y - in.height - 0.5));
        const int c1 = std::min(full.width, int(std::ceil(in.x + in.width - 0.5)));
        const int r1 = std::min(full.height, int(std::ceil(full.height - in.y - 0.5)));
        cv::Mat drawn;
        cv::warpAffine(source, drawn, cv::Matx23d(sx, 0, sx * c0 + bx, 0, sy, sy * r0 + by),
                       cv::Size(c1 - c0, r1 - r0), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP,
                       cv::BORDER_REPLICATE);
        cv::Mat under = expected(cv::Range(r0, r1), cv::Range(c0, c1));
        for (int y = 0; y < drawn.rows; ++y)
            for (int x = 0; x < drawn.cols; ++x) {
                const cv::Vec4b top = drawn.at<cv::Vec4b>(y, x);
                cv::Vec4b& d = under.at<cv::Vec4b>(y, x);
                for (int c = 0; c < 4; ++c)
                    d[c] = cv::saturate_cast<uchar>(top[c] + (d[c] * (255 - top[3]) + 127) / 255);
            }
    }
    // Within the rounding of a warp's bands, in a handful of pixels.
    EXPECT_LE(rgba_fixture::maxDifference(written, expected), 1);
    cv::Mat differs;
    cv::compare(written.reshape(1), expected.reshape(1), differs, cv::CMP_NE);
    EXPECT_LE(cv::countNonZero(differs), int(differs.total() / 10000));
}

TEST_F(ExportTest, FullSizeWithoutABackgroundFileFails) {
    openPhoto(100, 400);
    showCutOut(halfCutOut(80, 60), ViewRect{100, 100, 80, 60});
    pane->onTransparentBackground();
    ExportSnapshot snapshot = pane->exportSnapshot();
    snapshot.backgroundMode = ShowImageView::kBackgroundDropped;
    snapshot.backgroundPath = QString::fromStdString(dir.File("gone.png"));
    const std::string path = dir.File("cut.png");
    const ExportResult result =
        pane->saveOriginalImage(snapshot, ui::RgbaImage(320, 240), QString::fromStdString(path));
    EXPECT_EQ(result.status, ExportResult::Failed);
    EXPECT_NE(result.error.find("gone.png"), std::string::npos) << result.error;
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(path)));
    // Nor without the full-size cut-out.
    snapshot.backgroundMode = ShowImageView::kBackgroundTransparent;
    EXPECT_EQ(pane->saveOriginalImage(snapshot, ui::RgbaImage(), QString::fromStdString(path)).status,
              ExportResult::Failed);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(path)));
}

} // namespace
