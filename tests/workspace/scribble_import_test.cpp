// The working copies of large photos: PNG data of exactly the working size under the photo's name in the
// private temporary folder, upright, never written over their own source; damaged sources refused.
#include "scribble/ScribbleViewImport.h"

#include "platform/imaging/imaging.h"

#include "support/env_guard.h"
#include "support/image_codecs.h"
#include "support/photo_fixture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace workspace;
namespace fs = std::filesystem;

namespace {

class WorkingCopyTest : public ::testing::Test {
protected:
    test_support::TempDir runtime{"runtime"};
    test_support::TempDir photos{"photos"};
    // Members are built in declaration order, so runtime already exists when its path is read
    // here.
    test_support::EnvGuard xdg{"XDG_RUNTIME_DIR", runtime.Path().c_str()};

    // Reads at most n bytes and trims the result to what was actually read, so a missing or short
    // file yields fewer bytes and fails the comparison instead of matching zero padding.
    std::string readHead(const std::string& path, std::size_t n) {
        std::ifstream in(path, std::ios::binary);
        std::string bytes(n, '\0');
        in.read(bytes.data(), static_cast<std::streamsize>(n));
        return bytes.substr(0, static_cast<std::size_t>(in.gcount()));
    }
    // A size that cannot be read comes back as 0×0, which never equals a real expected size.
    cv::Size decodedSize(const std::string& path) {
        cv::Size size;
        return imaging::readImageFileSize(path, size) ? size : cv::Size();
    }
};

} // namespace

TEST_F(WorkingCopyTest, ALargePhotoGetsAPngCopyOfTheWorkingSizeUnderItsOwnName) {
    const std::string source = photos.File("photo.jpg");
    test_support::imwrite(source, photo_fixture::quadrantPhoto(3000, 2000));
    int w = 3000, h = 2000;
    // The dimensions are passed by reference and shrunk in place: 3000×2000 becomes 1472 wide, and
    // 2000·1472/3000 = 981.33 truncates to the 981 expected below.
    ASSERT_TRUE(resetImageSize(w, h));
    const std::string target = workingCopyPath(source);
    EXPECT_EQ(fs::path(target).filename(), "photo.jpg");
    EXPECT_EQ(fs::path(target).parent_path().filename(), "PhotoImage_Resize");
    // rfind with position 0 matches only at the start, so this checks that the target path begins
    // with the runtime folder.
    EXPECT_EQ(target.rfind(runtime.Path(), 0), 0u); // under the user's private temporary folder
    ASSERT_TRUE(resizeFile(source, target, w, h));
    // The length is given explicitly so the comparison uses exactly the eight PNG signature bytes.
    EXPECT_EQ(readHead(target, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(decodedSize(target), cv::Size(1472, 981));
    // The colours stay where they were: the bottom-right quadrant is white.
    const cv::Mat copy = imaging::decodeImageFile(target, imaging::DecodeChannels::Colour);
    // Row 900, column 1400 lies past the centre (490, 736) of the 1472×981 copy, inside the
    // bottom-right quadrant.
    EXPECT_EQ(copy.at<cv::Vec3b>(900, 1400), cv::Vec3b(255, 255, 255));

    removePhotoImageResizeFolder();
    EXPECT_FALSE(fs::exists(fs::path(target).parent_path()));
    // Removing the copies' folder must leave the photo outside it untouched.
    EXPECT_TRUE(fs::exists(source));
}

TEST_F(WorkingCopyTest, ACopyNeverReplacesItsOwnSource) {
    // A pasted image lives in the copies' folder; importing it must keep the full-size original.
    const std::string folder = photoImageResizeFolder();
    fs::create_directories(folder);
    const std::string pasted = folder + "/pasted.png";
    test_support::imwrite(pasted, photo_fixture::quadrantPhoto(2000, 1600));
    // The source already sits in the copies' folder, so the copy gets a "Resize_" prefix and
    // cannot land on the source's own path.
    const std::string target = workingCopyPath(pasted);
    EXPECT_NE(target, pasted);
    EXPECT_EQ(fs::path(target).filename(), "Resize_pasted.png");
    ASSERT_TRUE(resizeFile(pasted, target, 1472, 1177));
    EXPECT_EQ(decodedSize(pasted), cv::Size(2000, 1600));
    EXPECT_EQ(decodedSize(target), cv::Size(1472, 1177));
    // The same through another spelling of the path.
    EXPECT_EQ(workingCopyPath(folder + "/./pasted.png"), target);
}

TEST_F(WorkingCopyTest, TheCopyIsUpright) {
    const std::string source = photos.File("turned.jpg");
    photo_fixture::writeJpegWithOrientation(source, photo_fixture::quadrantPhoto(48, 32), 6);
    // Orientation 6 makes the stored 48×32 pixels decode as 32×48, so the reported size already
    // reflects the rotation.
    ASSERT_EQ(decodedSize(source), cv::Size(32, 48));
    const std::string target = workingCopyPath(source);
    ASSERT_TRUE(resizeFile(source, target, 32, 48));
    const cv::Mat copy = imaging::decodeImageFile(target, imaging::DecodeChannels::Colour);
    const cv::Mat upright = imaging::decodeImageFile(source, imaging::DecodeChannels::Colour);
    ASSERT_EQ(copy.size(), upright.size());
    // Both images decode upright at the same size; a maximum per-pixel difference below 40 allows
    // for JPEG noise but not for a turned copy.
    EXPECT_LT(cv::norm(copy, upright, cv::NORM_INF), 40); // JPEG noise only
}

TEST_F(WorkingCopyTest, DamagedOrMissingSourcesAndEmptySizesWriteNothing) {
    const std::string damaged = photos.File("damaged.jpg");
    std::vector<unsigned char> jpeg = photo_fixture::encodeJpeg(photo_fixture::quadrantPhoto(300, 200));
    // Keeping only a third of the encoded bytes leaves a file whose header is present but whose
    // image data ends early.
    jpeg.resize(jpeg.size() / 3);
    photo_fixture::writeBytes(damaged, jpeg);
    const std::string notAnImage = photos.File("notes.png");
    photo_fixture::writeBytes(notAnImage, {'h', 'e', 'l', 'l', 'o'});
    const std::string good = photos.File("good.png");
    test_support::imwrite(good, photo_fixture::quadrantPhoto(30, 20));
    struct Case {
        std::string source;
        int w, h;
    };
    // The cases are a truncated JPEG, text under a .png name, a missing file, a zero width and a
    // negative height; each must fail and leave no target file.
    for (const Case& c : {Case{damaged, 10, 10}, Case{notAnImage, 10, 10},
                          Case{photos.File("gone.png"), 10, 10}, Case{good, 0, 10}, Case{good, 10, -1}}) {
        const std::string target = workingCopyPath(c.source);
        EXPECT_FALSE(resizeFile(c.source, target, c.w, c.h)) << c.source;
        EXPECT_FALSE(fs::exists(target)) << c.source;
    }
}
