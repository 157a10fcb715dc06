// The engine's file helpers on a scratch folder: resource lookup, copy and remove with their failures,
// whole-file text, UTF-8 conversion, sleeping, and the blurred image of a pixel buffer.
#include "paintdoc/vld.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/imaging/filter_image.h"
#include "platform/imaging/image_filter.h"
#include "platform/scene/CCFileUtils.h"
#include "support/photo_fixture.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using test_support::TempDir;

void writeText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(GetFullPathForResource, SplitsAtTheLastDotAndFindsWhatTheSceneLayerFinds) {
    const std::string shader = getFullPathForResource("normal.vsh");
    ASSERT_FALSE(shader.empty());
    EXPECT_EQ(shader, getFullPathForResource("normal", "vsh"));
    EXPECT_EQ(shader, cocos2d::CCFileUtils::sharedFileUtils()->fullPathForFilename("normal.vsh"));

    const std::string longName(5000, 'n');
    const char* missing[] = {"normal", "normal.png", "no.such.vsh", "../resources/shaders/normal.vsh",
                             "",       nullptr};
    for (const char* name : missing) {
        SCOPED_TRACE(name ? name : "NULL");
        EXPECT_EQ(getFullPathForResource(name), "");
    }
    EXPECT_EQ(getFullPathForResource((longName + ".vsh").c_str()), "");
    EXPECT_EQ(getFullPathForResource(("normal." + longName).c_str()), "");
    EXPECT_EQ(getFullPathForResource("normal", nullptr), "");
}

TEST(CopyFile, ReplacesOnlyAfterASuccessfulCopy) {
    TempDir dir("helpers");
    const std::string source = dir.File("source.txt"), target = dir.File("target.txt");
    writeText(source, "new content");

    EXPECT_EQ(CopyFile(source.c_str(), target.c_str()), 1); // a new file
    EXPECT_EQ(readText(target), "new content");
    writeText(target, "old content");
    EXPECT_EQ(CopyFile(source.c_str(), target.c_str()), 1); // replaces an existing file
    EXPECT_EQ(readText(target), "new content");

    // Onto itself, by the same or another path: nothing changes.
    EXPECT_EQ(CopyFile(source.c_str(), source.c_str()), 1);
    EXPECT_EQ(CopyFile(source.c_str(), (dir.File(".") + "/source.txt").c_str()), 1);
    EXPECT_EQ(readText(source), "new content");

    // Failures keep the old destination.
    writeText(target, "keep me");
    fs::create_directories(dir.File("folder"));
    const std::string missing = dir.File("missing.txt");
    EXPECT_EQ(CopyFile(missing.c_str(), target.c_str()), 0);
    EXPECT_EQ(CopyFile(dir.File("folder").c_str(), target.c_str()), 0);
    EXPECT_EQ(readText(target), "keep me");
    EXPECT_EQ(CopyFile(source.c_str(), dir.File("no/such/folder/x.txt").c_str()), 0);
    EXPECT_EQ(CopyFile(source.c_str(), dir.File("folder").c_str()), 0); // a folder is not replaced
    EXPECT_TRUE(fs::is_directory(dir.File("folder")));
    EXPECT_EQ(CopyFile(nullptr, target.c_str()), 0);

    // No temporary copies are left behind.
    int entries = 0;
    for (const auto& entry : fs::directory_iterator(dir.File(""))) entries += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(entries, 2);
}

TEST(RemoveFile, RemovesFilesAndWholeFolders) {
    TempDir dir("helpers");
    writeText(dir.File("file"), "x");
    fs::create_directories(dir.File("tree/inner"));
    writeText(dir.File("tree/inner/deep.png"), "x");
    writeText(dir.File("tree/top.png"), "x");

    EXPECT_EQ(RemoveFile(dir.File("file").c_str()), 1);
    EXPECT_FALSE(fs::exists(dir.File("file")));
    EXPECT_EQ(RemoveFile(dir.File("tree").c_str()), 1);
    EXPECT_FALSE(fs::exists(dir.File("tree")));
    EXPECT_EQ(RemoveFile(dir.File("tree").c_str()), 0);
    EXPECT_EQ(RemoveFile(""), 0);
    EXPECT_EQ(RemoveFile(nullptr), 0);
}

