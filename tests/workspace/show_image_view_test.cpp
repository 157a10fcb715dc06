// The result pane: what it draws in each background mode (golden pixels of offscreen renders), the
// background photos it imports and fits, the algorithm switch, drops and the events it passes on.
#include "pane_fixture.h"

#include "widgets/SegmentedControl.h"
#include "workspace_notifications.h"

#include "platform/imaging/imaging.h"

#include "support/image_codecs.h"
#include "support/notification_capture.h"
#include "support/temp_dir.h"

#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QMessageBox>
#include <QToolButton>
#include <QWheelEvent>

#include <fstream>
#include <map>

using test_widgets::spinFor;
using test_widgets::spinUntil;
using workspace::ViewRect;
namespace names = workspace;

namespace {

const QColor kGrey = QColor::fromRgbF(0.859f, 0.859f, 0.859f);

::testing::AssertionResult near(const QColor& got, const QColor& expected, int tolerance = 2) {
    const int d =
        std::max({std::abs(got.red() - expected.red()), std::abs(got.green() - expected.green()),
                  std::abs(got.blue() - expected.blue()), std::abs(got.alpha() - expected.alpha())});
    if (d <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << got.name(QColor::HexArgb).toStdString() << ", expected "
                                         << expected.name(QColor::HexArgb).toStdString();
}

// A photo of four flat quadrants: top-left red, top-right green, bottom-left blue, bottom-right white.
cv::Mat quadrants(int width, int height) {
    cv::Mat bgr(height, width, CV_8UC3, cv::Scalar(255, 255, 255));
    bgr(cv::Rect(0, 0, width / 2, height / 2)).setTo(cv::Scalar(0, 0, 255));
    bgr(cv::Rect(width / 2, 0, width - width / 2, height / 2)).setTo(cv::Scalar(0, 255, 0));
    bgr(cv::Rect(0, height / 2, width / 2, height - height / 2)).setTo(cv::Scalar(255, 0, 0));
    return bgr;
}

// The pane's height: y-up rows of the pane become Qt rows through it.
int qtRow(double yUp) { return PaneTest::kHeight - 1 - int(yUp); }

using ShowImageViewTest = PaneTest;

TEST_F(ShowImageViewTest, NothingIsDrawnBeforeACutOutInAnyMode) {
    pane->changeImageRect({10, 10, 200, 100});
    pane->changeColor(Qt::blue);
    for (int mode = 0; mode <= 4; ++mode) {
        pane->setBackgroundMode(mode);
        const QImage image = render();
        EXPECT_TRUE(
            std::all_of(reinterpret_cast<const quint32*>(image.constBits()),
                        reinterpret_cast<const quint32*>(image.constBits()) + image.width() * image.height(),
                        [](quint32 p) { return p == 0; }))
            << "mode " << mode;
    }
}

TEST_F(ShowImageViewTest, CheckerboardCellsOfTenPointsFromTheTruncatedCorner) {
    showCutOut(ui::RgbaImage(100, 50), {15.5, 20, 100, 50}); // a fully transparent cut-out
    pane->onTransparentBackground();
    const QImage image = render();
    test_widgets::writeRender(image, "pane_checkerboard");
    struct Case {
        int x;
        double yUp;
        QColor expected;
    };
    const Case cases[] = {
        {15, 25, kGrey},
        {24, 21, kGrey},
        {25, 25, Qt::transparent},
        {35, 25, kGrey},
        {105, 25, Qt::transparent},
        {114, 25, Qt::transparent}, // 105 is even; 115 is 0 wide
        {15, 35, Qt::transparent},
        {25, 35, kGrey},
        {15, 65, kGrey},
        {15, 69.5, kGrey},
        {15, 70.5, Qt::transparent},
        {14, 25, Qt::transparent}, // nothing outside the rectangle
    };
    for (const Case& c : cases)
        EXPECT_TRUE(near(image.pixelColor(c.x, qtRow(c.yUp)), c.expected)) << c.x << "," << c.yUp;
}

TEST_F(ShowImageViewTest, EachModeDrawsItsBackgroundAndKeepsTheCutOut) {
    test_support::TempDir dir("pane");
    ASSERT_TRUE(test_support::imwrite(dir.File("photo.png"), quadrants(800, 600)));
    openPhoto(50, 50, QString::fromStdString(dir.File("photo.png")));
    showCutOut(halfCutOut(100, 50, {0, 0, 0, 255}), {200, 200, 100, 50});
    const int cutRow = qtRow(225), cutX = 220, beside = 280; // inside the black half, inside the clear half

    pane->onTransparentBackground();
    QImage image = render();
    EXPECT_TRUE(near(image.pixelColor(cutX, cutRow), Qt::black));
    EXPECT_TRUE(near(image.pixelColor(50, 50), Qt::transparent)); // the checkerboard stays in the rectangle

    pane->onColorBackground(); // the colour panel comes up; the mode changes when a colour arrives
    auto* panel = pane->findChild<QColorDialog*>();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(pane->getBackgroundMode(), ShowImageView::kBackgroundTransparent);
    panel->setCurrentColor(QColor(0, 128, 255));
    EXPECT_EQ(pane->getBackgroundMode(), ShowImageView::kBackgroundColor);
    EXPECT_EQ(pane->backgroundColor(), QColor(0, 128, 255));
    panel->close();
    image = render();
    test_widgets::writeRender(image, "pane_colour");
    EXPECT_TRUE(near(image.pixelColor(cutX, cutRow), Qt::black));
    EXPECT_TRUE(near(image.pixelColor(beside, cutRow), QColor(0, 128, 255)));
    EXPECT_TRUE(near(image.pixelColor(195, cutRow), Qt::transparent)); // the colour fills the rectangle only

    pane->onImageBackground();
    EXPECT_EQ(pane->getBackgroundMode(), ShowImageView::kBackgroundPhoto);
    ASSERT_TRUE(spinUntil([&] { return !pane->filteredBackground().isNull(); }));
    image = render();
    test_widgets::writeRender(image, "pane_photo");
    test_widgets::writeRender(pane->grab().toImage(), "pane_photo_with_controls");
    EXPECT_TRUE(near(image.pixelColor(cutX, cutRow), Qt::black));
    EXPECT_TRUE(near(image.pixelColor(100, 100), Qt::red, 4)); // top-left quadrant at the top left
    EXPECT_TRUE(near(image.pixelColor(500, 100), Qt::green, 4));
    EXPECT_TRUE(near(image.pixelColor(100, 350), Qt::blue, 4));
    EXPECT_TRUE(near(image.pixelColor(beside + 200, 350), Qt::white, 4));
    EXPECT_TRUE(pane->hasImage());
}

// A hole in the cut-out whose colour under alpha 0 is bright (a straight colour where the pixels should be
// premultiplied) and a soft edge whose colour lies above its alpha, drawn enlarged as the pane draws a
// photo: over the checkerboard, in front of the white window, the pane shows exactly what it shows of the
// saved file, and the checkerboard in the hole.
TEST_F(ShowImageViewTest, HolesAndSoftEdgesShowOverTheCheckerboardAsTheSavedFileBlendsThem) {
    test_support::TempDir dir("pane");
    openPhoto(50, 50);
    // Columns 0-39 opaque orange, 40-59 white under alpha 0, 60-79 light grey over alpha 64, 80-99 clear.
    ui::RgbaImage cutOut(100, 50);
    cutOut.pixels().colRange(0, 40).setTo(cv::Scalar(200, 120, 40, 255));
    cutOut.pixels().colRange(40, 60).setTo(cv::Scalar(255, 255, 255, 0));
    cutOut.pixels().colRange(60, 80).setTo(cv::Scalar(230, 230, 230, 64));
    const ViewRect where{20, 20, 151, 75};
    pane->onTransparentBackground();
    showCutOut(cutOut, where);
    const QImage shown = render(Qt::white);
    test_widgets::writeRender(shown, "pane_hole_and_soft_edge");

    const std::string saved = dir.File("cut.png");
    ASSERT_TRUE(pane->saveImage(QString::fromStdString(saved)).ok());
    const cv::Mat stored = imaging::decodeImageFile(saved, imaging::DecodeChannels::AsStored);
    cv::Mat file(stored.size(), CV_8UC4);
    ASSERT_TRUE(imaging::toPremultipliedRGBA(stored, stored.cols, stored.rows, imaging::RowOrder::TopFirst,
                                             file.data));
    showCutOut(ui::RgbaImage::fromPixels(file), where);
    const QImage fromFile = render(Qt::white);

    const int top = qtRow(where.y + where.height - 1);
    // The pixels unlike the file's, by bands of 20 of the cut-out's columns: 40 is the hole, 60 the soft
    // edge.
    std::map<int, int> wrongByColumn;
    for (int y = top; y < top + 75; ++y)
        for (int x = 20; x < 20 + 151; ++x)
            if (!near(shown.pixelColor(x, y), fromFile.pixelColor(x, y), 1))
                ++wrongByColumn[(x - 20) * 100 / 151 / 20 * 20];
    EXPECT_TRUE(wrongByColumn.empty())
        << "pixels unlike the saved file's: " << ::testing::PrintToString(wrongByColumn);
    // Amid the hole, on a grey cell (the checkerboard's cells start at the rectangle's corner).
    EXPECT_TRUE(near(shown.pixelColor(95, qtRow(25)), kGrey));
}

// A background photo is fitted into the area where the scribble pane fits the photo, the band between the
// workspace's bars, and centred there; without bars that is the whole pane.
TEST_F(ShowImageViewTest, BackgroundsAreCappedFittedAndCentred) {
    test_support::TempDir dir("pane");
    struct Case {
        int width, height;
        cv::Size held;
        ViewRect shown, shownInBand;
        double ratio; // file width over held width: the disc blur's range is divided by it
    };
    // The pane is 600 x 450: a 3:2 photo fits its width, a 4:3 one fills it, a tall one fits its height.
    // The band of 600 x 380 above 30 points of bars: each fits its height, centred across.
    const ViewRect band{0, 30, 600, 380};
    const Case cases[] = {
        {3000, 2000, {1472, 981}, {0, 25, 600, 400}, {15, 30, 570, 380}, 3000.0 / 1472},
        {800, 600, {800, 600}, {0, 0, 600, 450}, {47, 30, 506, 380}, 1},
        {301, 901, {301, 901}, {225, 0, 150, 450}, {237, 30, 126, 380}, 1},
    };
    openPhoto();
    showCutOut(halfCutOut(100, 50), {0, 0, 100, 50});
    for (const bool bars : {false, true}) {
        scribble->area = bars ? band : ViewRect{};
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.width << (bars ? " between bars" : " in the whole pane"));
            const std::string path = dir.File("bg" + std::to_string(c.width) + ".png");
            ASSERT_TRUE(test_support::imwrite(path, quadrants(c.width, c.height)));
            pane->dealOpenBgImage(QString::fromStdString(path));
            EXPECT_EQ(pane->filteredBackground().size(), c.held);
            EXPECT_EQ(pane->bgImageRect(), (ViewRect{0, 0, double(c.held.width), double(c.held.height)}));
            const ViewRect shown = bars ? c.shownInBand : c.shown;
            EXPECT_EQ(pane->scaleBgImageRect(), shown);
            EXPECT_DOUBLE_EQ(pane->filterSlider()->maxValue(), 20 / c.ratio);
            pane->finishFilterPreviews();
            EXPECT_EQ(pane->backgroundPreview().size(), QSize(int(shown.width), int(shown.height)));
        }
    }
    pane->changebgImageOffset(10.5, -4);
    EXPECT_EQ(pane->scaleBgImageRect(), (ViewRect{247.5, 26, 126, 380}));
    // Fitted again as on its import, into a band that grew; the preview is rendered at the new size.
    scribble->area = {0, 30, 600, 400};
    pane->fitBackground();
    EXPECT_EQ(pane->scaleBgImageRect(), (ViewRect{234, 30, 133, 400}));
    pane->finishFilterPreviews();
    EXPECT_EQ(pane->backgroundPreview().size(), QSize(133, 400));
}

