// The engine object: preview sizes, loading photos from files and buffers, trimap input, stop.
#include "cutout/SharedMatting.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <opencv2/core/core_c.h>
#include <opencv2/imgproc.hpp>

#include "graph.h"
#include "platform/imaging/image_encoder.h"
#include "platform/imaging/imaging.h"
#include "shared_matting_access.h"
#include "support/failing_allocator.h"
#include "support/format_fixture.h"
#include "support/image_codecs.h"
#include "support/photo_fixture.h"
#include "support/temp_dir.h"
#include "support/tiff_fixture.h"

namespace {

using Access = SharedMattingTestAccess;
using test_support::TempDir;

// Display callback that drops every image, for tests that never look at what the engine shows.
void ignoreDisplay(IplImage*) {}

// Engine with the silent display and no other callbacks. The failed-load test fills the second
// slot with `keepTrimap`, so that slot is the one a cut hands its trimap to.
SharedMatting makeEngine() { return SharedMatting(ignoreDisplay, nullptr, nullptr, nullptr); }

using TrimapLoad = int (SharedMatting::*)(const unsigned char*, int, int, int);
// Both trimap loads share one signature, so tests loop over these member pointers and hold each to
// the same rules.
const TrimapLoad trimapLoads[] = {&SharedMatting::loadTrimap, &SharedMatting::loadTrimapWithLowResolution};

// Loads `path` into a preview engine or a working engine.
int loadAs(SharedMatting& engine, bool preview, const std::string& path) {
    // The working load reports width and height through these outputs; `loadAs` throws them away.
    int width = 0;
    int height = 0;
    return preview ? engine.loadImageWithLowResolution(path.c_str())
                   : engine.loadImage(path.c_str(), width, height);
}

// A BGR photo with some structure, so that bins and variance are not trivial.
cv::Mat patternPhoto(int width, int height) {
    // Blue grows by 3 per column and green by 5 per row, each wrapping past 255 through the
    // `uchar` cast. Red steps by 30 with `(r + c) % 7`, so neighbouring pixels differ in every
    // channel.
    cv::Mat photo(height, width, CV_8UC3);
    for (int r = 0; r < height; ++r) {
        for (int c = 0; c < width; ++c) {
            photo.at<cv::Vec3b>(r, c) = cv::Vec3b(uchar(c * 3), uchar(r * 5), uchar((r + c) % 7 * 30));
        }
    }
    return photo;
}

// The cases show the box: landscape photos shrink to fit 320 x 240, portrait photos to fit 240 x
// 320, and photos already inside are kept. For example, 1000 x 800 is limited by its height: 240 /
// 800 gives 300 x 240. For 330 x 240, 240 × 320 / 330 = 232.7 is cut down to 232.
TEST(ResetImageSize, FitsIntoThePreviewBox) {
    struct Case {
        int width, height, previewWidth, previewHeight;
    };
    const Case cases[] = {
        {1472, 1104, 320, 240},
        {1104, 1472, 240, 320},
        {1280, 720, 320, 180},
        {1000, 800, 300, 240},
        {2000, 100, 320, 16},
        {500, 500, 240, 240},
        {300, 200, 300, 200},
        {250, 200, 250, 200},
        {330, 240, 320, 232},
        {100, 2000, 16, 320},
        {240, 320, 240, 320},
        {1, 1, 1, 1},
        // Far wider or taller than 320:1 must still give a side of at least 1.
        {1472, 4, 320, 1},
        {4, 1472, 1, 320},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        int w = c.width;
        int h = c.height;
        // `resetImageSize` rewrites both sides in place. For 1472 x 4 the short side works out to
        // 0.87, and the expectation of 1 shows it is held to at least one pixel.
        SharedMatting::resetImageSize(w, h);
        EXPECT_EQ(w, c.previewWidth);
        EXPECT_EQ(h, c.previewHeight);
    }
}

// Each test gets its own temporary folder, and `write` saves an image there and returns its path.
class EngineLoading : public ::testing::Test {
protected:
    TempDir dir{"shared-matting"};

