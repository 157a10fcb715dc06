// A photo opened at start is fitted into the part of the panes that the workspace's bars leave open: in the
// scribble pane, where the host's canvas draws it, and in the result pane, where its rectangle shows the
// transparency's checkerboard around the cut-out, its first and last rows and columns show, under neither
// the mode's instruction, the algorithm switch, the status line nor the result pane's controls.
//
// The real program on an X server of the test's own, the tutorial switched off, once with a tall photo
// (fitted to the pane's height) and once with a wide one in a wide, low window (fitted to its width). The
// photo is one plain orange, which nothing else in the window shows.
#include "program_process.h"
#include "window_pictures.h"
#include "x_driver.h"

#include "support/image_codecs.h"
#include "support/temp_dir.h"
#include "support/xvfb_server.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

// Named apart: the end-to-end files share one unity batch, and their file-local helpers have the same names.
namespace photo_fit {
namespace {

using end_to_end::boundingBox;
using end_to_end::environmentWith;
using end_to_end::Program;
using end_to_end::TopLevel;
using end_to_end::XDriver;

constexpr double kWindowSeconds = 90;
constexpr double kSettleSeconds = 180;
constexpr double kStillSeconds = 2.0;
// The workspace's tool column, left of the two panes, which share the rest of the window's width.
constexpr int kToolColumnWidth = 64;

const cv::Vec3b kOrange(0, 140, 255); // BGR

bool near(const cv::Vec3b& a, const cv::Vec3b& b, int tolerance) {
    return std::abs(a[0] - b[0]) <= tolerance && std::abs(a[1] - b[1]) <= tolerance &&
           std::abs(a[2] - b[2]) <= tolerance;
}
bool isPhoto(const cv::Vec3b& bgr) { return near(bgr, kOrange, 40); }
// The transparency's checkerboard: white and light grey cells.
bool isCheckerboard(const cv::Vec3b& bgr) {
    return near(bgr, cv::Vec3b(255, 255, 255), 6) || near(bgr, cv::Vec3b(219, 219, 219), 6);
}
bool isCheckerboardGrey(const cv::Vec3b& bgr) { return near(bgr, cv::Vec3b(219, 219, 219), 6); }

// The pixels along the inside of `box`, 2 pixels in from its edges (clear of the smoothed edge) and an
// eighth of its size deep (clear of the target rectangle, which lies a sixth of the photo inside), for
// which `colour` fails.
int ringPixelsNot(const cv::Mat& picture, const cv::Rect& box, bool (*colour)(const cv::Vec3b&)) {
    const cv::Rect inner(box.x + 2, box.y + 2, box.width - 4, box.height - 4);
    const int depthX = box.width / 8, depthY = box.height / 8;
    int failing = 0;
    for (int y = inner.y; y < inner.br().y; ++y)
        for (int x = inner.x; x < inner.br().x; ++x) {
            const bool ring = y < inner.y + depthY || y >= inner.br().y - depthY || x < inner.x + depthX ||
                              x >= inner.br().x - depthX;
            if (ring && !colour(picture.at<cv::Vec3b>(y, x))) ++failing;
        }
    return failing;
}

int countPixels(const cv::Mat& picture, const cv::Rect& area, bool (*colour)(const cv::Vec3b&)) {
    const cv::Rect inside = area & cv::Rect(0, 0, picture.cols, picture.rows);
    int count = 0;
    for (int y = inside.y; y < inside.br().y; ++y)
        for (int x = inside.x; x < inside.br().x; ++x) count += colour(picture.at<cv::Vec3b>(y, x));
    return count;
}

struct Case {
    const char* name;
    const char* screen;
    cv::Size photo;
};

class PhotoFit : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        ASSERT_FALSE(xvfb.display().empty()) << xvfb.error();
        driver = std::make_unique<XDriver>();
        ASSERT_TRUE(driver->connected()) << driver->error();
        const std::vector<std::string> environment =
            environmentWith(end_to_end::privateFolders(files.Path(), xvfb.display()));
        std::filesystem::create_directories(files.File("config/photocutout"));
        std::ofstream(files.File("config/photocutout/settings.conf")) << "[General]\nhideHelpWindow=true\n";
        const std::string photo = files.File("out/photo.png");
        ASSERT_TRUE(test_support::imwrite(photo, cv::Mat(GetParam().photo, CV_8UC3, cv::Scalar(kOrange))));
        program = std::make_unique<Program>(PHOTOCUTOUT_PATH, std::vector<std::string>{photo}, environment,
                                            files.File("out"), files.File("program.log"));
    }