TEST_F(ShowImageViewTest, LeavingAPhotoBackgroundDisablesItsFiltersAndARepeatedChoiceDoesNothing) {
    test_support::TempDir dir("pane");
    ASSERT_TRUE(test_support::imwrite(dir.File("photo.png"), quadrants(64, 48)));
    openPhoto(50, 50, QString::fromStdString(dir.File("photo.png")));
    showCutOut(halfCutOut(100, 50), {0, 0, 100, 50});
    struct Step {
        const char* what;
        std::function<void()> act;
        int mode;
        bool filtersEnabled;
    };
    const Step steps[] = {
        {"photo", [&] { pane->onImageBackground(); }, 3, true},
        {"colour", [&] { pane->changeColor(Qt::yellow); }, 2, false},
        {"photo again", [&] { pane->onImageBackground(); }, 3, true},
        {"transparent", [&] { pane->onTransparentBackground(); }, 1, false},
        {"photo once more", [&] { pane->onImageBackground(); }, 3, true},
        // A mode set behind the buttons' back: choosing transparent again changes nothing.
        {"transparent twice",
         [&] {
             pane->setBackgroundMode(ShowImageView::kBackgroundTransparent);
             pane->onTransparentBackground();
         },
         1, true},
        {"no dropped photo yet", [&] { pane->onDragedBackgroundPhoto(); }, 1, true},
    };
    for (const Step& s : steps) {
        s.act();
        // The photo is read 0.05 s after the choice: wait for the state the step leads to (a slow run,
        // under a sanitizer or a loaded machine, takes longer than any fixed wait).
        spinUntil([&] {
            return pane->getBackgroundMode() == s.mode &&
                   pane->filterPopup()->isEnabled() == s.filtersEnabled &&
                   pane->filterSlider()->isEnabled() == s.filtersEnabled;
        });
        spinFor(0.1); // nothing more follows
        EXPECT_EQ(pane->getBackgroundMode(), s.mode) << s.what;
        EXPECT_EQ(pane->filterPopup()->isEnabled(), s.filtersEnabled) << s.what;
        EXPECT_EQ(pane->filterSlider()->isEnabled(), s.filtersEnabled) << s.what;
    }
}