    std::string write(const std::string& name, const cv::Mat& image) {
        const std::string path = dir.File(name);
        // This is `EXPECT_TRUE` rather than `ASSERT_TRUE` because googletest's assertions that
        // return early only work in functions returning void. A failed write is still reported,
        // and the path is returned anyway.
        EXPECT_TRUE(test_support::imwrite(path, image));
        return path;
    }
};

// 400 x 300 is above the preview box, so the source photo keeps the file's size while the working
// images shrink to 320 x 240.
TEST_F(EngineLoading, PreviewEngineKeepsWorkingSizeAndFitsThePhoto) {
    const std::string path = write("photo.png", patternPhoto(400, 300));
    SharedMatting engine = makeEngine();
    ASSERT_EQ(engine.loadImageWithLowResolution(path.c_str()), 0);

    EXPECT_EQ(Access::sourcePhoto(engine).size(), cv::Size(400, 300));
    EXPECT_EQ(Access::photo(engine).size(), cv::Size(320, 240));
    EXPECT_EQ(Access::photo(engine).type(), CV_8UC3);
    EXPECT_EQ(Access::colourBins(engine).size(), cv::Size(320, 240));
    // The pattern has many colours, so more than one bin is used and the edge variance is
    // positive.
    EXPECT_GT(Access::usedBinCount(engine), 1);
    EXPECT_GT(Access::edgeVariance(engine), 0.0f);
    EXPECT_TRUE(Access::mapsMade(engine));
    EXPECT_EQ(cv::countNonZero(Access::alphaImage(engine)), 0) << "a new matte starts zero-filled";
    EXPECT_EQ(Access::alphaImage(engine).size(), cv::Size(320, 240));
    // No alpha in the file: opaque everywhere, at the working size.
    const cv::Mat& withAlpha = Access::photoWithAlpha(engine);
    // The alpha image is built from the source photo, so it has the file's size, not the preview
    // size.
    ASSERT_EQ(withAlpha.type(), CV_8UC4);
    EXPECT_EQ(withAlpha.size(), cv::Size(400, 300));
    cv::Mat alpha;
    cv::extractChannel(withAlpha, alpha, 3);
    EXPECT_EQ(cv::countNonZero(alpha != 255), 0);
}

TEST_F(EngineLoading, AlphaOfThePhotoIsKeptWhenUsable) {
    cv::Mat bgra(30, 40, CV_8UC4, cv::Scalar(10, 20, 30, 255));
    bgra(cv::Rect(0, 0, 10, 10)).setTo(cv::Scalar(10, 20, 30, 0));
    cv::Mat deep;
    // Scaling by 257 maps 0..255 exactly onto 0..65535 (255 × 257 = 65535). The 16-bit file
    // therefore carries the same colours, including the transparent corner.
    bgra.convertTo(deep, CV_16U, 257.0);
    // The strip at columns 20 to 29 gets alpha 32896 = 128 × 257, which the load must bring back
    // to 128 at the probe (25, 5).
    deep(cv::Rect(20, 0, 10, 10)).setTo(cv::Scalar(0, 0, 0, 32896)); // 128 x 257

    struct Case {
        const char* name;
        std::string path;
        cv::Point probe;
        int alphaAtProbe;
        cv::Size size;
    };
    // Each case names a file, a pixel to probe, the 8-bit alpha expected there, and the size the
    // load must report. The probe (2, 2) lies in the transparent 10 x 10 corner.
    const Case cases[] = {
        {"8-bit BGRA", write("bgra.png", bgra), cv::Point(2, 2), 0, cv::Size(40, 30)},
        {"16-bit BGRA", write("deep.png", deep), cv::Point(25, 5), 128, cv::Size(40, 30)},
        {"grey and alpha", std::string(CUTOUT_TEST_DATA) + "/grey_alpha.png", cv::Point(1, 1), 0,
         cv::Size(8, 6)},
        {"grey and alpha, opaque part", std::string(CUTOUT_TEST_DATA) + "/grey_alpha.png", cv::Point(5, 1),
         200, cv::Size(8, 6)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SharedMatting engine = makeEngine();
        int w = 0;
        int h = 0;
        ASSERT_EQ(engine.loadImage(c.path.c_str(), w, h), 0);
        EXPECT_EQ(cv::Size(w, h), c.size);
        const cv::Mat& withAlpha = Access::photoWithAlpha(engine);
        ASSERT_EQ(withAlpha.type(), CV_8UC4);
        ASSERT_EQ(withAlpha.size(), c.size);
        EXPECT_EQ(withAlpha.at<cv::Vec4b>(c.probe)[3], c.alphaAtProbe);
    }
}

// EXIF orientation 6 means the stored 40 x 30 pixels are shown turned a quarter turn. An upright
// load therefore has width and height swapped to 30 x 40, in the working and the preview engine
// alike.
TEST_F(EngineLoading, ExifOrientedJpegLoadsUprightInEveryLoad) {
    const std::string path = dir.File("turned.jpg");
    photo_fixture::writeJpegWithOrientation(path, patternPhoto(40, 30), 6);

    SharedMatting working = makeEngine();
    int w = 0;
    int h = 0;
    ASSERT_EQ(working.loadImage(path.c_str(), w, h), 0);
    EXPECT_EQ(cv::Size(w, h), cv::Size(30, 40));
    EXPECT_EQ(Access::photoWithAlpha(working).size(), cv::Size(30, 40));

    SharedMatting preview = makeEngine();
    ASSERT_EQ(preview.loadImageWithLowResolution(path.c_str()), 0);
    EXPECT_EQ(Access::sourcePhoto(preview).size(), cv::Size(30, 40));
    EXPECT_EQ(Access::photoWithAlpha(preview).size(), cv::Size(30, 40));
}

// Holds the last trimap a cut handed to `keepTrimap`. Tests clear it before a cut, so a non-empty
// vector proves the cut reached the callback.
std::vector<unsigned char> trimapHanded;
void keepTrimap(const char* data, int width, int height) {
    // The product is taken in `size_t` so that width × height cannot overflow `int`. The callback
    // takes ownership: it copies the bytes, then frees the buffer with `free`.
    trimapHanded.assign(data, data + static_cast<std::size_t>(width) * height);
    std::free(const_cast<char*>(data));
}

// A PNG of `photo` whose header claims width x height instead.
std::vector<unsigned char> pngClaiming(const cv::Mat& photo, std::uint32_t width, std::uint32_t height) {
    // Encodes a real PNG, then overwrites the big-endian width and height of its IHDR chunk, which
    // start at bytes 16 and 20. The pixel data stays that of the small photo, so only a check of
    // the header dimensions sees the claim.
    std::vector<unsigned char> png;
    test_support::imencode(".png", photo, png);
    for (int i = 0; i < 4; ++i) {
        // Byte `i` takes bits `24 - 8i` and down, so `i = 0` writes the most significant byte
        // first.
        png[16 + std::size_t(i)] = static_cast<unsigned char>(width >> (24 - 8 * i));
        png[20 + std::size_t(i)] = static_cast<unsigned char>(height >> (24 - 8 * i));
    }
    return png;
}

// Every way a load can fail says why on the line after "Loading Image Failed!", and leaves the previous
// photo, its trimap and everything made with it in place: a cut after the failure still runs on the
// previous photo.
TEST_F(EngineLoading, AFailedLoadSaysWhyAndKeepsThePreviousPhoto) {
    std::vector<unsigned char> png;
    test_support::imencode(".png", patternPhoto(40, 30), png);
    photo_fixture::writeBytes(
        dir.File("truncated.png"),
        std::vector<unsigned char>(png.begin(), png.begin() + std::ptrdiff_t(png.size() / 2)));
    const std::string claim = "GIF89a, or so it claims";
    photo_fixture::writeBytes(dir.File("garbage.gif"),
                              std::vector<unsigned char>(claim.begin(), claim.end()));
    const std::string text = "plain text";
    photo_fixture::writeBytes(dir.File("text.png"), std::vector<unsigned char>(text.begin(), text.end()));
    photo_fixture::writeBytes(dir.File("wide.png"), pngClaiming(patternPhoto(4, 4), 40000, 4));
    photo_fixture::writeBytes(dir.File("huge.png"), pngClaiming(patternPhoto(4, 4), 16384, 16384));
    const std::string good = write("good.png", patternPhoto(40, 30));

    struct Case {
        std::string path;
        std::string reason;
    };
    // `dir.File("")` names the temporary folder itself, which gives the folder reason. `wide.png`
    // is refused with the shorter "too large" reason, while `huge.png` gets the budget's own
    // message. That message's 10.0 GiB for 16384 × 16384 = 268,435,456 pixels works out to 40
    // bytes a pixel.
    const Case cases[] = {
        {dir.File("truncated.png"), "the image file is damaged or incomplete"},
        {dir.File("garbage.gif"), "the image file is damaged or incomplete"},
        {dir.File("text.png"), "the file is not an image of a known format"},
        {dir.File("missing.png"), "the file does not exist"},
        {dir.File(""), "it is not a file but a folder, a pipe or a device"},
        {dir.File("wide.png"), "the image is too large"},
        {dir.File("huge.png"),
         "the photo is too large for the cut-out: 16384 x 16384 pixels need 10.0 GiB, more "
         "than the 6.0 GiB an engine may use"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // This engine passes `keepTrimap` as its second callback, so the cut after the failed load
        // can be seen to run.
        SharedMatting preview(ignoreDisplay, keepTrimap, nullptr, nullptr);
        ASSERT_EQ(preview.loadImageWithLowResolution(good.c_str()), 0);
        const std::vector<unsigned char> trimap(40 * 30, 128);
        ASSERT_EQ(preview.loadTrimapWithLowResolution(trimap.data(), 40, 30, 1), 0);
        // Saving the data pointers lets the test show that the same buffers survive the failure,
        // not merely images of the same size.
        const uchar* photoBefore = Access::photo(preview).data;
        const uchar* sourceBefore = Access::sourcePhoto(preview).data;
        const uchar* trimapBefore = Access::trimapImage(preview).data;
        testing::internal::CaptureStdout();
        EXPECT_EQ(preview.loadImageWithLowResolution(c.path.c_str()), -1);
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "Loading Image Failed!\n" + c.path + ": " + c.reason + "\n");
        EXPECT_EQ(preview.lastLoadError(), c.path + ": " + c.reason);
        EXPECT_EQ(Access::photo(preview).data, photoBefore);
        EXPECT_EQ(Access::sourcePhoto(preview).data, sourceBefore);
        EXPECT_EQ(Access::trimapImage(preview).data, trimapBefore);
        EXPECT_TRUE(Access::mapsMade(preview));
        const std::vector<unsigned char> labels(40 * 30, 3);
        trimapHanded.clear();
        testing::internal::CaptureStdout();
        // `trimapHanded` is emptied first. Getting back exactly 40 × 30 bytes then shows the cut
        // ran on the previous 40 x 30 photo.
        EXPECT_EQ(preview.CutWithScibbleInRect(5, 5, 30, 20, labels.data(), 40, 30, kCutOneCut), 0);
        // The cut's console output is captured only to keep it out of the test log.
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(trimapHanded.size(), 40u * 30u) << "the cut runs on the previous photo";

        SharedMatting working = makeEngine();
        int w = 0;
        int h = 0;
        ASSERT_EQ(working.loadImage(good.c_str(), w, h), 0);
        // Both outputs are set to 7 beforehand, so the later check shows that a failed load leaves
        // them untouched.
        w = h = 7;
        testing::internal::CaptureStdout();
        EXPECT_EQ(working.loadImage(c.path.c_str(), w, h), -1);
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "Loading Image Failed!\n" + c.path + ": " + c.reason + "\n");
        EXPECT_EQ(cv::Size(w, h), cv::Size(7, 7));
        EXPECT_EQ(Access::photo(working).size(), cv::Size(40, 30));
        EXPECT_EQ(Access::photoWithAlpha(working).size(), cv::Size(40, 30));
        EXPECT_EQ(working.lastLoadError(), c.path + ": " + c.reason);
        // Loading the good file again shows that `lastLoadError` is cleared by the next successful
        // load.
        ASSERT_EQ(working.loadImage(good.c_str(), w, h), 0);
        EXPECT_EQ(working.lastLoadError(), "") << "a load that succeeds has no reason";
    }
    // The budget's refusal is the engine's own rule, for callers that check before they load.
    EXPECT_EQ(SharedMatting::overBudgetReason({16384, 16384}, 0), cases[6].reason);
    EXPECT_EQ(SharedMatting::overBudgetReason({12000, 12000}, 1 << 20), "");
}

// A photo decoded already loads as its file does: the same photo, preview and alpha; a decoded image of
// more than four channels or over the budget is refused with its reason.
TEST_F(EngineLoading, ADecodedPhotoLoadsAsItsFile) {
    // 401 x 333 is above the preview box, and the top-left 50 x 40 block is translucent. The
    // decoded and file routes must therefore agree on scaling as well as on alpha.
    cv::Mat bgra = patternPhoto(401, 333);
    cv::cvtColor(bgra, bgra, cv::COLOR_BGR2BGRA);
    bgra(cv::Rect(0, 0, 50, 40)).setTo(cv::Scalar(1, 2, 3, 90));
    const std::string path = write("decoded.png", bgra);
    // `AsStored` keeps all four channels, so the decoded route gets the same alpha the file route
    // reads.
    const cv::Mat decoded = imaging::decodeImageFile(path, imaging::DecodeChannels::AsStored);
    for (bool preview : {false, true}) {
        SCOPED_TRACE(preview ? "preview" : "working");
        SharedMatting fromFile = makeEngine(), fromImage = makeEngine();
        int w = 0, h = 0, dw = 0, dh = 0;
        ASSERT_EQ(preview ? fromFile.loadImageWithLowResolution(path.c_str())
                          : fromFile.loadImage(path.c_str(), w, h),
                  0);
        ASSERT_EQ(preview ? fromImage.loadImageWithLowResolution(decoded)
                          : fromImage.loadImage(decoded, dw, dh),
                  0);
        EXPECT_EQ(cv::Size(dw, dh), cv::Size(w, h));
        // An infinity-norm distance of 0 means every pixel in every channel is equal.
        EXPECT_EQ(cv::norm(Access::photo(fromFile), Access::photo(fromImage), cv::NORM_INF), 0);
        EXPECT_EQ(cv::norm(Access::photoWithAlpha(fromFile), Access::photoWithAlpha(fromImage), cv::NORM_INF),
                  0);
        // The source photo is compared only for the preview engines.
        if (preview) {
            EXPECT_EQ(cv::norm(Access::sourcePhoto(fromFile), Access::sourcePhoto(fromImage), cv::NORM_INF),
                      0);
        }
    }
    SharedMatting engine = makeEngine();
    int w = 0, h = 0;
    testing::internal::CaptureStdout();
    // Five channels are refused with the stated reason. An empty `Mat` also fails the load, and
    // both messages are swallowed by the capture.
    EXPECT_EQ(engine.loadImage(cv::Mat::zeros(4, 4, CV_8UC(5)), w, h), -1);
    EXPECT_EQ(engine.lastLoadError(), "not a photo: an image of 1 to 4 channels is needed");
    EXPECT_EQ(engine.loadImage(cv::Mat(), w, h), -1);
    testing::internal::GetCapturedStdout();
}

// A photo over the engine's budget is refused from its header, before anything of its size is made; a
// tiny GIF frame on a huge screen is loaded as the frame.
TEST_F(EngineLoading, PhotosOverTheBudgetAreRefusedBeforeAllocating) {
    photo_fixture::writeBytes(dir.File("huge.png"), pngClaiming(patternPhoto(4, 4), 16384, 16384));
    // The GIF's screen is 32768 x 8192, but it holds a single 1 x 1 frame. The load must come out
    // at the frame's size, and its pixel is the second palette entry (200, 100, 50) in BGR order.
    format_fixture::GifFrame dot{7, 9, 1, 1, {1}, -1, false};
    ASSERT_TRUE(
        format_fixture::writeGif(dir.File("screen.gif"), 32768, 8192, {0, 0, 0, 200, 100, 50}, {dot}));
    // Mat allocations above 64 MiB (64 << 20 bytes) are refused with `bad_alloc` and counted. A
    // count of zero at the end shows that no image of the claimed size was ever requested.
    test_support::FailingMatAllocator limit(std::size_t(64) << 20,
                                            test_support::FailingMatAllocator::Failure::BadAlloc);

    SharedMatting engine = makeEngine();
    int w = 0;
    int h = 0;
    testing::internal::CaptureStdout();
    EXPECT_EQ(engine.loadImage(dir.File("huge.png").c_str(), w, h), -1);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("too large for the cut-out"), std::string::npos);
    EXPECT_EQ(engine.loadImage(dir.File("screen.gif").c_str(), w, h), 0);
    EXPECT_EQ(cv::Size(w, h), cv::Size(1, 1));
    EXPECT_EQ(Access::photo(engine).at<cv::Vec3b>(0, 0), cv::Vec3b(50, 100, 200));
    EXPECT_EQ(limit.failures(), 0) << "nothing large was even asked for";

