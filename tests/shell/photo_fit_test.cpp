// A photo opened at start is fitted into the part of the panes that the workspace's bars leave open: in the
// scribble pane, where the host's canvas draws it, and in the result pane, where its rectangle shows the
// transparency's checkerboard around the cut-out, its first and last rows and columns show, under neither
// the mode's instruction, the algorithm switch, the status line nor the result pane's controls. A photo
// shown fitted stays fitted when the window is resized; one the user zoomed keeps its zoom.
//
// The real program on an X server of the test's own, the tutorial switched off, once with a tall photo
// (fitted to the pane's height) and once with a wide one in a wide, low window (fitted to its width). The
// photo is one plain orange, which nothing else in the window shows.
#include "workspace_window.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include <string>

// Named apart: the end-to-end files share one unity batch, and their file-local helpers have the same names.
namespace photo_fit {
namespace {

using end_to_end::boundingBox;
using end_to_end::countPixels;
using end_to_end::isCheckerboard;
using end_to_end::isCheckerboardGrey;
using end_to_end::ringPixelsNot;
using end_to_end::scribblePaneOf;
using end_to_end::WorkspaceWindow;

// The band along the panes' bottom that a fitted photo leaves to the result pane's controls, in points.
constexpr int kBottomBand = 68;

const cv::Vec3b kOrange(0, 140, 255); // BGR

bool isPhoto(const cv::Vec3b& bgr) { return end_to_end::nearColour(bgr, kOrange, 40); }

cv::Mat orangePhoto(cv::Size size) { return cv::Mat(size, CV_8UC3, cv::Scalar(kOrange)); }

// Where the scribble pane shows the photo: all of it at its own proportions and nothing over its edges; the
// same rectangle in the result pane shows the checkerboard with nothing over its edges.
cv::Rect expectWholeInBothPanes(const cv::Mat& window, cv::Size size, const std::string& when) {
    SCOPED_TRACE(when);
    const cv::Rect scribblePane = scribblePaneOf(window);
    const cv::Rect photo = boundingBox(window, scribblePane, isPhoto);
    EXPECT_GT(photo.area(), 10000) << "the scribble pane shows the photo";
    if (photo.area() <= 10000) return photo;
    const double scale = std::max(double(photo.width) / size.width, double(photo.height) / size.height);
    EXPECT_NEAR(photo.width, size.width * scale, 3) << "the photo's columns all show: " << photo;
    EXPECT_NEAR(photo.height, size.height * scale, 3) << "the photo's rows all show: " << photo;
    EXPECT_EQ(ringPixelsNot(window, photo, isPhoto), 0) << "nothing lies over the photo's edges: " << photo;

    const cv::Rect result = photo + cv::Point(scribblePane.width, 0);
    EXPECT_EQ(ringPixelsNot(window, result, isCheckerboard), 0)
        << "nothing lies over the result's edges: " << result;
    EXPECT_GT(countPixels(window, result, isCheckerboardGrey), result.area() / 8)
        << "the result pane shows the checkerboard in the photo's rectangle";
    return photo;
}

struct Case {
    const char* name;
    const char* screen;
    cv::Size photo;
};

class PhotoFit : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override { ASSERT_EQ(program.start("photo.png", orangePhoto(GetParam().photo)), ""); }

    WorkspaceWindow program{GetParam().screen, "photo-fit"};
};

TEST_P(PhotoFit, ThePhotoShowsWholeInBothPanes) {
    ASSERT_TRUE(program.waitFor([&] { return program.mainWindow().has_value(); }))
        << "the photo opens; " << program.why();
    const cv::Mat window = program.settledCutOut(isPhoto);
    ASSERT_FALSE(window.empty()) << "the window settles; " << program.why();
    test_support::imwrite(std::string(SCREEN_PICTURE_DIR) + "/photo_fit_" + GetParam().name + ".png", window);
    expectWholeInBothPanes(window, GetParam().photo, "at launch");
}

INSTANTIATE_TEST_SUITE_P(TallAndWide, PhotoFit,
                         ::testing::Values(Case{"tall", "1200x900x24", {300, 900}},
                                           Case{"wide", "1600x560x24", {1200, 780}}),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

// A tall photo, fitted to the pane's height in a large window, then in one of 1000 x 700 points: there it
// is fitted again (as Zoom to Fit shows it, down to the bottom band and under the instruction's lines).
// A zoom the user chooses there (Normal View, one point per pixel) keeps the pane's middle, and is kept
// through the resizes that follow.
TEST(PhotoFitResize, AFittedPhotoStaysFittedAndAZoomIsKept) {
    const cv::Size size(300, 900);
    WorkspaceWindow program("1600x1000x24", "photo-fit-resize");
    ASSERT_EQ(program.start("photo.png", orangePhoto(size)), "");
    ASSERT_TRUE(program.waitFor([&] { return program.mainWindow().has_value(); }))
        << "the photo opens; " << program.why();
    const cv::Size launch = program.mainWindow()->frame.size();
    cv::Mat window = program.settledCutOut(isPhoto);
    ASSERT_FALSE(window.empty()) << program.why();
    expectWholeInBothPanes(window, size, "at launch");

    const cv::Size smaller(1000, 700);
    ASSERT_TRUE(program.resizeMain(smaller)) << program.why();
    window = program.settledCutOut(isPhoto);
    ASSERT_FALSE(window.empty()) << program.why();
    test_support::imwrite(std::string(SCREEN_PICTURE_DIR) + "/photo_fit_1000x700.png", window);
    const cv::Rect resized = expectWholeInBothPanes(window, size, "at 1000 x 700");
    EXPECT_NEAR(resized.br().y, window.rows - kBottomBand, 3) << "down to the bottom band: " << resized;
    // Zoom to Fit shows it where it is.
    program.keyToMain("0", {"Control_L"});
    window = program.settledCutOut(isPhoto);
    ASSERT_FALSE(window.empty()) << program.why();
    const cv::Rect fitted = boundingBox(window, scribblePaneOf(window), isPhoto);
    EXPECT_LE(cv::norm(fitted.tl() - resized.tl()), 1) << fitted << " after the resize " << resized;
    EXPECT_LE(cv::norm(fitted.br() - resized.br()), 1) << fitted << " after the resize " << resized;

    // Normal View: the photo's 300 columns on 300 points, about the pane's middle, kept at either size.
    program.keyToMain("1", {"Control_L"});
    const auto shownAt100 = [&](const std::string& when) {
        SCOPED_TRACE(when);
        window = program.settledCutOut(isPhoto);
        ASSERT_FALSE(window.empty()) << program.why();
        const cv::Rect pane = scribblePaneOf(window);
        const cv::Rect shown = boundingBox(window, pane, isPhoto);
        EXPECT_NEAR(shown.width, size.width, 2) << shown;
        EXPECT_NEAR(shown.x + shown.width / 2, pane.x + pane.width / 2, 2) << shown << " in " << pane;
    };
    shownAt100("zoomed at 1000 x 700");
    ASSERT_TRUE(program.resizeMain(launch)) << program.why();
    shownAt100("back at the launch size");
    ASSERT_TRUE(program.resizeMain(smaller)) << program.why();
    shownAt100("at 1000 x 700 again");
}

} // namespace
} // namespace photo_fit