TEST(UTF8toWchar, ConvertsValidTextAndRefusesInvalidText) {
    struct Case {
        const char* name;
        const char* text;
        std::wstring expected;
    };
    const Case cases[] = {
        {"empty", "", L""},
        {"ascii", "abc", L"abc"},
        {"two bytes", "\xC3\xA9", std::wstring(1, wchar_t(0xE9))},
        {"three bytes", "\xE2\x82\xAC", std::wstring(1, wchar_t(0x20AC))},
        {"four bytes", "\xF0\x9F\x98\x80", std::wstring(1, wchar_t(0x1F600))},
        {"mixed", "a\xC3\xA9z", std::wstring{L'a', wchar_t(0xE9), L'z'}},
        {"cut short", "ab\xC3", L""},
        {"lone continuation", "\x80", L""},
        {"overlong slash", "\xC0\xAF", L""},
        {"surrogate", "\xED\xA0\x80", L""},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", L""},
        {"bad lead byte", "a\xFFz", L""},
        {"bad continuation", "\xE2\x28\xA1", L""},
        {"NULL", nullptr, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(UTF8toWchar(c.text), c.expected);
    }
}

TEST(GetContentOfFile, ReadsValidUtf8TextOnly) {
    TempDir dir("helpers");
    writeText(dir.File("text"), "caf\xC3\xA9\nline two\n");
    writeText(dir.File("binary"), std::string("\xFF\xFE\x00\x01", 4));
    EXPECT_EQ(getContentOfFile(dir.File("text")), "caf\xC3\xA9\nline two\n");
    EXPECT_EQ(getContentOfFile(dir.File("binary")), "");
    EXPECT_EQ(getContentOfFile(dir.File("missing")), "");
    EXPECT_EQ(getContentOfFile(dir.File("")), ""); // a folder
}

TEST(MySleep, BlocksForTheGivenTimeAndIgnoresNonsense) {
    const auto start = std::chrono::steady_clock::now();
    MySleep(0.01);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(10));
    MySleep(0);
    MySleep(-5);
    MySleep(std::nan(""));
}

// The blurred image of a buffer: its rows in the reverse order (the buffer's last row on top), its colours
// unchanged by the byte rotation there and back, blurred as the image filters' Gaussian blur of radius 30
// blurs; the pixels stay the image's own after the caller's buffer is gone.
TEST(CICreateCIImage, ReversesTheRowsAndBlursWithRadius30) {
    constexpr int kWidth = 96, kHeight = 240;
    const cv::Vec4b low(200, 30, 10, 255), high(0, 20, 100, 128); // premultiplied R, G, B, A
    void* image = nullptr;
    {
        std::vector<unsigned char> pixels(size_t(kWidth) * kHeight * 4);
        for (int row = 0; row < kHeight; ++row)
            for (int x = 0; x < kWidth; ++x)
                std::memcpy(&pixels[(size_t(row) * kWidth + x) * 4], (row < kHeight / 2 ? low : high).val, 4);
        image = CICreateCIImage(pixels.data(), kWidth, kHeight);
        ASSERT_NE(image, nullptr);
        std::fill(pixels.begin(), pixels.end(), 0xEE);
    }
    const cv::Mat blurred = static_cast<imaging::FilterImage*>(image)->pixels().clone();
    CIDestroyCIImage(image);
    ASSERT_EQ(blurred.type(), CV_8UC4);
    ASSERT_EQ(blurred.size(), cv::Size(kWidth, kHeight));

    // Upright: the buffer's last rows are the image's top.
    cv::Mat upright(kHeight, kWidth, CV_8UC4, cv::Scalar(low));
    upright.rowRange(0, kHeight / 2).setTo(cv::Scalar(high));
    const auto blur = [&](float radius) {
        auto filter = imaging::ImageFilter::withName("CIGaussianBlur");
        filter->setInputImage(imaging::FilterImage(upright));
        EXPECT_TRUE(filter->setValue("inputRadius", radius));
        return filter->outputImage().pixels();
    };
    EXPECT_EQ(cv::norm(blurred, blur(30), cv::NORM_INF), 0);
    EXPECT_GT(cv::norm(blurred, blur(10), cv::NORM_INF), 8) << "radius 30, not another";
    // Far from the edge between the halves (three radii), each half keeps its colour; at the edge they mix.
    EXPECT_EQ(blurred.at<cv::Vec4b>(5, 40), high);
    EXPECT_EQ(blurred.at<cv::Vec4b>(kHeight - 5, 40), low);
    const cv::Vec4b edge = blurred.at<cv::Vec4b>(kHeight / 2, 40);
    EXPECT_GT(edge[0], 60);
    EXPECT_LT(edge[0], 140);
    EXPECT_GT(edge[3], 160);
    EXPECT_LT(edge[3], 230);

    unsigned char pixel[4] = {1, 2, 3, 4};
    EXPECT_EQ(CICreateCIImage(nullptr, 4, 4), nullptr);
    EXPECT_EQ(CICreateCIImage(pixel, 0, 1), nullptr);
    EXPECT_EQ(CICreateCIImage(pixel, 1, -1), nullptr);
    CIDestroyCIImage(nullptr);
}

} // namespace