TEST_F(ShowImageViewTest, ThePhotoBackgroundIsReadFromTheFullSizeFile) {
    test_support::TempDir dir("pane");
    ASSERT_TRUE(test_support::imwrite(dir.File("original.png"), quadrants(2944, 1000)));
    ASSERT_TRUE(test_support::imwrite(dir.File("working.png"), quadrants(1472, 500)));
    openPhoto(500, 1000, QString::fromStdString(dir.File("working.png")));
    scribble->imageFileOriginalPath = QString::fromStdString(dir.File("original.png"));
    showCutOut(halfCutOut(100, 50), {0, 0, 100, 50});
    test_support::NotificationCapture status({names::kRefreshInfoStatusNotification});
    pane->onImageBackground();
    EXPECT_EQ(pane->backgroundPath(), scribble->imageFileOriginalPath);
    ASSERT_TRUE(spinUntil([&] { return !pane->filteredBackground().isNull(); }));
    EXPECT_EQ(pane->filteredBackground().size(), cv::Size(1472, 500));
    ASSERT_EQ(status.received().size(), 2u);
    EXPECT_EQ(status.received()[0].value.toString(), QStringLiteral("Background Image is being imported."));
    EXPECT_EQ(status.received()[1].value.toString(), QString());
}

// The sheet the pane opened on its window, or null.
QMessageBox* openSheet() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) return box;
    return nullptr;
}

