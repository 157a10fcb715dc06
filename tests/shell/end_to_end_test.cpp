// The real program, started as a user starts it, on an X server of the test's own: a photo made here (a
// textured object on a textured background, with its true mask) named on its command line; the tutorial
// closed with its key; a target rectangle, a keep and a remove scribble drawn with synthetic input (the
// strokes in a shrunken window); the cut-out saved as PNG through the save panel; the quit question answered.
// The saved cut-out is held against the true mask, and a picture of the window (kept in the build folder)
// must show the photo and the result side by side.
//
// The program runs as root in CI, where the tutorial's web engine used to take it down: its environment
// here carries nothing that would keep the web engine's sandbox off.
#include "program_process.h"
#include "window_pictures.h"
#include "x_driver.h"

#include "support/image_codecs.h"
#include "support/temp_dir.h"
#include "support/xvfb_server.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

using end_to_end::boundingBox;
using end_to_end::environmentWith;
using end_to_end::Program;
using end_to_end::TopLevel;
using end_to_end::XDriver;

// Upper bounds of the waits (each wait polls and ends as soon as its condition holds): generous, as the
// program may run under a sanitizer on a loaded machine.
constexpr double kWindowSeconds = 90;
constexpr double kCutSeconds = 180;

// ---- the photo
// ---------------------------------------------------------------------------------------------

constexpr int kPhotoWidth = 640;
constexpr int kPhotoHeight = 480;

// A repeatable noise value in [0, 1) for a pixel.
double noise(int x, int y, unsigned salt) {
    std::uint32_t h = std::uint32_t(x) * 374761393u + std::uint32_t(y) * 668265263u + salt * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return double((h ^ (h >> 16)) & 0xFFFF) / 65536.0;
}

bool insideObject(int x, int y) {
    const double ex = (x - 330) / 150.0, ey = (y - 250) / 120.0;
    const double cx = x - 220, cy = y - 160;
    return ex * ex + ey * ey <= 1.0 || cx * cx + cy * cy <= 60.0 * 60.0;
}

// An orange and yellow chequered object (an ellipse with a round bump) on a teal background with waves and
// grain, and the object's true mask.
struct Photo {
    cv::Mat bgr;
    cv::Mat mask;
};

Photo makePhoto() {
    Photo photo{cv::Mat(kPhotoHeight, kPhotoWidth, CV_8UC3), cv::Mat(kPhotoHeight, kPhotoWidth, CV_8UC1)};
    for (int y = 0; y < kPhotoHeight; ++y)
        for (int x = 0; x < kPhotoWidth; ++x) {
            const double grain = noise(x, y, 1);
            cv::Vec3d rgb;
            const bool object = insideObject(x, y);
            if (object) {
                const bool orange = ((x / 12) + (y / 12)) % 2 == 0;
                rgb = orange ? cv::Vec3d(235, 125, 45) : cv::Vec3d(240, 205, 70);
                rgb += cv::Vec3d(1, 1, 1) * (grain - 0.5) * 24;
            } else {
                const double g = 175 + 25 * std::sin(x * 0.11 + y * 0.05) + 10 * grain;
                rgb = cv::Vec3d(30 + 25 * noise(x, y, 2), g, g - 25 + 15 * std::sin(y * 0.17 - x * 0.03));
            }
            photo.bgr.at<cv::Vec3b>(y, x) =
                cv::Vec3b(cv::saturate_cast<uchar>(rgb[2]), cv::saturate_cast<uchar>(rgb[1]),
                          cv::saturate_cast<uchar>(rgb[0]));
            photo.mask.at<uchar>(y, x) = object ? 255 : 0;
        }
    return photo;
}

// The object's box and the strokes, in photo pixels: the target rectangle around the object with a
// margin, a keep stroke across its inside, a remove stroke over background inside the rectangle.
const cv::Rect kTarget(140, 80, 360, 310);
const std::vector<cv::Point> kKeepStroke = {{250, 250}, {420, 250}, {330, 190}, {225, 160}};
const std::vector<cv::Point> kRemoveStroke = {{490, 380}, {490, 88}, {320, 88}};

