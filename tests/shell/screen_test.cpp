// What the program's window shows, held against pictures of it kept under tests/shell/data/: at rest with a
// photo cut out, after a keep scribble, and after the window was made smaller. The pictures were taken
// while the GL view still drew every tick; drawing only when something changed must show the same.
//
// The real program runs on an X server of the test's own (800 x 600, so the pictures stay small), with a
// smooth photo made here on its command line and the tutorial switched off. Each picture is taken once the
// window has stayed the same for a while. Scribbles drawn through synthetic input may land a pixel apart
// from run to run, so pictures are compared within a tolerance: few pixels may differ, and only a little
// on the whole.
//
// SCREEN_TEST_WRITE_REFERENCES=1 writes the pictures as the new references instead of comparing.
#include "program_process.h"
#include "window_pictures.h"
#include "x_driver.h"

#include "support/image_codecs.h"
#include "support/temp_dir.h"
#include "support/xvfb_server.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace {

using end_to_end::boundingBox;
using end_to_end::colourMask;
using end_to_end::environmentWith;
using end_to_end::Program;
using end_to_end::TopLevel;
using end_to_end::XDriver;

constexpr double kWindowSeconds = 90;
constexpr double kSettleSeconds = 180;
// A picture counts as settled once it has stayed the same this long.
constexpr double kStillSeconds = 2.0;

// Tolerances: a pixel differs when a channel is off by more than kPixelTolerance; at most kDifferingShare
// of the pixels may differ, and the mean difference over all channels stays under kMeanTolerance.
constexpr int kPixelTolerance = 40;
constexpr double kDifferingShare = 0.002;
constexpr double kMeanTolerance = 0.2;

constexpr int kPhotoWidth = 480, kPhotoHeight = 360;

// An orange ellipse with soft yellow stripes on a teal gradient: smooth, so its pictures compress well.
cv::Mat makePhoto() {
    cv::Mat photo(kPhotoHeight, kPhotoWidth, CV_8UC3);
    for (int y = 0; y < kPhotoHeight; ++y)
        for (int x = 0; x < kPhotoWidth; ++x) {
            const double ex = (x - 250) / 130.0, ey = (y - 190) / 100.0;
            cv::Vec3d bgr;
            if (ex * ex + ey * ey <= 1.0) {
                const double stripe = 0.5 + 0.5 * std::sin((x + y) * 0.12);
                bgr = cv::Vec3d(45 + 25 * stripe, 125 + 80 * stripe, 235);
            } else {
                bgr = cv::Vec3d(150 + 40.0 * y / kPhotoHeight, 170 + 30.0 * x / kPhotoWidth, 40);
            }
            photo.at<cv::Vec3b>(y, x) =
                cv::Vec3b(cv::saturate_cast<uchar>(bgr[0]), cv::saturate_cast<uchar>(bgr[1]),
                          cv::saturate_cast<uchar>(bgr[2]));
        }
    return photo;
}

bool isObjectColour(const cv::Vec3b& bgr) { return bgr[2] > 200 && bgr[1] > 100 && bgr[0] < 110; }
// The photo's teal background, which the cut takes away.
bool isPhotoBackground(const cv::Vec3b& bgr) {
    return bgr[2] < 90 && bgr[1] > 130 && bgr[1] < 220 && bgr[0] > 120 && bgr[0] < 215;
}
// The transparent background's checkerboard: white and light grey cells.
bool isCheckerboardColour(const cv::Vec3b& bgr) {
    const auto near = [&](int grey) {
        return std::abs(bgr[0] - grey) <= 12 && std::abs(bgr[1] - grey) <= 12 &&
               std::abs(bgr[2] - grey) <= 12;
    };
    return near(255) || near(219);
}
// The tool column's keep brush: a green dot.
bool isGreenDot(const cv::Vec3b& bgr) { return bgr[1] > 150 && bgr[2] < 100 && bgr[0] < 100; }
// A keep scribble's lime green, over the object or the photo's teal.
bool isKeepStroke(const cv::Vec3b& bgr) { return bgr[1] > 150 && bgr[2] + 40 < bgr[1] && bgr[0] < 100; }