TEST_F(ShowImageViewTest, DropsTakeTheFirstReadablePhotoAndRefuseTheRest) {
    test_support::TempDir dir("drops");
    ASSERT_TRUE(test_support::imwrite(dir.File("first.png"), quadrants(64, 48)));
    ASSERT_TRUE(test_support::imwrite(dir.File("second.png"), quadrants(32, 32)));
    std::ofstream(dir.File("damaged.jpg")) << "\xff\xd8\xff not a photo";
    std::ofstream(dir.File("notes.txt")) << "text";
    const auto drop = [&](std::initializer_list<const char*> files) {
        QStringList paths;
        for (const char* f : files) paths << QString::fromStdString(dir.File(f));
        ui::NotificationCenter::defaultCenter().postNotification(
            names::kSetBackgroundImageNotification, nullptr, {}, {{names::kFileNamesKey, paths}});
    };

    drop({"first.png"}); // no photo open yet
    QMessageBox* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->informativeText(), QStringLiteral("Drag-and-drop your image into Kestrav."));
    EXPECT_TRUE(sheet->text().isEmpty());
    sheet->close();
    spinFor(0.01);
    EXPECT_EQ(pane->getBackgroundMode(), ShowImageView::kBackgroundNone);

    openPhoto();
    showCutOut(halfCutOut(100, 50), {0, 0, 100, 50});
    drop({"notes.txt", "first.png"}); // only the first counts: not an image name
    drop({"missing.png"});
    EXPECT_EQ(openSheet(), nullptr);
    drop({"damaged.jpg"});
    sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->text(), QStringLiteral("Attention"));
    EXPECT_EQ(sheet->informativeText(),
              QStringLiteral("The picture is likely to be damaged, please import the correct picture."));
    sheet->close();
    spinFor(0.01);
    EXPECT_EQ(pane->getBackgroundMode(), ShowImageView::kBackgroundNone);

    drop({"first.png", "second.png", "notes.txt"});
    EXPECT_EQ(pane->getBackgroundMode(), ShowImageView::kBackgroundDropped);
    EXPECT_EQ(pane->dragedBackgroundImagePath(), QString::fromStdString(dir.File("first.png")));
    EXPECT_TRUE(pane->filteredBackground().isNull()); // read 0.1 s later
    ASSERT_TRUE(spinUntil([&] { return !pane->filteredBackground().isNull(); }));
    EXPECT_EQ(pane->filteredBackground().size(), cv::Size(64, 48));

    // Back to the dropped photo after another background: read again from its path.
    pane->onTransparentBackground();
    pane->onDragedBackgroundPhoto();
    EXPECT_EQ(pane->getBackgroundMode(), ShowImageView::kBackgroundDropped);
    EXPECT_EQ(pane->backgroundPath(), QString::fromStdString(dir.File("first.png")));
}

