// The engine object: preview sizes, loading photos from files and buffers, trimap input, stop.
#include "cutout/SharedMatting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "graph.h"
#include "shared_matting_access.h"
#include "support/photo_fixture.h"
#include "support/temp_dir.h"

namespace {

using Access = SharedMattingTestAccess;
using test_support::TempDir;

void ignoreDisplay(IplImage*) {}

SharedMatting makeEngine() { return SharedMatting(ignoreDisplay, nullptr, nullptr, nullptr); }

using TrimapLoad = int (SharedMatting::*)(const unsigned char*, int, int, int);
const TrimapLoad trimapLoads[] = {&SharedMatting::loadTrimap, &SharedMatting::loadTrimapWithLowResolution};

// A BGR photo with some structure, so that bins and variance are not trivial.
cv::Mat patternPhoto(int width, int height) {
    cv::Mat photo(height, width, CV_8UC3);
    for (int r = 0; r < height; ++r) {
        for (int c = 0; c < width; ++c) {
            photo.at<cv::Vec3b>(r, c) = cv::Vec3b(uchar(c * 3), uchar(r * 5), uchar((r + c) % 7 * 30));
        }
    }
    return photo;
}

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
        SharedMatting::resetImageSize(w, h);
        EXPECT_EQ(w, c.previewWidth);
        EXPECT_EQ(h, c.previewHeight);
    }
}

class EngineLoading : public ::testing::Test {
protected:
    TempDir dir{"shared-matting"};

    std::string write(const std::string& name, const cv::Mat& image) {
        const std::string path = dir.File(name);
        EXPECT_TRUE(cv::imwrite(path, image));
        return path;
    }
};