// How a picture differs from its reference.
struct Difference {
    double differingShare = 1;
    double mean = 255;
};

Difference compare(const cv::Mat& picture, const cv::Mat& reference) {
    if (picture.size() != reference.size() || picture.type() != reference.type()) return {};
    cv::Mat diff;
    cv::absdiff(picture, reference, diff);
    std::vector<cv::Mat> channels;
    cv::split(diff, channels);
    const cv::Mat largest = cv::max(cv::max(channels[0], channels[1]), channels[2]);
    const cv::Scalar perChannel = cv::mean(diff);
    const double mean = (perChannel[0] + perChannel[1] + perChannel[2]) / 3;
    return {double(cv::countNonZero(largest > kPixelTolerance)) / double(picture.total()), mean};
}

// The bounding box of the largest connected patch of `colour` in `area`: the object, and not a tool
// button's picture of a similar colour.
cv::Rect largestPatch(const cv::Mat& picture, const cv::Rect& area, bool (*colour)(const cv::Vec3b&)) {
    cv::Mat labels, stats, centroids;
    const int count =
        cv::connectedComponentsWithStats(colourMask(picture, area, colour), labels, stats, centroids);
    int largest = 0;
    for (int i = 1; i < count; ++i)
        if (largest == 0 || stats.at<int>(i, cv::CC_STAT_AREA) > stats.at<int>(largest, cv::CC_STAT_AREA))
            largest = i;
    if (largest == 0) return {};
    return {stats.at<int>(largest, cv::CC_STAT_LEFT), stats.at<int>(largest, cv::CC_STAT_TOP),
            stats.at<int>(largest, cv::CC_STAT_WIDTH), stats.at<int>(largest, cv::CC_STAT_HEIGHT)};
}

// The pixels of `area` for which `colour` fails.
int countNot(const cv::Mat& picture, const cv::Rect& area, bool (*colour)(const cv::Vec3b&)) {
    const cv::Rect inside = area & cv::Rect(0, 0, picture.cols, picture.rows);
    return inside.area() - cv::countNonZero(colourMask(picture, inside, colour)(inside));
}

// The cut-out lies in the result pane as the object lies in the scribble pane, so left of it, down to the
// pane's edge, the result pane shows nothing but the checkerboard: not the photo that the host's canvas
// draws beneath the panes when the photo is larger than the scribble pane.
void expectOnlyCheckerboardLeftOfTheCutOut(const cv::Mat& picture, const std::string& name) {
    const cv::Rect half(0, 0, picture.cols / 2, picture.rows);
    const cv::Rect object = largestPatch(picture, half, isObjectColour);
    const cv::Rect cutOut = largestPatch(picture, half + cv::Point(picture.cols / 2, 0), isObjectColour);
    ASSERT_GT(object.area(), 1000) << name;
    ASSERT_GT(cutOut.area(), 1000) << name;
    // The scribble pane starts where the photo does along the object's middle row.
    const int row = object.y + object.height / 2;
    int paneLeft = object.x;
    for (int x = 0; x < object.x; ++x)
        if (isPhotoBackground(picture.at<cv::Vec3b>(row, x))) {
            paneLeft = x;
            break;
        }
    ASSERT_LT(paneLeft, object.x) << name << ": the photo shows left of the object";
    // Clear of the cut-out's soft edge.
    constexpr int kEdge = 8;
    const cv::Rect strip(cutOut.x - (object.x - paneLeft), object.y, object.x - paneLeft - kEdge,
                         object.height);
    ASSERT_GT(strip.width, 20) << name;
    EXPECT_EQ(countNot(picture, strip, isCheckerboardColour), 0)
        << name << ": the result pane left of the cut-out, " << strip;
}

