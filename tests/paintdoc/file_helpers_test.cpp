// The engine's file helpers on a scratch folder: resource lookup, copy and remove with their failures,
// whole-file text, UTF-8 conversion and sleeping.
#include "paintdoc/vld.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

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

} // namespace