    // Buffers are held to the same budget.
    testing::internal::CaptureStdout();
    // The buffer holds only 4 x 4 pixels. The refusal must come from the claimed 16384 x 16384
    // before any pixels are read or any large image is allocated.
    EXPECT_EQ(engine.loadImageWithBuffer(patternPhoto(4, 4).data, 16384, 16384, 3), -1);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("too large for the cut-out"), std::string::npos);
    EXPECT_EQ(limit.failures(), 0);
}

// Memory running out during a load, whether OpenCV raises it or the standard library does, fails the
// load with its reason and leaves the previous photo; nothing is thrown.
TEST_F(EngineLoading, RunningOutOfMemoryFailsTheLoadAndKeepsThePreviousPhoto) {
    const std::string small = write("small.png", patternPhoto(10, 8));
    const std::string large = write("large.jpg", patternPhoto(200, 150));
    using Failure = test_support::FailingMatAllocator::Failure;
    // Both kinds of failure run through both engines, so each of the four routes must turn running
    // out of memory into a plain -1 with the reason.
    for (Failure failure : {Failure::OpenCvException, Failure::BadAlloc}) {
        for (bool preview : {false, true}) {
            SCOPED_TRACE(std::string(preview ? "preview" : "working") +
                         (failure == Failure::BadAlloc ? ", bad_alloc" : ", OpenCV"));
            SharedMatting engine = makeEngine();
            ASSERT_EQ(loadAs(engine, preview, small), 0);
            // Room for everything of the small photo, not for the large one's images.
            test_support::FailingMatAllocator pressure(10 * 8 * 4, failure);
            int result = 0;
            testing::internal::CaptureStdout();
            // `result` is set only if no exception escapes. The expected -1 therefore also shows
            // that the load itself turned the failure into a return value.
            EXPECT_NO_THROW(result = loadAs(engine, preview, large));
            const std::string out = testing::internal::GetCapturedStdout();
            EXPECT_EQ(result, -1);
            EXPECT_NE(out.find("there is not enough memory for the image"), std::string::npos) << out;
            EXPECT_GT(pressure.failures(), 0);
            // The photo and matte keep the small photo's 10 x 8 size, showing that nothing from
            // the half-done large load replaced them.
            EXPECT_EQ(Access::photo(engine).size(), cv::Size(10, 8));
            EXPECT_EQ(Access::alphaImage(engine).size(), cv::Size(10, 8));
        }
    }
}