class ProgramPicture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(xvfb.display().empty()) << xvfb.error();
        driver = std::make_unique<XDriver>();
        ASSERT_TRUE(driver->connected()) << driver->error();
        const std::vector<std::string> environment =
            environmentWith(end_to_end::privateFolders(files.Path(), xvfb.display()));
        end_to_end::switchTutorialOff(files.Path());
        photoPath = files.File("out/photo.png");
        ASSERT_TRUE(test_support::imwrite(photoPath, makePhoto()));
        program = std::make_unique<Program>(PHOTOCUTOUT_PATH, std::vector<std::string>{photoPath},
                                            environment, files.File("out"), files.File("program.log"));
    }
    bool waitFor(const std::function<bool()>& done, double seconds) {
        return program->waitFor(done, seconds);
    }
    std::string why() { return program->why(); }

    std::optional<TopLevel> mainWindow() {
        for (const TopLevel& window : driver->topLevels())
            if (window.title.find(" - photo.png") != std::string::npos) return window;
        return std::nullopt;
    }
    cv::Mat grabMain() {
        const std::optional<TopLevel> window = mainWindow();
        return window ? driver->grab(window->frame) : cv::Mat();
    }
    cv::Point onScreen(cv::Point inWindow) { return mainWindow()->frame.tl() + inWindow; }
    // Clicks the tool column's keep brush (left of the photo) in the window at rest, `rest`; `object` is
    // where the scribble pane shows the object.
    void chooseKeepBrush(const cv::Mat& rest, cv::Rect& object) {
        object = boundingBox(rest, cv::Rect(0, 0, rest.cols / 2, rest.rows), isObjectColour);
        ASSERT_GT(object.area(), 1000) << "the scribble pane shows the object";
        const cv::Rect dot = boundingBox(rest, cv::Rect(0, 0, object.x, rest.rows), isGreenDot);
        ASSERT_FALSE(dot.empty()) << "the tool column shows the keep brush";
        driver->focus(mainWindow()->id);
        driver->click(onScreen((dot.tl() + dot.br()) / 2));
    }

    // The window once it shows the photo's object in the scribble pane (left of the middle) and the
    // cut-out in the result pane (right of it), and has stayed the same for kStillSeconds; empty when it
    // never settles. The panes are drawn apart: a loaded machine may show either one for seconds first.
    cv::Mat settledPicture() {
        return end_to_end::settledPicture(
            *program, [&] { return grabMain(); },
            [](const cv::Mat& shown) {
                const cv::Rect left(0, 0, shown.cols / 2, shown.rows),
                    right(shown.cols / 2, 0, shown.cols / 2, shown.rows);
                return boundingBox(shown, left, isObjectColour).area() >= 1000 &&
                       boundingBox(shown, right, isObjectColour).area() >= 1000;
            },
            kStillSeconds, kSettleSeconds);
    }

    // Keeps the picture in the build folder, and writes it as the reference or compares it with that.
    void expectLikeReference(const cv::Mat& picture, const std::string& name) {
        ASSERT_FALSE(picture.empty()) << name << ": the window settles; " << why();
        test_support::imwrite(std::string(SCREEN_PICTURE_DIR) + "/screen_" + name + ".png", picture);
        const std::string reference = std::string(SCREEN_REFERENCE_DIR) + "/screen_" + name + ".png";
        if (const char* write = std::getenv("SCREEN_TEST_WRITE_REFERENCES"); write && *write == '1') {
            ASSERT_TRUE(test_support::imwrite(reference, picture, {cv::IMWRITE_PNG_COMPRESSION, 9}));
            return;
        }
        const cv::Mat expected = test_support::imread(reference, cv::IMREAD_COLOR);
        ASSERT_FALSE(expected.empty()) << "no reference " << reference;
        ASSERT_EQ(picture.size(), expected.size()) << name;
        const Difference d = compare(picture, expected);
        std::printf("%s: %.5f of the pixels differ, mean difference %.3f\n", name.c_str(), d.differingShare,
                    d.mean);
        EXPECT_LE(d.differingShare, kDifferingShare) << name << ": share of pixels that differ";
        EXPECT_LE(d.mean, kMeanTolerance) << name << ": mean difference";
    }

    test_support::XvfbServer xvfb{"800x600x24"};
    test_support::TempDir files{"screen-pictures"};
    std::unique_ptr<XDriver> driver;
    std::string photoPath;
    std::unique_ptr<Program> program;
};