TEST_F(ShowImageViewTest, AlgorithmSwitchActsOnlyWithAPhotoAndAsksForACutOfTheOtherKind) {
    SegmentedControl* segments = pane->segmentedControl();
    test_support::NotificationCapture cuts({names::kChangeTrimapNotification});
    int algorithmAtCut = -1;
    ui::NotificationCenter::defaultCenter().addObserver(
        this, names::kChangeTrimapNotification,
        [&](const ui::Notification&) { algorithmAtCut = pane->getImageCutAlgorithm(); });
    QTest::mouseClick(segments->segmentButton(1), Qt::LeftButton); // before any photo
    EXPECT_EQ(pane->getImageCutAlgorithm(), 0);
    EXPECT_EQ(segments->imageName(0), QString());
    EXPECT_TRUE(cuts.received().empty());

    openPhoto();
    pane->setImageCutAlgorithm(ShowImageView::kOneCut);
    EXPECT_EQ(segments->selectedSegment(), 0);
    EXPECT_EQ(segments->imageName(0), QStringLiteral("mat-v2-a.png"));
    EXPECT_EQ(segments->imageName(1), QStringLiteral("mat-v1.png"));
    // The pictures exist: each segment shows its picture, not its title.
    auto showsPictures = [&] {
        for (int i = 0; i < 2; ++i) {
            const QToolButton* button = segments->segmentButton(i);
            EXPECT_FALSE(button->icon().isNull()) << segments->imageName(i).toStdString();
            EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonIconOnly);
        }
    };
    showsPictures();
    QTest::mouseClick(segments->segmentButton(1), Qt::LeftButton);
    EXPECT_EQ(pane->getImageCutAlgorithm(), ShowImageView::kGrabCut);
    EXPECT_EQ(segments->imageName(0), QStringLiteral("mat-v2.png"));
    EXPECT_EQ(segments->imageName(1), QStringLiteral("mat-v1-a.png"));
    showsPictures();
    QDir().mkpath(QStringLiteral(RENDER_DIR));
    segments->grab().save(QStringLiteral(RENDER_DIR "/algorithm_switch.png"));
    EXPECT_EQ(cuts.received().size(), 1u);
    EXPECT_EQ(algorithmAtCut, ShowImageView::kGrabCut); // the cut it asks for is a GrabCut
    QTest::mouseClick(segments->segmentButton(0), Qt::LeftButton);
    EXPECT_EQ(algorithmAtCut, ShowImageView::kOneCut);

    pane->hideCutAlgorithm(true);
    EXPECT_TRUE(segments->isHidden());
    pane->hideCutAlgorithm(false);
    EXPECT_FALSE(segments->isHidden());
    ui::NotificationCenter::defaultCenter().removeObserver(this);
}