// One load decodes its file once: the colour photo and its alpha both come from that one decoding.
TEST_F(EngineLoading, ALoadDecodesItsFileOnce) {
    // Above the preview size, so that the preview engine's own images are of another size.
    const std::string path = write("once.jpg", patternPhoto(401, 333));
    // 401 × 333 × 3 = 400,599 bytes is one 8-bit three-channel image at the file's size. Counting
    // allocations of exactly this size picks out the decodes and the working engine's foreground.
    const std::size_t colourBytes = 401 * 333 * 3;
    for (bool preview : {false, true}) {
        SCOPED_TRACE(preview ? "preview" : "working");
        // A limit of `SIZE_MAX` never refuses anything, so this allocator only counts.
        test_support::FailingMatAllocator count(SIZE_MAX,
                                                test_support::FailingMatAllocator::Failure::BadAlloc);
        SharedMatting engine = makeEngine();
        ASSERT_EQ(loadAs(engine, preview, path), 0);
        // The decoded photo, plus the foreground estimate of the working engine, which has the photo's size.
        EXPECT_EQ(count.allocationsOf(colourBytes), preview ? 1 : 2);
    }
}

// The engine reads what the paint document reads: a 12-bit TIFF, which it used to refuse, loads.
TEST_F(EngineLoading, TwelveBitTiffsLoad) {
    // A 3 x 2 grey image with 12-bit samples. 2048 of 4095 scales to about 127.5, so the check
    // allows 128 ± 1, while 4095 must reach white.
    tiff_fixture::TiffImage grey{3, 2, 12, 1, {0, 2048, 4095, 4095, 2048, 0}};
    photo_fixture::writeBytes(dir.File("twelve.tif"), tiff_fixture::encodeTiff(grey));
    SharedMatting engine = makeEngine();
    int w = 0;
    int h = 0;
    ASSERT_EQ(engine.loadImage(dir.File("twelve.tif").c_str(), w, h), 0);
    EXPECT_EQ(cv::Size(w, h), cv::Size(3, 2));
    EXPECT_NEAR(Access::photo(engine).at<cv::Vec3b>(0, 1)[1], 128, 1);
    EXPECT_EQ(Access::photo(engine).at<cv::Vec3b>(0, 2), cv::Vec3b(255, 255, 255));
}

