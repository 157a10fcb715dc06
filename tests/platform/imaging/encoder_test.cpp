// Encoding by extension and atomic writing: round trips through our own decoder per format, the
// extension table, failed writes (no folder, full disk, read-only mount, file size limit) that must
// leave no partial file, keep the old file and report failure, and the clearing of the partial files of
// killed writes. CI runs as root, which ignores file modes,
// so the failures come from mounts in a private mount namespace, a file size limit and files standing
// where folders should be, each in a child process.
#include "platform/imaging/atomic_file.h"
#include "platform/imaging/image_encoder.h"
#include "platform/imaging/imaging.h"

#include "support/image_codecs.h"
#include "support/killed_write.h"
#include "support/private_mounts.h"
#include "support/rgba_fixture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <opencv2/core/utility.hpp>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using imaging::EncodedFormat;

// The file decoded by the program's own decoder, as premultiplied RGBA.
cv::Mat decodeAsRGBA(const std::string& path) {
    const cv::Mat decoded = imaging::decodeImageFile(path, imaging::DecodeChannels::AsStored);
    if (decoded.empty()) return {};
    cv::Mat rgba(decoded.size(), CV_8UC4);
    if (!imaging::toPremultipliedRGBA(decoded, decoded.cols, decoded.rows, imaging::RowOrder::TopFirst,
                                      rgba.data))
        return {};
    return rgba;
}