TEST_F(ShowImageViewTest, MouseAndWheelEventsReachTheScribblePaneAtTheSamePoint) {
    // A scribble pane 50 points shorter: the same point is measured from the bottom-left corners.
    scribble->setGeometry(0, 0, kWidth, kHeight - 50);
    QTest::mousePress(pane, Qt::LeftButton, {}, QPoint(100, 300));
    QTest::mouseMove(pane, QPoint(120, 310));
    QTest::mouseRelease(pane, Qt::LeftButton, {}, QPoint(130, 320));
    QWheelEvent wheel(QPointF(10, 10), pane->mapToGlobal(QPointF(10, 10)), {}, QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(pane, &wheel);
    ASSERT_EQ(scribble->received.size(), 4u);
    EXPECT_EQ(scribble->received[0].type, QEvent::MouseButtonPress);
    EXPECT_EQ(scribble->received[0].local, QPointF(100, 250));
    EXPECT_EQ(scribble->received[1].type, QEvent::MouseMove);
    EXPECT_EQ(scribble->received[1].local, QPointF(120, 260));
    EXPECT_EQ(scribble->received[1].buttons, Qt::LeftButton);
    EXPECT_EQ(scribble->received[2].type, QEvent::MouseButtonRelease);
    EXPECT_EQ(scribble->received[2].local, QPointF(130, 270));
    EXPECT_EQ(scribble->received[3].type, QEvent::Wheel);
}

TEST_F(ShowImageViewTest, ANewCutOutResetsTheCutOutFiltersOnTheNextTurnAndNoneDisablesThem) {
    openPhoto();
    pane->setImage(halfCutOut(100, 50));
    EXPECT_FALSE(pane->foregroundFilterPopup()->isEnabled()); // not yet
    ASSERT_TRUE(spinUntil([&] { return pane->foregroundFilterPopup()->isEnabled(); }));
    EXPECT_EQ(pane->currentForegroundFilterIndex(), 0);
    pane->setImage(ui::RgbaImage());
    spinUntil([&] { return !pane->foregroundFilterPopup()->isEnabled(); });
    EXPECT_FALSE(pane->hasImage());
    for (QWidget* control :
         std::initializer_list<QWidget*>{pane->filterPopup(), pane->filterParaPopup(), pane->filterSlider(),
                                         pane->foregroundFilterPopup(), pane->foregroundFilterParaPopup(),
                                         pane->foregroundFilterSlider()})
        EXPECT_FALSE(control->isEnabled());
    EXPECT_EQ(pane->currentForegroundFilterIndex(), -1);
}

// ---- the controls' layout at any pane size -------------------------------------------------------------

TEST(ResultControls, ARowShrinksInProportionThenLeavesOutFromTheEnd) {
    using workspace::RowControl;
    // 50 down to 30, 40 down to 20, and 60 down to 40 that takes the room left over; 4 points apart.
    const QList<RowControl> row{{50, 30}, {40, 20}, {60, 40, true}};
    const struct {
        int room;
        QList<int> widths;
    } cases[] = {{200, {50, 40, 102}}, // the stretching slider takes the rest
                 {158, {50, 40, 60}},  // just the preferred widths
                 {138, {44, 33, 53}},  // 20 short: each gives a third of it, the parts whole and adding up
                 {98, {30, 20, 40}},   // all at their least
                 {97, {50, 40, 0}},    // the last goes and the others grow back
                 {29, {0, 0, 0}},      {-5, {0, 0, 0}}};
    for (const auto& c : cases) EXPECT_EQ(workspace::fitRow(row, c.room, 4), c.widths) << c.room;
    // Without a stretching control the room left over stays empty.
    EXPECT_EQ(workspace::fitRow({{50, 30}, {40, 20}}, 120, 4), QList<int>({50, 40}));
}

TEST(ResultControls, ShownControlsNeverOverlapNorLeaveThePaneAtAnySize) {
    workspace::ResultControlSizes sizes;
    sizes.backgroundButtons = {{80, 79}, {80, 39}, {80, 42}, {98, 97}};
    sizes.filterPopup = {127, 52};
    sizes.parameterPopup = {69, 52};
    sizes.slider = {80, 40};
    sizes.buttonHeight = sizes.popupHeight = 22;
    sizes.sliderHeight = 15;
    sizes.algorithmSwitch = QSize(184, 33);
    const auto shown = [](const QList<QRect>& rects) { return rects.size() - rects.count(QRect()); };
    // Every rectangle inside `within`, none overlapping another, and those shown before those left out.
    const auto expectApartInOrder = [](const QList<QRect>& rects, const QRect& within, int w, int h) {
        for (qsizetype i = 0; i < rects.size(); ++i) {
            if (rects[i].isNull()) continue;
            EXPECT_TRUE(within.contains(rects[i])) << w << "x" << h << ": " << i;
            EXPECT_FALSE(i > 0 && rects[i - 1].isNull()) << w << "x" << h << ": " << i;
            for (qsizetype j = i + 1; j < rects.size(); ++j)
                EXPECT_FALSE(rects[i].intersects(rects[j])) << w << "x" << h << ": " << i << ", " << j;
        }
    };
    for (const int height : {720, 100, 68, 67, 34, 33, 0}) {
        qsizetype lastButtons = 0, lastBackground = 0, lastForeground = 0;
        for (int width = 0; width <= 1200; ++width) {
            const workspace::ResultControlsLayout l = workspace::resultControlsLayout(width, height, sizes);
            ASSERT_EQ(l.backgroundButtons.size(), 4);
            ASSERT_EQ(l.backgroundFilter.size(), 3);
            ASSERT_EQ(l.foregroundFilter.size(), 3);
            const QRect pane(0, 0, width, height);
            // The row of the buttons and the background panel, then the switch and the cut-out's panel.
            QList<QRect> inPane = l.backgroundButtons;
            inPane << l.backgroundPanel;
            expectApartInOrder(inPane, pane, width, height);
            inPane << l.algorithmSwitch << l.foregroundPanel;
            for (qsizetype i = 0; i < inPane.size(); ++i)
                for (qsizetype j = i + 1; j < inPane.size(); ++j)
                    EXPECT_FALSE(inPane[i].intersects(inPane[j])) << width << "x" << height;
            EXPECT_TRUE(l.algorithmSwitch.isNull() || pane.contains(l.algorithmSwitch)) << width;
            EXPECT_TRUE(l.foregroundPanel.isNull() || pane.contains(l.foregroundPanel)) << width;
            for (const auto& [panel, filter] : {std::pair{l.backgroundPanel, l.backgroundFilter},
                                                std::pair{l.foregroundPanel, l.foregroundFilter}}) {
                EXPECT_EQ(panel.isNull(), filter[0].isNull()) << width << "x" << height;
                expectApartInOrder(filter, QRect(QPoint(), panel.size()), width, height);
            }
            for (qsizetype i = 0; i < 4; ++i)
                if (!l.backgroundButtons[i].isNull()) {
                    EXPECT_GE(l.backgroundButtons[i].width(), sizes.backgroundButtons[i].least) << width;
                }
            // A wider pane never shows fewer.
            EXPECT_GE(shown(l.backgroundButtons), lastButtons) << width << "x" << height;
            EXPECT_GE(shown(l.backgroundFilter), lastBackground) << width << "x" << height;
            EXPECT_GE(shown(l.foregroundFilter), lastForeground) << width << "x" << height;
            lastButtons = shown(l.backgroundButtons);
            lastBackground = shown(l.backgroundFilter);
            lastForeground = shown(l.foregroundFilter);
        }
        // The rows that fit in height show everything in a wide pane.
        EXPECT_EQ(lastButtons, height >= 68 ? 4 : 0) << height;
        EXPECT_EQ(lastBackground, height >= 68 ? 3 : 0) << height;
        EXPECT_EQ(lastForeground, height >= 34 ? 3 : 0) << height;
    }
    // A wide pane: the buttons as they ask, along the band's upper half, the background panel up to the
    // pane's right margin; the switch at the top right.
    const workspace::ResultControlsLayout wide = workspace::resultControlsLayout(1000, 720, sizes);
    EXPECT_EQ(wide.backgroundButtons.first(), QRect(4, 658, 80, 22));
    EXPECT_EQ(wide.backgroundButtons.last(), QRect(256, 658, 98, 22));
    EXPECT_EQ(wide.backgroundPanel, QRect(358, 652, 638, 34));
    EXPECT_EQ(wide.foregroundPanel, QRect(4, 686, 992, 34));
    EXPECT_EQ(wide.algorithmSwitch, QRect(812, 4, 184, 33));
}

} // namespace