// `cvarrToMat` with `true` copies the pixels, so the shown image is still valid after the display
// callback returns.
cv::Mat g_fullSizeShown;
void keepFullSizeResult(IplImage* image) { g_fullSizeShown = cv::cvarrToMat(image, true); }

// The full-size engine reads the photo's own file and keeps nothing but the photo, and lets it go once its
// pass composed. Its result is the one the full-size pass gave when it read a PNG copy of the photo
// (premultiplied RGBA, as the save wrote it) through the working engine's load: on a JPEG photo, pixel
// for pixel within one (the background scaled up where the matte is mixed rounds on its own).
TEST_F(EngineLoading, TheFullSizeLoadKeepsThePhotoAloneAndComposesAsFromACopy) {
    cv::Mat photo = patternPhoto(320, 240);
    cv::Mat grain(photo.size(), CV_8UC3);
    // Seeding OpenCV's generator makes the noise, and so the JPEG and both results, the same on
    // every run.
    cv::theRNG().state = 3;
    cv::randn(grain, cv::Scalar::all(0), cv::Scalar::all(12));
    photo += grain;
    const std::string jpeg = dir.File("photo.jpg");
    ASSERT_TRUE(test_support::imwrite(jpeg, photo, {cv::IMWRITE_JPEG_QUALITY, 90}));
    // The working size's matte and background estimate: a soft disc on a flat colour.
    cv::Mat workingMatte = cv::Mat::zeros(60, 80, CV_8UC1);
    cv::circle(workingMatte, {40, 30}, 20, cv::Scalar(255), cv::FILLED, cv::LINE_AA);
    cv::GaussianBlur(workingMatte, workingMatte, {9, 9}, 3);
    const cv::Mat workingBackground(60, 80, CV_8UC3, cv::Scalar(40, 120, 200));

    // Then: the PNG copy, the working engine's load, the foreground and the composition.
    const cv::Mat stored = imaging::decodeImageFile(jpeg, imaging::DecodeChannels::AsStored);
    cv::Mat rgba(stored.rows, stored.cols, CV_8UC4);
    ASSERT_TRUE(
        imaging::toPremultipliedRGBA(stored, rgba.cols, rgba.rows, imaging::RowOrder::TopFirst, rgba.data));
    std::vector<unsigned char> png;
    ASSERT_TRUE(imaging::encodeImage(rgba, imaging::EncodedFormat::Png, png));
    const std::string copy = dir.File("copy.png");
    std::ofstream(copy, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    SharedMatting before = makeEngine();
    int w = 0, h = 0;
    ASSERT_EQ(before.loadImage(copy.c_str(), w, h), 0);
    // Resizing straight into the engine's matte and background gives `before` full-size versions
    // of the same working estimates.
    cv::resize(workingMatte, Access::alphaImage(before), {w, h}, 0, 0, cv::INTER_LINEAR);
    cv::resize(workingBackground, Access::backgroundImage(before), {w, h}, 0, 0, cv::INTER_LINEAR);
    // The foreground has to be computed before `setMatteImage` composes `resultImage` from it.
    before.comForegroundImg();
    before.setMatteImage();

    // Now: the original, decoded once.
    SharedMatting full(keepFullSizeResult, nullptr, nullptr, nullptr);
    ASSERT_EQ(full.loadImageForFullSize(jpeg.c_str(), w, h), 0);
    EXPECT_EQ(cv::Size(w, h), cv::Size(320, 240));
    // The full-size load builds no maps, matte or foreground. Because the JPEG is opaque, it makes
    // no alpha image either.
    EXPECT_FALSE(Access::mapsMade(full));
    EXPECT_TRUE(Access::alphaImage(full).empty());
    EXPECT_TRUE(Access::foregroundImage(full).empty());
    EXPECT_TRUE(Access::photoWithAlpha(full).empty()) << "an opaque photo needs no alpha image";
    // `cvIplImage` only wraps the Mats' data in headers, so the working matte and background are
    // handed over without a copy.
    IplImage alpha = cvIplImage(workingMatte);
    IplImage background = cvIplImage(workingBackground);
    g_fullSizeShown.release();
    ASSERT_EQ(full.matteWithAlphaAndBackground(&alpha, &background), 0);
    ASSERT_EQ(g_fullSizeShown.size(), cv::Size(320, 240));
    // At most 1 apart in any value, and differing in at most one value in a thousand. Here that is
    // 230 of the 320 × 240 × 3 = 230,400 channel values.
    EXPECT_LE(cv::norm(g_fullSizeShown, Access::resultImage(before), cv::NORM_INF), 1);
    const cv::Mat differs = g_fullSizeShown.reshape(1) != Access::resultImage(before).reshape(1);
    EXPECT_LE(cv::countNonZero(differs), int(differs.total() / 1000)) << "only where the matte is mixed";
    EXPECT_TRUE(Access::photo(full).empty()) << "released once composed";

    // `releasePhoto` also empties the result, and a compose with no photo left returns -1.
    full.releasePhoto();
    EXPECT_TRUE(Access::resultImage(full).empty());
    EXPECT_EQ(full.matteWithAlphaAndBackground(&alpha, &background), -1) << "nothing left to compose";

    // A file that is gone says so.
    const std::string gone = dir.File("gone.jpg");
    EXPECT_EQ(full.loadImageForFullSize(gone.c_str(), w, h), -1);
    EXPECT_NE(full.lastLoadError().find(gone), std::string::npos) << full.lastLoadError();
    // The message must contain the path and more than the path plus ": ", so some reason follows
    // it.
    EXPECT_GT(full.lastLoadError().size(), gone.size() + 2);
}

TEST_F(EngineLoading, ReloadDropsEverythingOfTheOldSize) {
    SharedMatting engine = makeEngine();
    int w = 0;
    int h = 0;
    ASSERT_EQ(engine.loadImage(write("a.png", patternPhoto(40, 30)).c_str(), w, h), 0);
    const std::vector<unsigned char> trimap(40 * 30, 128);
    ASSERT_EQ(engine.loadTrimap(trimap.data(), 40, 30, 1), 0);
    // A background at the old 40 x 30 size is planted by hand, so the reload must drop it.
    Access::backgroundImage(engine) = cv::Mat::zeros(30, 40, CV_8UC3);

    ASSERT_EQ(engine.loadImage(write("b.png", patternPhoto(20, 50)).c_str(), w, h), 0);
    EXPECT_TRUE(Access::backgroundImage(engine).empty());
    EXPECT_TRUE(Access::trimapImage(engine).empty());
    // The matte and foreground are remade at the new 20 x 50 size, while the background and trimap
    // stay empty until something makes them again.
    EXPECT_EQ(Access::alphaImage(engine).size(), cv::Size(20, 50));
    EXPECT_EQ(Access::foregroundImage(engine).size(), cv::Size(20, 50));
}

TEST(EngineBuffers, BottomUpBuffersAreFlipped) {
    // Three rows of 5 BGR pixels, bottom row first in memory: odd rows of 15 bytes, unpadded.
    std::vector<unsigned char> buffer(5 * 3 * 3);
    for (int row = 0; row < 3; ++row) {
        for (int i = 0; i < 15; ++i) buffer[static_cast<std::size_t>(row * 15 + i)] = uchar(row * 100 + i);
    }
    SharedMatting working = makeEngine();
    ASSERT_EQ(working.loadImageWithBuffer(buffer.data(), 5, 3, 3), 0);
    const cv::Mat& photo = Access::photo(working);
    ASSERT_EQ(photo.size(), cv::Size(5, 3));
    EXPECT_EQ(photo.at<cv::Vec3b>(0, 4), cv::Vec3b(212, 213, 214)) << "top row is the buffer's last";
    EXPECT_EQ(photo.at<cv::Vec3b>(2, 0), cv::Vec3b(0, 1, 2));

    SharedMatting preview = makeEngine();
    // The preview buffer load flips in the same way, checked on its full-size source photo.
    ASSERT_EQ(preview.loadSmallImageWithBuffer(buffer.data(), 5, 3, 3), 0);
    EXPECT_EQ(Access::sourcePhoto(preview).at<cv::Vec3b>(0, 4), cv::Vec3b(212, 213, 214));

    testing::internal::CaptureStdout();
    // Null data and zero width are refused with the same message. Each refusal prints its own two
    // lines, so the capture holds the refusal twice.
    EXPECT_EQ(working.loadImageWithBuffer(nullptr, 5, 3, 3), -1);
    EXPECT_EQ(preview.loadSmallImageWithBuffer(buffer.data(), 0, 3, 3), -1);
    const std::string refusal =
        "Loading Image Failed!\nthe photo buffer: not a photo: width and height must be "
        "positive and the pixels 1, 3 or 4 bytes\n";
    EXPECT_EQ(testing::internal::GetCapturedStdout(), refusal + refusal);
}

class TrimapInput : public ::testing::Test {
protected:
    // The temporary Mat lives until the end of the full expression, so its data stays valid for
    // the whole buffer load. Every test here starts with a 7 x 5 photo.
    TrimapInput() { EXPECT_EQ(engine.loadImageWithBuffer(patternPhoto(7, 5).data, 7, 5, 3), 0); }
    SharedMatting engine = makeEngine();
};

TEST_F(TrimapInput, CopiesAtTheEngineSizeAndResizesOtherSizes) {
    // Two channels, odd width: rows of 14 bytes, first channel read.
    std::vector<unsigned char> sameSize(7 * 5 * 2, 9);
    for (int i = 0; i < 7 * 5; ++i) sameSize[static_cast<std::size_t>(2 * i)] = uchar(i);
    ASSERT_EQ(engine.loadTrimap(sameSize.data(), 7, 5, 2), 0);
    const cv::Mat& trimap = Access::trimapImage(engine);
    ASSERT_EQ(trimap.size(), cv::Size(7, 5));
    EXPECT_EQ(trimap.at<cv::Vec2b>(3, 6)[0], 3 * 7 + 6);

    // A uniform 70 x 50 trimap of 255 must come out at the photo's 7 x 5 size, still all 255, from
    // either load.
    const std::vector<unsigned char> larger(70 * 50, 255);
    for (TrimapLoad load : trimapLoads) {
        ASSERT_EQ((engine.*load)(larger.data(), 70, 50, 1), 0);
        EXPECT_EQ(Access::trimapImage(engine).size(), cv::Size(7, 5));
        EXPECT_EQ(cv::countNonZero(Access::trimapImage(engine) != 255), 0);
    }
}

TEST_F(TrimapInput, RejectsUnusableBuffers) {
    const std::vector<unsigned char> data(7 * 5 * 5, 255);
    struct Case {
        const char* name;
        const unsigned char* data;
        int width, height, channels;
    };
    const Case cases[] = {
        {"no data", nullptr, 7, 5, 1},
        {"five channels", data.data(), 7, 5, 5},
        {"no channel", data.data(), 7, 5, 0},
        {"zero width", data.data(), 0, 5, 1},
        {"negative height", data.data(), 7, -5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (TrimapLoad load : trimapLoads) {
            // A valid trimap is loaded before each bad one, so the empty trimap afterwards shows
            // that a refused load also drops the previous trimap.
            ASSERT_EQ(engine.loadTrimap(data.data(), 7, 5, 1), 0);
            EXPECT_EQ((engine.*load)(c.data, c.width, c.height, c.channels), -1);
            EXPECT_TRUE(Access::trimapImage(engine).empty());
        }
    }
    // An engine with no photo refuses even a well-formed trimap.
    SharedMatting unloaded = makeEngine();
    EXPECT_EQ(unloaded.loadTrimap(data.data(), 7, 5, 1), -1);
}

TEST_F(TrimapInput, StopKeepsOrDropsTheTrimap) {
    const std::vector<unsigned char> first(7 * 5, 0);
    const std::vector<unsigned char> second(7 * 5, 255);
    ASSERT_EQ(engine.loadTrimap(first.data(), 7, 5, 1), 0);
    // After a stop, both loads still report success. `loadTrimap` keeps the trimap it had, while
    // the low-resolution load leaves none.
    engine.stopThread(true);
    EXPECT_EQ(engine.loadTrimap(second.data(), 7, 5, 1), 0);
    ASSERT_FALSE(Access::trimapImage(engine).empty());
    EXPECT_EQ(cv::countNonZero(Access::trimapImage(engine)), 0) << "the old trimap stays";
    EXPECT_EQ(engine.loadTrimapWithLowResolution(second.data(), 7, 5, 1), 0);
    EXPECT_TRUE(Access::trimapImage(engine).empty()) << "no trimap is left";
}

// `stopThread` stores its argument in the engine's flag, and sets the global `g_bStopOneCut` to 1
// whether it stops or not.
TEST(StopThread, SetsTheFlagAndAlwaysRaisesTheCutStop) {
    SharedMatting engine = makeEngine();
    for (bool stop : {true, false}) {
        g_bStopOneCut = 0;
        engine.stopThread(stop);
        EXPECT_EQ(Access::stopFlag(engine), stop);
        EXPECT_EQ(g_bStopOneCut.load(), 1);
    }
    // The global is cleared again so that later tests start with no cut stop raised.
    g_bStopOneCut = 0;
}

// With nothing loaded, the getters return null, `smoothAlpha` returns 0, and composing leaves no
// result. The engine is then destroyed at the end of the test.
TEST(NeverLoadedEngine, HasNothingAndDestructsCleanly) {
    SharedMatting engine = makeEngine();
    EXPECT_EQ(engine.getAlphaMatte(), nullptr);
    EXPECT_EQ(engine.getBackgound(), nullptr);
    EXPECT_EQ(engine.getForegound(), nullptr);
    EXPECT_EQ(engine.smoothAlpha(), 0);
    engine.setMatteImage();
    engine.comForegroundImg();
    EXPECT_TRUE(Access::resultImage(engine).empty());
}

} // namespace