// What the screen shows of the photo's two colour families, and of the scribbles.
bool isObjectColour(const cv::Vec3b& bgr) { return bgr[2] > 170 && bgr[1] > 80 && bgr[0] < 120; }
bool isBackgroundColour(const cv::Vec3b& bgr) {
    return bgr[1] - bgr[2] > 60 && bgr[0] - bgr[2] > 30 && bgr[0] < bgr[1] + 10;
}
bool isKeepColour(const cv::Vec3b& bgr) { return bgr[1] > bgr[2] + 45 && bgr[1] > bgr[0] + 60; }
// The tool column's keep and remove brushes: a green and a red dot.
bool isGreenDot(const cv::Vec3b& bgr) { return bgr[1] > 150 && bgr[2] < 100 && bgr[0] < 100; }
bool isRedDot(const cv::Vec3b& bgr) { return bgr[2] > 180 && bgr[1] < 100 && bgr[0] < 100; }
// The remove stroke's red lies half-transparent over the teal background.
bool isRemoveColour(const cv::Vec3b& bgr) {
    return bgr[2] > bgr[1] + 20 && bgr[2] > bgr[0] + 20 && bgr[0] > 60 && bgr[1] < 130;
}

// ---- the screen
// --------------------------------------------------------------------------------------------

// Where the scribble pane shows the photo, found by the object's colour in the window's left half (the
// photo itself may reach under the tool column and the result pane), and the offset of the result pane's
// copy of it.
struct Placement {
    cv::Rect photo; // in the window
    cv::Point resultOffset;
    bool resultFound = false;

    double scale() const { return double(photo.height) / kPhotoHeight; }
    cv::Point toWindow(cv::Point p) const {
        return photo.tl() + cv::Point(int((p.x + 0.5) * scale()), int((p.y + 0.5) * scale()));
    }
    cv::Point toResult(cv::Point p) const { return toWindow(p) + resultOffset; }
};

// The box of the largest 4-connected patch of `colour` inside `area` (the tool column's icons hold small
// patches of the object's colours).
cv::Rect largestPatch(const cv::Mat& picture, const cv::Rect& area, bool (*colour)(const cv::Vec3b&)) {
    const cv::Rect inside = area & cv::Rect(0, 0, picture.cols, picture.rows);
    cv::Mat seen = cv::Mat::zeros(picture.size(), CV_8UC1);
    cv::Rect best;
    int bestCount = 0;
    std::vector<cv::Point> pending;
    for (int y = inside.y; y < inside.br().y; ++y)
        for (int x = inside.x; x < inside.br().x; ++x) {
            if (seen.at<uchar>(y, x) || !colour(picture.at<cv::Vec3b>(y, x))) continue;
            int count = 0, left = x, right = x, top = y, bottom = y;
            seen.at<uchar>(y, x) = 1;
            pending.assign(1, cv::Point(x, y));
            while (!pending.empty()) {
                const cv::Point p = pending.back();
                pending.pop_back();
                ++count;
                left = std::min(left, p.x);
                right = std::max(right, p.x);
                top = std::min(top, p.y);
                bottom = std::max(bottom, p.y);
                for (const cv::Point step :
                     {cv::Point(1, 0), cv::Point(-1, 0), cv::Point(0, 1), cv::Point(0, -1)}) {
                    const cv::Point q = p + step;
                    if (!inside.contains(q) || seen.at<uchar>(q) || !colour(picture.at<cv::Vec3b>(q)))
                        continue;
                    seen.at<uchar>(q) = 1;
                    pending.push_back(q);
                }
            }
            if (count > bestCount) {
                bestCount = count;
                best = cv::Rect(left, top, right - left + 1, bottom - top + 1);
            }
        }
    return best;
}