TEST_F(EngineLoading, PreviewEngineKeepsWorkingSizeAndFitsThePhoto) {
    const std::string path = write("photo.png", patternPhoto(400, 300));
    SharedMatting engine = makeEngine();
    ASSERT_EQ(engine.loadImageWithLowResolution(path.c_str()), 0);

    EXPECT_EQ(Access::sourcePhoto(engine).size(), cv::Size(400, 300));
    EXPECT_EQ(Access::photo(engine).size(), cv::Size(320, 240));
    EXPECT_EQ(Access::photo(engine).type(), CV_8UC3);
    EXPECT_EQ(Access::colourBins(engine).size(), cv::Size(320, 240));
    EXPECT_GT(Access::usedBinCount(engine), 1);
    EXPECT_GT(Access::edgeVariance(engine), 0.0f);
    EXPECT_TRUE(Access::mapsMade(engine));
    EXPECT_EQ(cv::countNonZero(Access::alphaImage(engine)), 0) << "a new matte starts zero-filled";
    EXPECT_EQ(Access::alphaImage(engine).size(), cv::Size(320, 240));
    // No alpha in the file: opaque everywhere, at the working size.
    const cv::Mat& withAlpha = Access::photoWithAlpha(engine);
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
    bgra.convertTo(deep, CV_16U, 257.0);
    deep(cv::Rect(20, 0, 10, 10)).setTo(cv::Scalar(0, 0, 0, 32896)); // 128 x 257

    struct Case {
        const char* name;
        std::string path;
        cv::Point probe;
        int alphaAtProbe;
        cv::Size size;
    };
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

TEST_F(EngineLoading, UndecodableFilesFailBothLoaders) {
    std::vector<unsigned char> png;
    cv::imencode(".png", patternPhoto(40, 30), png);
    png.resize(png.size() / 2);
    photo_fixture::writeBytes(dir.File("truncated.png"), png);
    const std::string text = "GIF89a, or so it claims";
    photo_fixture::writeBytes(dir.File("garbage.jpg"), std::vector<unsigned char>(text.begin(), text.end()));

    const std::string good = write("good.png", patternPhoto(40, 30));
    for (const std::string& bad :
         {dir.File("truncated.png"), dir.File("garbage.jpg"), dir.File("missing.png")}) {
        SCOPED_TRACE(bad);
        SharedMatting preview = makeEngine();
        ASSERT_EQ(preview.loadImageWithLowResolution(good.c_str()), 0);
        testing::internal::CaptureStdout();
        EXPECT_EQ(preview.loadImageWithLowResolution(bad.c_str()), -1);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Loading Image Failed!\n");
        EXPECT_TRUE(Access::sourcePhoto(preview).empty());
        EXPECT_EQ(Access::photo(preview).size(), cv::Size(40, 30)) << "the previous photo stays";

        SharedMatting working = makeEngine();
        int w = 7;
        int h = 7;
        testing::internal::CaptureStdout();
        EXPECT_EQ(working.loadImage(bad.c_str(), w, h), -1);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Loading Image Failed!\n");
        EXPECT_EQ(cv::Size(w, h), cv::Size(7, 7));
    }
}

TEST_F(EngineLoading, ReloadDropsEverythingOfTheOldSize) {
    SharedMatting engine = makeEngine();
    int w = 0;
    int h = 0;
    ASSERT_EQ(engine.loadImage(write("a.png", patternPhoto(40, 30)).c_str(), w, h), 0);
    const std::vector<unsigned char> trimap(40 * 30, 128);
    ASSERT_EQ(engine.loadTrimap(trimap.data(), 40, 30, 1), 0);
    Access::backgroundImage(engine) = cv::Mat::zeros(30, 40, CV_8UC3);

    ASSERT_EQ(engine.loadImage(write("b.png", patternPhoto(20, 50)).c_str(), w, h), 0);
    EXPECT_TRUE(Access::backgroundImage(engine).empty());
    EXPECT_TRUE(Access::trimapImage(engine).empty());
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
    ASSERT_EQ(preview.loadSmallImageWithBuffer(buffer.data(), 5, 3, 3), 0);
    EXPECT_EQ(Access::sourcePhoto(preview).at<cv::Vec3b>(0, 4), cv::Vec3b(212, 213, 214));

    testing::internal::CaptureStdout();
    EXPECT_EQ(working.loadImageWithBuffer(nullptr, 5, 3, 3), -1);
    EXPECT_EQ(preview.loadSmallImageWithBuffer(buffer.data(), 0, 3, 3), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Loading Image Failed!\nLoading Image Failed!\n");
}

class TrimapInput : public ::testing::Test {
protected:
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
            ASSERT_EQ(engine.loadTrimap(data.data(), 7, 5, 1), 0);
            EXPECT_EQ((engine.*load)(c.data, c.width, c.height, c.channels), -1);
            EXPECT_TRUE(Access::trimapImage(engine).empty());
        }
    }
    SharedMatting unloaded = makeEngine();
    EXPECT_EQ(unloaded.loadTrimap(data.data(), 7, 5, 1), -1);
}

TEST_F(TrimapInput, StopKeepsOrDropsTheTrimap) {
    const std::vector<unsigned char> first(7 * 5, 0);
    const std::vector<unsigned char> second(7 * 5, 255);
    ASSERT_EQ(engine.loadTrimap(first.data(), 7, 5, 1), 0);
    engine.stopThread(true);
    EXPECT_EQ(engine.loadTrimap(second.data(), 7, 5, 1), 0);
    ASSERT_FALSE(Access::trimapImage(engine).empty());
    EXPECT_EQ(cv::countNonZero(Access::trimapImage(engine)), 0) << "the old trimap stays";
    EXPECT_EQ(engine.loadTrimapWithLowResolution(second.data(), 7, 5, 1), 0);
    EXPECT_TRUE(Access::trimapImage(engine).empty()) << "no trimap is left";
}

TEST(StopThread, SetsTheFlagAndAlwaysRaisesTheCutStop) {
    SharedMatting engine = makeEngine();
    for (bool stop : {true, false}) {
        g_bStopOneCut = 0;
        engine.stopThread(stop);
        EXPECT_EQ(Access::stopFlag(engine), stop);
        EXPECT_EQ(g_bStopOneCut.load(), 1);
    }
    g_bStopOneCut = 0;
}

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