    std::optional<TopLevel> mainWindow() {
        for (const TopLevel& window : driver->topLevels())
            if (window.title.find(" - photo.png") != std::string::npos) return window;
        return std::nullopt;
    }
    cv::Mat grabMain() {
        const std::optional<TopLevel> window = mainWindow();
        return window ? driver->grab(window->frame) : cv::Mat();
    }

    // The window once the result pane shows the first cut's checkerboard and the picture has stayed the
    // same for kStillSeconds; empty when it never settles.
    cv::Mat settledPicture() {
        return end_to_end::settledPicture(
            *program, [&] { return grabMain(); },
            [](const cv::Mat& shown) {
                const cv::Rect right(shown.cols / 2, 0, shown.cols / 2, shown.rows);
                return boundingBox(shown, right, isCheckerboardGrey).area() >= 1000;
            },
            kStillSeconds, kSettleSeconds);
    }

    test_support::XvfbServer xvfb{GetParam().screen};
    test_support::TempDir files{"photo-fit"};
    std::unique_ptr<XDriver> driver;
    std::unique_ptr<Program> program;
};

TEST_P(PhotoFit, ThePhotoShowsWholeInBothPanes) {
    ASSERT_TRUE(program->waitFor([&] { return mainWindow().has_value(); }, kWindowSeconds))
        << "the photo opens; " << program->why();
    const cv::Mat window = settledPicture();
    ASSERT_FALSE(window.empty()) << "the window settles; " << program->why();
    test_support::imwrite(std::string(SCREEN_PICTURE_DIR) + "/photo_fit_" + GetParam().name + ".png", window);

    // The scribble pane: the photo whole, at its own proportions, and nothing over its edges.
    const int paneWidth = (window.cols - kToolColumnWidth) / 2;
    const cv::Rect scribblePane(kToolColumnWidth, 0, paneWidth, window.rows);
    const cv::Rect photo = boundingBox(window, scribblePane, isPhoto);
    ASSERT_GT(photo.area(), 10000) << "the scribble pane shows the photo";
    const cv::Size size = GetParam().photo;
    const double scale = std::max(double(photo.width) / size.width, double(photo.height) / size.height);
    EXPECT_NEAR(photo.width, size.width * scale, 3) << "the photo's columns all show: " << photo;
    EXPECT_NEAR(photo.height, size.height * scale, 3) << "the photo's rows all show: " << photo;
    EXPECT_EQ(ringPixelsNot(window, photo, isPhoto), 0) << "nothing lies over the photo's edges: " << photo;

    // The result pane: the photo's rectangle at the same place in the pane, its edges clear too.
    const cv::Rect result = photo + cv::Point(paneWidth, 0);
    EXPECT_EQ(ringPixelsNot(window, result, isCheckerboard), 0)
        << "nothing lies over the result's edges: " << result;
    EXPECT_GT(countPixels(window, result, isCheckerboardGrey), result.area() / 8)
        << "the result pane shows the checkerboard in the photo's rectangle";
}

INSTANTIATE_TEST_SUITE_P(TallAndWide, PhotoFit,
                         ::testing::Values(Case{"tall", "1200x900x24", {300, 900}},
                                           Case{"wide", "1600x560x24", {1200, 780}}),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

} // namespace
} // namespace photo_fit