// The object's box in photo pixels.
cv::Rect objectBox(const cv::Mat& mask) {
    int left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1;
    for (int y = 0; y < mask.rows; ++y)
        for (int x = 0; x < mask.cols; ++x)
            if (mask.at<uchar>(y, x)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    return cv::Rect(left, top, right - left + 1, bottom - top + 1);
}

std::optional<Placement> findPlacement(const cv::Mat& window, const cv::Rect& box) {
    const cv::Rect object =
        largestPatch(window, cv::Rect(0, 0, window.cols / 2, window.rows), isObjectColour);
    if (object.height < box.height / 3) return std::nullopt;
    const double scale = double(object.height) / box.height;
    Placement placement;
    placement.photo =
        cv::Rect(object.x - int(std::lround(box.x * scale)), object.y - int(std::lround(box.y * scale)),
                 int(std::lround(kPhotoWidth * scale)), int(std::lround(kPhotoHeight * scale)));
    // The result pane lies right of the scribble pane; its object shows at the size of the photo's.
    const int right = std::max(window.cols / 2, object.br().x);
    const cv::Rect result =
        boundingBox(window, cv::Rect(right, 0, window.cols - right, window.rows), isObjectColour);
    if (!result.empty() && std::abs(object.width - result.width) <= 4 &&
        std::abs(object.height - result.height) <= 4) {
        placement.resultOffset = result.tl() - object.tl();
        placement.resultFound = true;
    }
    return placement;
}

// The share of sample points inside the target rectangle and away from the object's edge where the result
// pane shows the object exactly where the mask has it (elsewhere the transparency shows). Points the window
// does not show (a shrunken window cuts the pane's picture off) are left out.
double resultAgreement(const cv::Mat& window, const Placement& placement, const cv::Mat& mask) {
    int samples = 0, agreeing = 0;
    for (int y = kTarget.y + 8; y < kTarget.br().y - 8; y += 12)
        for (int x = kTarget.x + 8; x < kTarget.br().x - 8; x += 12) {
            bool nearEdge = false;
            for (int dy = -8; dy <= 8 && !nearEdge; dy += 4)
                for (int dx = -8; dx <= 8 && !nearEdge; dx += 4)
                    nearEdge = mask.at<uchar>(y + dy, x + dx) != mask.at<uchar>(y, x);
            if (nearEdge) continue;
            const cv::Point at = placement.toResult({x, y});
            if (!cv::Rect(0, 0, window.cols, window.rows).contains(at)) continue;
            const cv::Vec3b shown = window.at<cv::Vec3b>(at);
            const bool object = mask.at<uchar>(y, x) != 0;
            ++samples;
            agreeing += object ? isObjectColour(shown) : !isObjectColour(shown) && !isBackgroundColour(shown);
        }
    return samples >= 100 ? double(agreeing) / samples : 0;
}

// The share of a stroke's points (photo pixels) where the window shows the scribble's colour close by.
double strokeShown(const cv::Mat& window, const Placement& placement, const std::vector<cv::Point>& stroke,
                   bool (*colour)(const cv::Vec3b&)) {
    int points = 0, shown = 0;
    for (size_t i = 1; i < stroke.size(); ++i)
        for (double t = 0; t < 1; t += 0.1) {
            const cv::Point2d p = cv::Point2d(stroke[i - 1]) + (cv::Point2d(stroke[i] - stroke[i - 1]) * t);
            const cv::Point at = placement.toWindow(cv::Point(p));
            bool found = false;
            for (int dy = -3; dy <= 3 && !found; ++dy)
                for (int dx = -3; dx <= 3 && !found; ++dx) {
                    const cv::Point q = at + cv::Point(dx, dy);
                    found = cv::Rect(0, 0, window.cols, window.rows).contains(q) &&
                            colour(window.at<cv::Vec3b>(q));
                }
            ++points;
            shown += found;
        }
    return points ? double(shown) / points : 0;
}

// ---- the test
// ----------------------------------------------------------------------------------------------

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(xvfb.display().empty()) << xvfb.error();
        driver = std::make_unique<XDriver>();
        ASSERT_TRUE(driver->connected()) << driver->error();
        environment = environmentWith(end_to_end::privateFolders(files.Path(), xvfb.display()));
        photo = makePhoto();
        box = objectBox(photo.mask);
        photoPath = files.File("out/object.png");
        ASSERT_TRUE(test_support::imwrite(photoPath, photo.bgr));
    }

    void start() {
        program = std::make_unique<Program>(PHOTOCUTOUT_PATH, std::vector<std::string>{photoPath},
                                            environment, files.File("out"), files.File("program.log"));
    }
    bool waitFor(const std::function<bool()>& done, double seconds) {
        return program->waitFor(done, seconds);
    }
    std::string why() { return program->why(); }

    std::optional<TopLevel> windowTitled(const std::function<bool(const std::string&)>& title) {
        for (const TopLevel& window : driver->topLevels())
            if (title(window.title)) return window;
        return std::nullopt;
    }
    std::optional<TopLevel> mainWindow() {
        return windowTitled(
            [](const std::string& t) { return t.find(" - object.png") != std::string::npos; });
    }
    cv::Mat grabMain() {
        const std::optional<TopLevel> window = mainWindow();
        return window ? driver->grab(window->frame) : cv::Mat();
    }
    cv::Point onScreen(cv::Point inWindow) { return mainWindow()->frame.tl() + inWindow; }

    // Waits until the result pane shows the mask's object and the picture has settled (the same twice).
    std::optional<Placement> waitForCutOut(double* agreement) {
        std::optional<Placement> placement;
        cv::Mat previous;
        const bool settled = waitFor(
            [&] {
                const cv::Mat window = grabMain();
                placement = window.empty() ? std::nullopt : findPlacement(window, box);
                if (!placement || !placement->resultFound) return false;
                *agreement = resultAgreement(window, *placement, photo.mask);
                const bool same = !previous.empty() && previous.size() == window.size() &&
                                  cv::norm(previous, window, cv::NORM_INF) == 0;
                previous = window;
                return *agreement >= 0.97 && same;
            },
            kCutSeconds);
        return settled ? placement : std::nullopt;
    }

    // The tool that the tool column shows in `colour`.
    void pickTool(const Placement& placement, bool (*colour)(const cv::Vec3b&)) {
        const cv::Rect dot = boundingBox(
            grabMain(), cv::Rect(0, 0, placement.toWindow(box.tl()).x, placement.photo.br().y), colour);
        ASSERT_FALSE(dot.empty()) << "the tool column shows the brush";
        driver->click(onScreen((dot.tl() + dot.br()) / 2));
    }

    void stroke(const Placement& placement, const std::vector<cv::Point>& points) {
        std::vector<cv::Point> screen;
        for (const cv::Point& p : points) screen.push_back(onScreen(placement.toWindow(p)));
        driver->drag(screen);
    }

    // Whether the window shows `points` in `colour` along nearly all their length, once drawn.
    bool strokeShows(const Placement& placement, const std::vector<cv::Point>& points,
                     bool (*colour)(const cv::Vec3b&)) {
        return waitFor([&] { return strokeShown(grabMain(), placement, points, colour) >= 0.9; },
                       kWindowSeconds);
    }

    test_support::XvfbServer xvfb;
    test_support::TempDir files{"end-to-end"};
    std::unique_ptr<XDriver> driver;
    Photo photo;
    cv::Rect box; // the object's, in the photo
    std::string photoPath;
    std::vector<std::string> environment;
    std::unique_ptr<Program> program;
};