std::vector<unsigned char> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::set<std::string> entries(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

TEST(ImageEncoder, FormatByExactExtension) {
    const std::pair<const char*, EncodedFormat> cases[] = {
        {"/a/cut.png", EncodedFormat::Png},   {"/a/cut.jpg", EncodedFormat::Jpeg},
        {"/a/cut.bmp", EncodedFormat::Bmp},   {"/a/cut.tiff", EncodedFormat::Tiff},
        {"/a/cut.gif", EncodedFormat::Gif},   {"/a/cut.jpf", EncodedFormat::Jpeg2000},
        {"/a/cut.JPG", EncodedFormat::Png},   {"/a/cut.jpeg", EncodedFormat::Png},
        {"/a/cut.tif", EncodedFormat::Png},   {"/a/cut", EncodedFormat::Png},
        {"/a/b.jpg/cut", EncodedFormat::Png}, {"/a/.gif", EncodedFormat::Png},
        {"cut.tar.gif", EncodedFormat::Gif},  {"cut.", EncodedFormat::Png},
    };
    for (const auto& [path, format] : cases) EXPECT_EQ(imaging::formatForPath(path), format) << path;
}

TEST(ImageEncoder, RoundTripsPerFormat) {
    const test_support::TempDir dir("encoder");
    const cv::Mat soft = rgba_fixture::photo(64, 48, false);
    const cv::Mat opaque = rgba_fixture::photo(64, 48, true);
    cv::Mat mixed = soft.clone(); // opaque rows among partly covered ones
    opaque.rowRange(10, 20).copyTo(mixed.rowRange(10, 20));
    // PNG compresses bands of 256 rows apart: three bands, the last one short.
    cv::Mat tall = rgba_fixture::photo(70, 600, false);
    rgba_fixture::photo(70, 150, true).copyTo(tall.rowRange(200, 350));
    cv::Mat fewColours = rgba_fixture::flat(40, 36, {0, 0, 0, 0});
    for (int i = 0; i < 200; ++i) // 200 colours and transparent pixels: a GIF can hold them exactly
        fewColours(cv::Rect(i % 40, i / 40, 1, 1)).setTo(cv::Scalar(i, 255 - i, (7 * i) % 256, 255));
    struct Case {
        const char* name;
        cv::Mat image;
        double minimumPsnr; // 0: exact
    } cases[] = {
        {"soft.png", soft, 0},      {"soft.tiff", soft, 0},     {"opaque.bmp", opaque, 0},
        {"opaque.jpg", opaque, 36}, {"few.gif", fewColours, 0}, {"opaque.gif", opaque, 28},
        {"soft.JPG", soft, 0},      {"opaque.jpf", opaque, 30}, {"mixed.png", mixed, 0},
        {"mixed.tiff", mixed, 0},   {"tall.png", tall, 0},
    };
    for (const Case& k : cases) {
        const std::string path = dir.File(k.name);
        std::string error;
        ASSERT_TRUE(imaging::writeImageFile(path, k.image, &error)) << k.name << ": " << error;
        const cv::Mat back = decodeAsRGBA(path);
        ASSERT_EQ(back.size(), k.image.size()) << k.name;
        if (k.minimumPsnr == 0)
            EXPECT_EQ(rgba_fixture::maxDifference(back, k.image), 0)
                << k.name << " at " << rgba_fixture::firstDifference(back, k.image);
        else
            EXPECT_GE(rgba_fixture::psnr(back, k.image), k.minimumPsnr) << k.name;
    }
    // The GIF of a photo holds at most 256 colours; the JPEG of a transparent image is that image over black.
    const cv::Mat gif = decodeAsRGBA(dir.File("opaque.gif"));
    std::set<std::uint32_t> colours;
    for (int y = 0; y < gif.rows; ++y)
        for (int x = 0; x < gif.cols; ++x) {
            const cv::Vec4b p = gif.at<cv::Vec4b>(y, x);
            colours.insert(p[0] | p[1] << 8 | p[2] << 16);
        }
    EXPECT_LE(colours.size(), 256u);
    EXPECT_GT(colours.size(), 32u);
    // A GIF keeps the pixels of at least half alpha, opaque, and drops the others.
    ASSERT_TRUE(imaging::writeImageFile(dir.File("soft.gif"), soft));
    const cv::Mat softGif = decodeAsRGBA(dir.File("soft.gif"));
    ASSERT_EQ(softGif.size(), soft.size());
    for (int y = 0; y < soft.rows; ++y)
        for (int x = 0; x < soft.cols; ++x)
            ASSERT_EQ(softGif.at<cv::Vec4b>(y, x)[3], soft.at<cv::Vec4b>(y, x)[3] >= 128 ? 255 : 0)
                << x << "," << y;
    ASSERT_TRUE(imaging::writeImageFile(dir.File("soft.jpg"), soft));
    const cv::Mat jpeg = decodeAsRGBA(dir.File("soft.jpg"));
    EXPECT_EQ(jpeg.at<cv::Vec4b>(0, 0)[3], 255);
    EXPECT_LE(jpeg.at<cv::Vec4b>(0, 0)[0], 8); // a transparent corner comes out black
}

// Bands of rows are compressed on several threads: the file is the same whatever their number.
TEST(ImageEncoder, PngBytesDoNotDependOnTheThreads) {
    const int threads = cv::getNumThreads();
    const cv::Mat image = rgba_fixture::photo(300, 1000, false);
    std::vector<unsigned char> bytes[2];
    for (int run = 0; run < 2; ++run) {
        cv::setNumThreads(run == 0 ? 1 : std::max(threads, 4));
        ASSERT_TRUE(imaging::encodeImage(image, EncodedFormat::Png, bytes[run]));
    }
    cv::setNumThreads(threads);
    EXPECT_TRUE(bytes[0] == bytes[1]);
    // OpenCV's own reader takes the stream: the straight colour comes back.
    const cv::Mat back = test_support::imdecode(bytes[1], cv::IMREAD_UNCHANGED);
    ASSERT_EQ(back.size(), image.size());
    const cv::Vec4b opaque = back.at<cv::Vec4b>(500, 150), original = image.at<cv::Vec4b>(500, 150);
    ASSERT_EQ(original[3], 255);
    EXPECT_EQ(opaque, cv::Vec4b(original[2], original[1], original[0], 255));
}

TEST(ImageEncoder, ContentFollowsTheExtensionNotTheName) {
    const test_support::TempDir dir("encoder");
    const cv::Mat image = rgba_fixture::photo(40, 40, true);
    const std::pair<const char*, std::vector<unsigned char>> magic[] = {
        {"a.JPG", {0x89, 'P', 'N', 'G'}},
        {"a.jpeg", {0x89, 'P', 'N', 'G'}},
        {"a.jpg", {0xFF, 0xD8, 0xFF}},
        {"a.gif", {'G', 'I', 'F', '8', '9', 'a'}},
        {"a.bmp", {'B', 'M'}},
        {"a.tiff", {'I', 'I', 42, 0}},
        {"a.jpf", {0, 0, 0, 12, 'j', 'P'}},
    };
    for (const auto& [name, prefix] : magic) {
        ASSERT_TRUE(imaging::writeImageFile(dir.File(name), image)) << name;
        const std::vector<unsigned char> bytes = readFile(dir.File(name));
        ASSERT_GE(bytes.size(), prefix.size()) << name;
        EXPECT_TRUE(std::equal(prefix.begin(), prefix.end(), bytes.begin())) << name;
    }
    // A JPEG 2000 image needs 32 pixels a side: a smaller one fails cleanly.
    EXPECT_FALSE(imaging::writeImageFile(dir.File("tiny.jpf"), rgba_fixture::photo(20, 40)));
    EXPECT_FALSE(fs::exists(dir.File("tiny.jpf")));
    EXPECT_FALSE(imaging::writeImageFile(dir.File("empty.png"), cv::Mat()));
}

TEST(ImageEncoder, FailedWritesLeaveNoPartialFile) {
    const test_support::TempDir dir("encoder");
    const cv::Mat image = rgba_fixture::photo(64, 48);
    writeFile(dir.File("plain"), "not a folder");
    fs::create_directory(dir.File("folder"));
    struct Case {
        const char* what;
        std::string path;
    } cases[] = {
        {"a file where the folder should be", dir.File("plain/cut.png")},
        {"a missing folder", dir.File("missing/cut.png")},
        {"a folder at the path", dir.File("folder")},
        {"a TIFF in a missing folder", dir.File("missing/cut.tiff")},
        {"a TIFF at a folder's path", dir.File("folder.tiff")},
    };
    fs::create_directory(dir.File("folder.tiff"));
    for (const Case& k : cases) {
        std::string error;
        EXPECT_FALSE(imaging::writeImageFile(k.path, image, &error)) << k.what;
        EXPECT_FALSE(error.empty()) << k.what;
    }
    EXPECT_EQ(entries(dir.Path()), (std::set<std::string>{"plain", "folder", "folder.tiff"}));
    EXPECT_TRUE(fs::is_empty(dir.File("folder")));
    EXPECT_TRUE(fs::is_empty(dir.File("folder.tiff")));
}

// Runs `body` in a child process and returns its exit status (0: every check in it passed).
int inChild(const std::function<int()>& body) {
    const pid_t pid = fork();
    if (pid == 0) _exit(body());
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

// In the child: writing `image` to `path`, where `oldText` was, must fail and leave exactly the old file.
int expectFailedWriteKeepsOldFile(const std::string& folder, const std::string& path,
                                  const std::string& oldText, const cv::Mat& image) {
    if (imaging::writeImageFile(path, image)) return 1;
    std::ifstream in(path, std::ios::binary);
    const std::string now{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (now != oldText) return 2;
    if (std::distance(fs::directory_iterator(folder), fs::directory_iterator()) != 1) return 3;
    return 0;
}

TEST(ImageEncoder, FileSizeLimitKeepsTheOldFile) {
    const test_support::TempDir dir("encoder");
    const std::string path = dir.File("cut.png");
    writeFile(path, "old contents");
    const cv::Mat image = rgba_fixture::photo(256, 256);
    const int status = inChild([&] {
        signal(SIGXFSZ, SIG_IGN); // the write then fails with EFBIG instead of killing the process
        const rlimit limit{4096, 4096};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 10;
        return expectFailedWriteKeepsOldFile(dir.Path(), path, "old contents", image);
    });
    EXPECT_EQ(status, 0);
}

// A private mount namespace needs privileges (CI runs as root); without them the test is skipped.
bool canMountPrivately() {
    return inChild([] { return test_support::enterPrivateMountNamespace() ? 0 : 1; }) == 0;
}

TEST(ImageEncoder, FullOrReadOnlyFileSystemKeepsTheOldFile) {
    if (!canMountPrivately()) GTEST_SKIP() << "no private mount namespace (needs root or CAP_SYS_ADMIN)";
    const test_support::TempDir dir("encoder");
    const std::string folder = dir.File("mnt");
    fs::create_directory(folder);
    const cv::Mat image = rgba_fixture::photo(256, 256);
    for (const char* name : {"/cut.png", "/cut.tiff"}) {
        const std::string path = folder + name;
        for (const bool readOnly : {false, true}) {
            const int status = inChild([&] {
                if (!test_support::enterPrivateMountNamespace()) return 10;
                if (!test_support::mountTmpfs(folder, "size=16k")) return 11;
                writeFile(path, "old contents");
                if (readOnly && !test_support::mountReadOnly(folder)) return 12;
                return expectFailedWriteKeepsOldFile(folder, path, "old contents", image);
            });
            EXPECT_EQ(status, 0) << name << (readOnly ? " read-only" : " full");
        }
    }
}

// --- Partial files of killed writes ---

void makeOld(const std::string& path) {
    const timespec old[2] = {{std::time(nullptr) - 3600, 0}, {std::time(nullptr) - 3600, 0}};
    utimensat(AT_FDCWD, path.c_str(), old, AT_SYMLINK_NOFOLLOW);
}

TEST(PartialFiles, AKilledWriteLeavesOneThatTheNextCleanupRemoves) {
    const test_support::TempDir dir("partial");
    const std::string target = dir.File("keep.png");
    writeFile(target, "old contents");
    const std::string leftover = test_support::killedWriteLeftover(target);
    ASSERT_FALSE(leftover.empty()) << "the killed write left no partial file";
    EXPECT_EQ(fs::path(leftover).filename().string().rfind(".keep.png.", 0), 0u);
    EXPECT_EQ(readFile(target),
              std::vector<unsigned char>({'o', 'l', 'd', ' ', 'c', 'o', 'n', 't', 'e', 'n', 't', 's'}));
    EXPECT_EQ(imaging::removeStalePartialFiles(dir.Path()), 1);
    EXPECT_EQ(entries(dir.Path()), std::set<std::string>{"keep.png"});

    // A name at the folder's length limit still gets a partial file of the same naming.
    const std::string longName = std::string(250, 'n') + ".png";
    const std::string longLeftover = test_support::killedWriteLeftover(dir.File(longName));
    ASSERT_FALSE(longLeftover.empty());
    EXPECT_EQ(imaging::removeStalePartialFiles(dir.Path()), 1);
    EXPECT_EQ(entries(dir.Path()), std::set<std::string>{"keep.png"});
}

TEST(PartialFiles, OnlyStaleOnesOfOurNamingAreRemoved) {
    const test_support::TempDir dir("partial");
    const std::string ours = ".keep.png.photocutout-partial-";
    // Not ours: other programs' hidden temporary files, and our naming on what is not a regular file.
    const std::vector<std::string> foreign = {".keep.png.Ab12Cd", "keep.png.photocutout-partial-Ab12Cd",
                                              ours + "Ab12C", ours + "Ab12C-", ".photocutout-partial-Ab12Cd"};
    for (const std::string& name : foreign) writeFile(dir.File(name), "x");
    fs::create_directory(dir.File(ours + "Folder"));
    fs::create_symlink(dir.File(foreign[0]), dir.File(ours + "Linked"));
    // Ours, empty and fresh: its writer may not have locked it yet.
    writeFile(dir.File(ours + "Fresh1"), "");
    // Ours and old, but a running write holds it.
    writeFile(dir.File(ours + "Held12"), "x");
    const int holder = ::open(dir.File(ours + "Held12").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    for (const auto& entry : fs::directory_iterator(dir.Path())) {
        if (entry.path().filename().string().find("Fresh") == std::string::npos) makeOld(entry.path());
    }
    const std::set<std::string> before = entries(dir.Path());

    EXPECT_EQ(imaging::removeStalePartialFiles(dir.Path()), 0);
    EXPECT_EQ(entries(dir.Path()), before);
    // The holder's write ends without a rename (killed): its file is stale now.
    ::close(holder);
    EXPECT_EQ(imaging::removeStalePartialFiles(dir.Path()), 1);
    EXPECT_FALSE(fs::exists(dir.File(ours + "Held12")));
    // The empty one, once old enough by the caller's measure.
    EXPECT_EQ(imaging::removeStalePartialFiles(dir.Path(), std::chrono::seconds(0)), 1);
    EXPECT_FALSE(fs::exists(dir.File(ours + "Fresh1")));
    EXPECT_EQ(entries(dir.Path()).size(), before.size() - 2);
    EXPECT_EQ(imaging::removeStalePartialFiles(dir.File("missing")), 0);
}

TEST(PartialFiles, AWriteInProgressIsNeverTakenForStale) {
    // A cleanup running while writes go on: the lock alone protects a partial file once it has content,
    // and every write must still succeed.
    const test_support::TempDir dir("partial");
    const std::vector<unsigned char> bytes(1 << 20, 3);
    std::atomic<bool> writing{true};
    std::thread cleaner([&] {
        while (writing) imaging::removeStalePartialFiles(dir.Path());
    });
    int failures = 0;
    for (int i = 0; i < 40; ++i) {
        std::string error;
        if (!imaging::writeFileAtomically(dir.File("cut.png"), bytes, &error)) ++failures;
    }
    writing = false;
    cleaner.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(entries(dir.Path()), std::set<std::string>{"cut.png"});
}

} // namespace