TEST_F(ProgramPicture, AtRestAfterAScribbleAndAfterAResizeTheWindowShowsWhatItShowedBefore) {
    ASSERT_TRUE(waitFor([&] { return mainWindow().has_value(); }, kWindowSeconds))
        << "the photo opens; " << why();
    const cv::Mat rest = settledPicture();
    ASSERT_NO_FATAL_FAILURE(expectLikeReference(rest, "rest"));
    expectOnlyCheckerboardLeftOfTheCutOut(rest, "rest");

    // A keep scribble across the object.
    cv::Rect object;
    ASSERT_NO_FATAL_FAILURE(chooseKeepBrush(rest, object));
    const int y = object.y + object.height / 2;
    driver->drag({onScreen({object.x + object.width / 4, y}), onScreen({object.x + object.width * 3 / 4, y}),
                  onScreen({object.x + object.width / 2, object.y + object.height / 4})});
    const cv::Mat scribbled = settledPicture();
    ASSERT_NO_FATAL_FAILURE(expectLikeReference(scribbled, "scribble"));
    expectOnlyCheckerboardLeftOfTheCutOut(scribbled, "scribble");

    const cv::Rect frame = mainWindow()->frame;
    driver->resize(mainWindow()->id, frame.width * 4 / 5, frame.height * 4 / 5);
    ASSERT_TRUE(waitFor([&] { return mainWindow()->frame.width == frame.width * 4 / 5; }, kWindowSeconds))
        << why();
    const cv::Mat smaller = settledPicture();
    ASSERT_NO_FATAL_FAILURE(expectLikeReference(smaller, "smaller"));
    expectOnlyCheckerboardLeftOfTheCutOut(smaller, "smaller");
}

// A scribble drawn while the program cannot keep up (here it is stopped from the press to the release)
// follows the pointer's whole path: motion read late is not joined into one straight line from the press
// to the last position, which would cut the scribble's corner.
TEST_F(ProgramPicture, AScribbleDrawnWhileTheProgramIsBusyFollowsThePointersPath) {
    ASSERT_TRUE(waitFor([&] { return mainWindow().has_value(); }, kWindowSeconds))
        << "the photo opens; " << why();
    const cv::Mat rest = settledPicture();
    ASSERT_FALSE(rest.empty()) << "the window settles; " << why();
    cv::Rect object;
    ASSERT_NO_FATAL_FAILURE(chooseKeepBrush(rest, object));
    ASSERT_FALSE(settledPicture().empty()) << "the keep brush is chosen; " << why();

    const int y = object.y + object.height / 2;
    const cv::Point corner(object.x + object.width * 3 / 4, y);
    program->pause(true);
    driver->drag({onScreen({object.x + object.width / 4, y}), onScreen(corner),
                  onScreen({object.x + object.width / 2, object.y + object.height / 4})});
    program->pause(false);
    const cv::Mat scribbled = settledPicture();
    ASSERT_FALSE(scribbled.empty()) << "the window settles after the scribble; " << why();
    test_support::imwrite(std::string(SCREEN_PICTURE_DIR) + "/screen_busy_scribble.png", scribbled);
    const cv::Rect nearCorner(corner - cv::Point(10, 10), cv::Size(21, 21));
    EXPECT_GT(cv::countNonZero(colourMask(scribbled, nearCorner, isKeepStroke)), 40)
        << "the scribble reaches its corner (picture screen_busy_scribble.png in the build folder)";
}

} // namespace
