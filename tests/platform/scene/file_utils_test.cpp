// Resource lookup: search paths in order, absolute paths, missing files, reading text; and the build
// tree's copy of the program's resources.
#include "platform/scene/CCFileUtils.h"
#include "platform/scene/CCSprite.h"
#include "support/resource_override.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace cocos2d {
namespace {

namespace fs = std::filesystem;

// The fixture builds a fresh folder tree for each test. Both subfolders hold a both.txt with
// different text, so the order of the search paths shows in which copy is found. Only the second
// folder holds only.txt, so that lookup must fall through the first.
class FileUtilsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id goes into the folder name so that test processes running at the same time
        // never share a tree or delete each other's files.
        m_dir = fs::temp_directory_path() / ("scene_files_" + std::to_string(getpid()));
        fs::create_directories(m_dir / "first");
        fs::create_directories(m_dir / "second");
        Write(m_dir / "first" / "both.txt", "first");
        Write(m_dir / "second" / "both.txt", "second");
        Write(m_dir / "second" / "only.txt", "line 1\nline 2\n");
    }
    // Removing the whole tree also deletes anything a test wrote into it after SetUp.
    void TearDown() override { fs::remove_all(m_dir); }

    // The temporary stream is flushed and closed at the end of the full expression, so the file is
    // complete before Write returns.
    static void Write(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

    fs::path m_dir;
};

TEST_F(FileUtilsTest, FindsNamesInSearchPathOrder) {
    CCFileUtils* files = CCFileUtils::sharedFileUtils();
    files->addSearchPath((m_dir / "second").c_str());
    // Because the first folder was added after the second, both.txt must resolve to the first
    // folder's copy.
    files->addSearchPath((m_dir / "first").c_str()); // added last, searched first
    EXPECT_EQ(files->fullPathForFilename("both.txt"), (m_dir / "first" / "both.txt").string());
    EXPECT_EQ(files->fullPathForFilename("only.txt"), (m_dir / "second" / "only.txt").string());
    // A missing name, an empty name and a null pointer are each expected to give an empty string
    // rather than an error.
    EXPECT_EQ(files->fullPathForFilename("missing.txt"), "");
    EXPECT_EQ(files->fullPathForFilename(""), "");
    EXPECT_EQ(files->fullPathForFilename(nullptr), "");
    // Absolute paths are taken as they are, when they exist.
    const std::string absolute = (m_dir / "second" / "only.txt").string();
    EXPECT_EQ(files->fullPathForFilename(absolute.c_str()), absolute);
    // A nonexistent absolute path is not echoed back: it gives an empty string like any other
    // miss.
    EXPECT_EQ(files->fullPathForFilename((m_dir / "nope.txt").c_str()), "");
    // A folder is not a file.
    EXPECT_EQ(files->fullPathForFilename("first"), "");
}

TEST_F(FileUtilsTest, ReadsWholeFilesAndReportsFailure) {
    CCFileUtils* files = CCFileUtils::sharedFileUtils();
    // The string is preset to "stale" so the checks below show that a successful read replaces the
    // old content rather than appending to it.
    std::string text = "stale";
    ASSERT_TRUE(files->getStringFromFile((m_dir / "second" / "only.txt").string(), &text));
    EXPECT_EQ(text, "line 1\nline 2\n");
    text = "stale";
    EXPECT_FALSE(files->getStringFromFile((m_dir / "absent.txt").string(), &text));
    // After a failed read the output is expected to be emptied, not left holding its old value.
    EXPECT_EQ(text, "");
}

// This test has no fixture. It depends only on the resource directory the shared instance already
// has.
TEST(FileUtils, BuildTreeHoldsTheProgramsShaders) {
    CCFileUtils* files = CCFileUtils::sharedFileUtils();
    ASSERT_NE(files->getResourceDirectory(), "");
    const std::string vertex = files->fullPathForFilename("normal.vsh");
    EXPECT_NE(vertex, "");
    std::string text;
    EXPECT_TRUE(files->getStringFromFile(vertex, &text));
    EXPECT_NE(text.find("a_texCoord"), std::string::npos);
}

TEST(FileUtils, ATemporaryResourceFolderStandsInForTheProgramsWhileItLives) {
    CCFileUtils* files = CCFileUtils::sharedFileUtils();
    const std::string programs = files->getResourceDirectory();
    // This precondition matters: Icon.png must exist among the program's resources, or its absence
    // inside the scope below would prove nothing.
    ASSERT_NE(files->fullPathForFilename("Icon.png"), "");
    {
        test_support::TemporaryResources resources;
        EXPECT_EQ(files->getResourceDirectory(), resources.folder());
        EXPECT_EQ(files->fullPathForFilename("Icon.png"), ""); // only what the test put there
        const std::string picture =
            resources.addPicture("scratch_picture.png", 6, 4, cv::Scalar(255, 0, 0, 255));
        EXPECT_EQ(files->fullPathForFilename("scratch_picture.png"), picture);
        CCSprite* sprite = CCSprite::create("scratch_picture.png");
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->getContentSize().width, 6.0f);
        resources.addFile("eraser.txt", "eraser_1\neraser_2\n");
        std::string words;
        EXPECT_TRUE(files->getStringFromFile(files->fullPathForFilename("eraser.txt"), &words));
        EXPECT_EQ(words, "eraser_1\neraser_2\n");
    }
    // Once the scoped resources are destroyed, the earlier directory is back: Icon.png is found
    // again and the scratch picture is not.
    EXPECT_EQ(files->getResourceDirectory(), programs);
    EXPECT_NE(files->fullPathForFilename("Icon.png"), "");
    EXPECT_EQ(files->fullPathForFilename("scratch_picture.png"), "");
}

} // namespace
} // namespace cocos2d