TEST_F(EndToEnd, APhotoIsFramedScribbledCutOutSavedAndTheProgramQuits) {
    start();

    // The tutorial opens over the window at start; its key closes it, and the photo opens.
    std::optional<TopLevel> tutorial;
    ASSERT_TRUE(waitFor(
        [&] {
            tutorial =
                windowTitled([](const std::string& t) { return t.find("Tutorial") != std::string::npos; });
            return tutorial.has_value();
        },
        kWindowSeconds))
        << "the tutorial opens; " << why();
    driver->focus(tutorial->id);
    driver->key("Escape");
    ASSERT_TRUE(waitFor([&] { return mainWindow().has_value(); }, kWindowSeconds))
        << "the photo opens; " << why();

    // The target rectangle, dragged with the rectangle tool (the tool at start), gives a first cut-out.
    std::optional<Placement> placement;
    ASSERT_TRUE(waitFor(
        [&] {
            const cv::Mat window = grabMain();
            placement = window.empty() ? std::nullopt : findPlacement(window, box);
            return placement.has_value();
        },
        kWindowSeconds))
        << "the scribble pane shows the photo; " << why();
    driver->drag({onScreen(placement->toWindow(kTarget.tl())), onScreen(placement->toWindow(kTarget.br()))});
    double agreement = 0;
    placement = waitForCutOut(&agreement);
    ASSERT_TRUE(placement) << "a first cut-out shows (agreement " << agreement << "); " << why();

    // In a smaller window the keep and the remove stroke show where the pointer drew them. The window is
    // the active one, as when a user resizes it.
    const cv::Rect launchFrame = mainWindow()->frame;
    const cv::Size smaller(launchFrame.width * 4 / 5, launchFrame.height * 4 / 5);
    driver->focus(mainWindow()->id);
    driver->resize(mainWindow()->id, smaller.width, smaller.height);
    // The strokes go where the photo is once the program has laid the smaller window out: the same picture
    // twice in a row.
    cv::Mat previous;
    ASSERT_TRUE(waitFor(
        [&] {
            const std::optional<TopLevel> window = mainWindow();
            if (!window || window->frame.size() != smaller) return false;
            const cv::Mat shown = grabMain();
            placement = findPlacement(shown, box);
            const bool same = !previous.empty() && previous.size() == shown.size() &&
                              cv::norm(previous, shown, cv::NORM_INF) == 0;
            previous = shown;
            return placement && placement->resultFound && same;
        },
        kWindowSeconds))
        << "the window shrinks; " << why();
    ASSERT_NO_FATAL_FAILURE(pickTool(*placement, isGreenDot));
    stroke(*placement, kKeepStroke);
    EXPECT_TRUE(strokeShows(*placement, kKeepStroke, isKeepColour)) << "the keep stroke shows";
    ASSERT_NO_FATAL_FAILURE(pickTool(*placement, isRedDot));
    stroke(*placement, kRemoveStroke);
    EXPECT_TRUE(strokeShows(*placement, kRemoveStroke, isRemoveColour)) << "the remove stroke shows";
    placement = waitForCutOut(&agreement);
    ASSERT_TRUE(placement) << "the cut-out follows the strokes (agreement " << agreement << "); " << why();

    // Back at its launch size, the window shows it all again.
    driver->resize(mainWindow()->id, launchFrame.width, launchFrame.height);
    ASSERT_TRUE(waitFor([&] { return mainWindow() && mainWindow()->frame == launchFrame; }, kWindowSeconds))
        << why();
    placement = waitForCutOut(&agreement);
    ASSERT_TRUE(placement) << "the cut-out shows (agreement " << agreement << "); " << why();

    // Saved as PNG through the save panel (a save asked for while a cut-out still runs is refused with an
    // alert, which is answered before asking again).
    const std::string saved = files.File("out/cut-out.png");
    bool panelOpened = false;
    for (int attempt = 0; attempt < 20 && !panelOpened; ++attempt) {
        driver->focus(mainWindow()->id);
        driver->key("s", {"Control_L"});
        std::optional<TopLevel> dialog;
        ASSERT_TRUE(waitFor(
            [&] {
                dialog = windowTitled(
                    [&](const std::string& t) { return t.find(" - object.png") == std::string::npos; });
                return dialog.has_value();
            },
            kWindowSeconds))
            << "the save panel opens; " << why();
        driver->focus(dialog->id);
        panelOpened = dialog->title.find("Save") != std::string::npos;
        if (!panelOpened) {
            driver->key("Return");
            const unsigned long answered = dialog->id;
            ASSERT_TRUE(waitFor(
                [&] {
                    for (const TopLevel& shown : driver->topLevels())
                        if (shown.id == answered) return false;
                    return true;
                },
                kWindowSeconds))
                << "the alert closes; " << why();
            continue;
        }
        driver->key("a", {"Control_L"});
        driver->type(saved);
        driver->key("Return");
    }
    ASSERT_TRUE(panelOpened) << why();
    cv::Mat cutOut;
    ASSERT_TRUE(waitFor(
        [&] {
            cutOut = std::filesystem::exists(saved) ? test_support::imread(saved, cv::IMREAD_UNCHANGED)
                                                    : cv::Mat();
            return !cutOut.empty() && !windowTitled([](const std::string& t) { return t == "Save As"; });
        },
        kWindowSeconds))
        << "the cut-out is saved and the panel gone; " << why();

    // The window shows the photo with the strokes and, beside it, the cut-out over the transparency.
    const cv::Mat window = grabMain();
    ASSERT_TRUE(test_support::imwrite(END_TO_END_SCREENSHOT, window));
    const std::optional<Placement> shown = findPlacement(window, box);
    ASSERT_TRUE(shown && shown->resultFound) << "the screenshot shows the photo and the cut-out";
    EXPECT_TRUE(isObjectColour(window.at<cv::Vec3b>(shown->toWindow({360, 300}))));
    EXPECT_TRUE(isBackgroundColour(window.at<cv::Vec3b>(shown->toWindow({20, 20}))));
    EXPECT_TRUE(isObjectColour(window.at<cv::Vec3b>(shown->toResult({360, 300}))));
    EXPECT_FALSE(isBackgroundColour(window.at<cv::Vec3b>(shown->toResult({20, 20}))));
    EXPECT_GE(resultAgreement(window, *shown, photo.mask), 0.97);

    // Quit through the quit question.
    driver->focus(mainWindow()->id);
    driver->key("q", {"Control_L"});
    std::optional<TopLevel> question;
    ASSERT_TRUE(waitFor(
        [&] {
            question = windowTitled([](const std::string& t) { return t == "Quit the app?"; });
            return question.has_value();
        },
        kWindowSeconds))
        << "the quit question; " << why();
    driver->focus(question->id);
    driver->key("Return");
    waitFor([&] { return !program->running(); }, kWindowSeconds);
    EXPECT_TRUE(program->exitedCleanly()) << why();

    // The saved cut-out: the photo's size, its alpha against the true mask.
    ASSERT_EQ(cutOut.channels(), 4);
    ASSERT_EQ(cutOut.size(), photo.mask.size());
    cv::Mat alpha;
    cv::extractChannel(cutOut, alpha, 3);
    if (alpha.depth() != CV_8U) alpha.convertTo(alpha, CV_8U, 255.0 / 65535.0);
    const cv::Mat kept = alpha >= 128;
    const double wrong = double(cv::countNonZero(kept != photo.mask)) / double(photo.mask.total());
    EXPECT_LT(wrong, 0.03) << "share of pixels where the cut-out disagrees with the true mask";
}

} // namespace
