// The copy of the live document that Save makes: a whole, readable database at the target, the old file
// kept whole when the copy fails (damaged document, unwritable folder, file size limit), and no temporary
// file left behind either way.
#include "shell/bridges/DocumentCopy.h"

#include "support/private_mounts.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A document with `rows` rows of 1 KB each.
void makeDocument(const std::string& path, int rows) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE Layer(id INTEGER, data BLOB)", nullptr, nullptr, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), SQLITE_OK);
    for (int i = 0; i < rows; ++i) {
        const std::string sql = "INSERT INTO Layer VALUES(" + std::to_string(i) + ", zeroblob(1024))";
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    }
    ASSERT_EQ(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

// The number of rows of the document, or -1 when it cannot be read.
int rowCount(const std::string& path) {
    sqlite3* db = nullptr;
    int count = -1;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_exec(
            db, "SELECT count(*) FROM Layer",
            [](void* out, int, char** values, char**) {
                *static_cast<int*>(out) = std::stoi(values[0]);
                return 0;
            },
            &count, nullptr);
    }
    sqlite3_close(db);
    return count;
}

std::string fileContents(const std::string& path) {
    std::ostringstream out;
    out << std::ifstream(path, std::ios::binary).rdbuf();
    return out.str();
}

size_t entryCount(const std::string& folder) {
    return static_cast<size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(DocumentCopy, NewTargetAndReplacedTarget) {
    test_support::TempDir dir("document-copy");
    const std::string live = dir.File("live.dwdb");
    makeDocument(live, 40);
    const std::string target = dir.File("my.picture.dwdb");
    std::string error;
    ASSERT_TRUE(shell::copyDocument(live, target, &error)) << error;
    EXPECT_EQ(rowCount(target), 40);

    makeDocument(dir.File("second.dwdb"), 3);
    ASSERT_TRUE(shell::copyDocument(dir.File("second.dwdb"), target, &error)) << error;
    EXPECT_EQ(rowCount(target), 3);
    EXPECT_EQ(entryCount(dir.Path()), 3u) << "no temporary file is left";
}

class DocumentCopyFailure : public ::testing::Test {
protected:
    void SetUp() override {
        makeDocument(live, 200);
        fs::create_directory(folder);
        std::ofstream(target) << "the user's earlier save";
    }
    void expectOldFileKept(const std::string& why) {
        std::string error;
        EXPECT_FALSE(shell::copyDocument(live, target, &error)) << why;
        EXPECT_FALSE(error.empty()) << why;
        EXPECT_EQ(fileContents(target), "the user's earlier save") << why;
        EXPECT_EQ(entryCount(folder), 1u) << why << ": no temporary file is left";
    }

    test_support::TempDir dir{"document-copy"};
    std::string live = dir.File("live.dwdb");
    std::string folder = dir.File("saves");
    std::string target = folder + "/picture.dwdb";
};

TEST_F(DocumentCopyFailure, DamagedOrMissingDocument) {
    std::ofstream(live, std::ios::trunc) << "not a database, though long enough to have a header of sorts...";
    expectOldFileKept("damaged document");
    fs::remove(live);
    expectOldFileKept("missing document");
}

TEST_F(DocumentCopyFailure, FileSizeLimit) {
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN); // the write fails with EFBIG instead
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit limit = saved;
    limit.rlim_cur = 16 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    expectOldFileKept("file size limit");
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
}

const char* const kReadOnlyChild = "DOCUMENT_COPY_READ_ONLY_CHILD";

// The superuser writes into folders whatever their mode, so as root the folder is made read-only by a
// mount, in a child of this program with mounts of its own.
TEST_F(DocumentCopyFailure, ReadOnlyFolder) {
    if (geteuid() != 0) {
        chmod(folder.c_str(), 0500);
        expectOldFileKept("read-only folder");
        chmod(folder.c_str(), 0700);
    } else if (!test_support::runTestInChild("DocumentCopyFailureChild.ReadOnlyMount", kReadOnlyChild, "1",
                                             test_support::ChildMounts::Private)) {
        GTEST_SKIP() << "a read-only mount needs private mounts: "
                     << test_support::privateMountsUnavailable();
    }
}

class DocumentCopyFailureChild : public DocumentCopyFailure {};

TEST_F(DocumentCopyFailureChild, ReadOnlyMount) {
    if (!std::getenv(kReadOnlyChild)) GTEST_SKIP() << "run by ReadOnlyFolder in a private mount namespace";
    const test_support::MountsAt mounts(folder);
    ASSERT_TRUE(test_support::mountReadOnly(folder));
    expectOldFileKept("read-only mount");
}

} // namespace
