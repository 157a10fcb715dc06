// The brush and eraser bars over the brush delegate's recorder and the brush configuration: a chosen
// brush reaches the delegate and gets its recorded values back (kept per brush within a run, the brushes'
// own values again after the configuration restarts), each slider step is written, the favourites are laid
// out, dragged and written back in their new order, damaged favourites files show what they can, and one
// read only in part (past the lists' bound) is never rewritten.
#include "editor/panels/BrushLists.h"
#include "editor/panels/BrushesBar.h"
#include "editor/panels/EraserBar.h"

#include "editor/host/editor_notifications.h"
#include "editor/kit/BrushConfig.h"
#include "editor_test_text.h"
#include "platform/scene/CCControlButton.h"
#include "platform/scene/CCControlSlider.h"
#include "platform/scene/CCLabelTTF.h"
#include "platform/scene/CCScale9Sprite.h"
#include "support/brush_delegate_recorder.h"
#include "support/panel_fixture.h"
#include "support/resource_override.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

using namespace cocos2d;
using namespace cocos2d::extension;
using test_support::SceneClock;

namespace {

using Names = std::vector<std::string>;

// Each bar is 600 by 50, and the constants below follow from that height. Changing it moves every
// slot, the item line and the separator positions that the tests check.
constexpr float kBarHeight = 50;
constexpr float kBarX = 0, kBarY = 100; // the bar's corner in the scene
// The item line in bar space: 50 / 2 + 1 = 26. In the scene that is kBarY + 26 = 126, which is
// where Tap and Slot press.
constexpr float kItemY = kBarHeight / 2 + 1;
// At 50 points the step is 40, so favourites 0, 1 and 2 centre at x 100, 140 and 180. With three
// favourites, the replace button follows at 60 + 4 × 40 = 220.
constexpr float kStep = kBarHeight - 10; // favourite slots, 60 + (i + 1) * step
// This also comes to 40 at this height, so the eraser buttons stand at x 100, 140 and 180. With
// three erasers, the eraser separator is at 220.
constexpr float kEraserStep = kBarHeight - 20 + 10;

using editor_test::ReadAll;

// The recorder's line of a value the delegate is given, committed or (`commit` false) a preview.
std::string Property(int id, float value, bool commit = true) {
    // 64 bytes holds the longest line these tests build. snprintf would cut a longer one rather
    // than overrun.
    char line[64];
    // %g prints the float, promoted to double, in its shortest form: Property(3, 3.25f) gives
    // "setBrushProperty 3 3.25", and with commit false "setBrushProperty 3 3.25 preview". The
    // tests pass raw ids 3 and 0 where the radius and opaque sliders move, so they rely on those
    // ids.
    std::snprintf(line, sizeof line, "setBrushProperty %d %g%s", id, value, commit ? "" : " preview");
    return line;
}

// Reads back what the shared configuration holds for a brush name. This is how the tests see the
// values a bar stored, apart from what it sent to the delegate.
BRUSH_PARAM Recorded(const std::string& name) {
    BRUSH_PARAM p;
    p.name = name;
    // The configuration is one shared object, so its records outlive a bar. They are dropped only
    // by purgeSharedBrushConfig.
    BrushConfig::sharedBrushConfig()->readBrushParam(name.c_str(), &p.radius, &p.opaque, &p.pressure,
                                                     &p.hardness);
    return p;
}

// Builds on PanelFixture, which supplies root, log, bridge and the Press, Drag, Release and Cancel
// touch helpers used throughout.
class BrushBarsTest : public test_support::PanelFixture {
protected:
    void SetUp() override {
        // The base set-up runs first, so bridge and root exist before the documents folder is
        // pointed at the temporary folder.
        PanelFixture::SetUp();
        // Points the bridge's documents at the temporary folder. The favourites file that
        // MakeBrushesBar writes there is then the one that favourites() and ReadAll look at.
        bridge.documents = documents.Path();
        resources.addPicture("property_bg.png", 10, 20, cv::Scalar(200, 200, 200, 255));
        resources.addPicture("property_separator.png", 2, 30, cv::Scalar(90, 90, 90, 255));
        resources.addPicture("tool_brush.png", 30, 30, cv::Scalar(0, 0, 0, 255));
        resources.addPicture("tool_eraser.png", 30, 30, cv::Scalar(0, 0, 0, 255));
        resources.addPicture("property_brush_replace.png", 30, 30, cv::Scalar(50, 50, 50, 255));
        resources.addPicture("property_sliderTrack.png", 90, 6, cv::Scalar(70, 70, 70, 255));
        resources.addPicture("property_sliderThumb.png", 12, 20, cv::Scalar(250, 250, 250, 255));
        // Each listed name gets a "<name>_prev.png" picture. Names outside this list, such as
        // "no_picture" and "Eraser_Small", have none, and the tests rely on that.
        for (const char* name :
             {"brush_1", "pen_1", "Pen_Fine", "Crayon", "Brush_Soft", "Pencil_HB", "Blur_Soft",
              "Brush_Airbrush", "Brush_Flat", "Chalk", "eraser_1", "Eraser_Soft"})
            resources.addPicture(std::string(name) + "_prev.png", 60, 60, cv::Scalar(255, 255, 0, 255));
        // The brushes' own values, as the canvas would record them on the first choice.
        recorder.own["brush_1"] = {"brush_1", 2.5f, 1.0f, 0.5f, 0.75f};
        // The recorder hands these back as a brush's values the first time it is chosen. A name
        // without an entry here, such as Pen_Fine, comes with no record at all.
        recorder.own["pen_1"] = {"pen_1", 0.5f, 2.0f, 1.0f, 0.25f};
        // The radius slider runs from -2 to 5 and hardness from 0 to 1. The eraser test therefore
        // expects 7 to come back as 5 and -1 as 0.
        recorder.own["eraser_1"] = {"eraser_1", 7.0f, 1.5f, 0.5f, -1.0f}; // outside two ranges
        recorder.own["Eraser_Soft"] = {"Eraser_Soft", 1.0f, 0.5f, 0.25f, 0.5f};
    }

    // The full path of the favourites file inside the temporary documents folder.
    std::string favourites() const { return documents.File("favouritebrushconfig.txt"); }
    // A brush bar over a favourites file of `content`, in the scene at (kBarX, kBarY), 600 points wide.
    BrushesBar* MakeBrushesBar(const std::string& content, bool withDelegate = true) {
        // Binary mode writes CRLF and NUL bytes exactly as given. The temporary stream closes at
        // the end of the statement, so the file is complete before create reads it.
        std::ofstream(favourites(), std::ios::binary) << content;
        // The bar reads the favourites file while it is created; the test at the top finds its
        // buttons right after this.
        BrushesBar* bar = BrushesBar::create();
        if (withDelegate) bar->setBrushDelegate(&recorder);
        // Setting the size is what lays the bar out, at 600 × 50, so the delegate must already be
        // set for a choice made later to reach it.
        bar->setContentSize(CCSize(600, kBarHeight));
        bar->setPosition(CCPoint(kBarX, kBarY));
        root->addChild(bar, 1);
        return bar;
    }
    EraserBar* MakeEraserBar(const std::string& list) {
        // The eraser list is a resource file, and it must exist before create, which reads it.
        resources.addFile("eraser.txt", list);
        EraserBar* bar = EraserBar::create();
        bar->setBrushDelegate(&recorder);
        bar->setContentSize(CCSize(600, kBarHeight));
        bar->setPosition(CCPoint(kBarX, kBarY));
        root->addChild(bar, 1);
        return bar;
    }
    // The scene point of a favourite slot's centre, a little right of it by `dx`.
    static CCPoint Slot(int i, float dx = 0) {
        // For example, Slot(1) is (140, 126) and Slot(2, 5) is (185, 126). The tests use the
        // 5-point offset for the first move after a press, so that a drag begins.
        return CCPoint(kBarX + 60 + (i + 1) * kStep + dx, kBarY + kItemY);
    }
    void Tap(const CCPoint& at) {
        // A tap is a press and a release of touch 1 at the same point, with nothing in between.
        Press(1, at.x, at.y);
        Release(1, at.x, at.y);
    }
    // Keeps only the log entries that begin with "set", the setBrush and setBrushProperty calls.
    // Any other entries the recorder writes are left out of comparisons.
    std::vector<std::string> Delegate() const {
        std::vector<std::string> calls;
        for (const std::string& entry : log)
            if (entry.rfind("set", 0) == 0) calls.push_back(entry);
        return calls;
    }
    // The log a first choice of `name` writes: setBrush, then the four values restored from its record.
    static std::vector<std::string> ChoiceOf(const std::string& name, const BRUSH_PARAM& values) {
        // A first choice reads as setBrush, then radius, opaque, pressure and hardness, all
        // committed. Tests compare whole vectors, so this order must match the bar's.
        return {"setBrush " + name, Property(kBrushPropertyRadius, values.radius),
                Property(kBrushPropertyOpaque, values.opaque),
                Property(kBrushPropertyPressure, values.pressure),
                Property(kBrushPropertyHardness, values.hardness)};
    }

    // These members are built after the PanelFixture base and torn down before it. The recorder
    // writes into the base's log for its whole life.
    test_support::TemporaryResources resources;
    test_support::TempDir documents{"brush_bars"};
    // The recorder appends each delegate call it receives to log.
    test_support::BrushDelegateRecorder recorder{&log};
};

// ---- the brush bar ----

TEST_F(BrushBarsTest, ThreeFavouritesThenTheReplaceButtonTheSeparatorAndTheFourSliders) {
    // Three names give three favourite buttons, at x 100, 140 and 180 in the bar.
    BrushesBar* bar = MakeBrushesBar("brush_1\npen_1\nPen_Fine\n");
    ASSERT_EQ(bar->getBrushButtons().size(), 3u);
    for (int i = 0; i < 3; ++i) {
        CCControlButton* button = bar->getBrushButtons()[i];
        EXPECT_EQ(button->getTag(), i);
        EXPECT_TRUE(button->getPosition().equals(CCPoint(60 + (i + 1) * kStep, kItemY))) << i;
        EXPECT_EQ(button->getPreferredSize().width, kBarHeight - 20);
        EXPECT_EQ(button->getTouchPriority(), -10);
        // A red channel of 166 marks the current favourite; every other button stays at 255.
        EXPECT_EQ(button->getColor().r, i == 0 ? 166 : 255) << "the first is current";
    }
    ASSERT_NE(bar->getReplaceButton(), nullptr);
    // The replace button takes the slot after the last favourite: 60 + 4 × 40 = 220.
    EXPECT_TRUE(bar->getReplaceButton()->getPosition().equals(CCPoint(60 + 4 * kStep, kItemY)));
    // At -12 the replace button and the sliders are asked for touches before the favourites at
    // -10, since lower priority values come first in the touch dispatcher.
    EXPECT_EQ(bar->getReplaceButton()->getTouchPriority(), -12);

    // Labels and sliders from 10 points right of the separator (60 + 5 steps), 10 points apart.
    float right = 60 + 5 * kStep;
    // The base separator at x 60 plus five steps is 260, so the first label starts at 270. Each
    // later row starts 10 points past the previous slider's right edge, carried in `right`.
    const struct {
        int id;
        float minimum, maximum;
    } rows[] = {{kBrushPropertyRadius, -2, 5},
                {kBrushPropertyOpaque, 0, 2},
                {kBrushPropertyPressure, 0, 1},
                {kBrushPropertyHardness, 0, 1}};
    for (const auto& row : rows) {
        CCLabelTTF* label = bar->sliders().label(row.id);
        CCControlSlider* slider = bar->sliders().slider(row.id);
        ASSERT_NE(label, nullptr) << row.id;
        ASSERT_NE(slider, nullptr) << row.id;
        EXPECT_NEAR(label->boundingBox().getMinX(), right + 10, 0.01) << row.id;
        EXPECT_NEAR(slider->boundingBox().getMinX(), label->boundingBox().getMaxX() + 10, 0.01) << row.id;
        EXPECT_NEAR(slider->getPosition().y, kItemY, 0.01);
        right = slider->boundingBox().getMaxX();
        EXPECT_EQ(slider->getTag(), row.id);
        EXPECT_EQ(slider->getMinimumValue(), row.minimum);
        EXPECT_EQ(slider->getMaximumValue(), row.maximum);
        // No brush has been chosen yet, so every slider still reads 0.
        EXPECT_EQ(slider->getValue(), 0.0f);
        EXPECT_EQ(slider->getTouchPriority(), -12);
    }
    EXPECT_TRUE(Delegate().empty()) << "making the bar tells the canvas nothing";

    test_support::NotificationRecorder posted({kNotificationActiveAddBrushPanel});
    // The replace button is both tapped and called directly. With only three favourites neither
    // way posts the selector notification or changes the current favourite.
    Tap(CCPoint(kBarX + 60 + 4 * kStep, kBarY + kItemY));
    bar->replaceBrush(bar->getReplaceButton(), CCControlEventTouchUpInside);
    EXPECT_EQ(posted.count(kNotificationActiveAddBrushPanel), 0u) << "no eighth favourite to replace";
    EXPECT_EQ(bar->getCurrentBrush(), 0);
    EXPECT_TRUE(Delegate().empty());
}

TEST_F(BrushBarsTest, AChosenBrushGetsItsValuesBackWithinARunAndItsOwnValuesAfterARestart) {
    BrushesBar* bar = MakeBrushesBar("brush_1\npen_1\nPen_Fine\n");
    // Chooses the current favourite, index 0. Its record is empty, so the recorder's own values
    // for brush_1 are sent and stored.
    bar->setCurrentBrush();
    EXPECT_EQ(Delegate(), ChoiceOf("brush_1", recorder.own["brush_1"]));
    // The label shows the restored radius of 2.5 in the four-character form the labels test
    // checks.
    EXPECT_EQ(bar->sliders().label(kBrushPropertyRadius)->getString(), std::string("Radius:2.5"));

    log.clear();
    // Setting a slider directly commits once to the delegate and writes the current brush's
    // record, radius first, then opaque, in the order they were moved.
    bar->sliders().slider(kBrushPropertyRadius)->setValue(3.25f);
    bar->sliders().slider(kBrushPropertyOpaque)->setValue(0.5f);
    EXPECT_EQ(Delegate(), (Names{Property(3, 3.25f), Property(0, 0.5f)}));
    EXPECT_EQ(Recorded("brush_1").radius, 3.25f);
    EXPECT_EQ(Recorded("brush_1").opaque, 0.5f);

    log.clear();
    // Slot(1) is (140, 126), the second favourite. That brush has no record yet, so it too gets
    // its own values.
    Tap(Slot(1)); // pen_1
    EXPECT_EQ(bar->getCurrentBrush(), 1);
    EXPECT_EQ(bar->getBrushButtons()[0]->getColor().r, 255);
    EXPECT_EQ(bar->getBrushButtons()[1]->getColor().r, 166);
    EXPECT_EQ(Delegate(), ChoiceOf("pen_1", recorder.own["pen_1"]));
    // Records are kept per brush name, so choosing pen_1 leaves brush_1's 3.25 in place.
    EXPECT_EQ(Recorded("brush_1").radius, 3.25f) << "the values of one brush leave the other's alone";

    log.clear();
    // brush_1 now has a record, so it returns with the two moved values and its own pressure and
    // hardness.
    Tap(Slot(0)); // brush_1 again: the values last given to it
    BRUSH_PARAM kept = recorder.own["brush_1"];
    kept.radius = 3.25f;
    kept.opaque = 0.5f;
    EXPECT_EQ(Delegate(), ChoiceOf("brush_1", kept));
    EXPECT_EQ(bar->sliders().slider(kBrushPropertyRadius)->getValue(), 3.25f);

    // A new start: the configuration is empty again and the brush comes with its own values.
    BrushConfig::purgeSharedBrushConfig();
    // The old bar leaves the scene. The next bar reads the same file, because ReadAll writes back
    // exactly what is on disk.
    bar->removeFromParent();
    log.clear();
    BrushesBar* next = MakeBrushesBar(ReadAll(favourites()));
    next->setCurrentBrush();
    EXPECT_EQ(Delegate(), ChoiceOf("brush_1", recorder.own["brush_1"]));
}

// A drag previews every step to the delegate and commits once, the value it stops at, when the touch ends
// on the slider (touch up inside) or off it (outside); a cancelled touch commits nothing.
TEST_F(BrushBarsTest, ADraggedSliderPreviewsEveryStepAndCommitsOnlyTheValueItStopsAt) {
    enum class End { Inside, Outside, Cancelled };
    for (End end : {End::Inside, End::Outside, End::Cancelled}) {
        // The case number names the iteration in failure messages: 0 inside, 1 outside, 2
        // cancelled.
        SCOPED_TRACE(static_cast<int>(end));
        BrushesBar* bar = MakeBrushesBar("brush_1\npen_1\n");
        bar->setPosition(CCPoint(-150, kBarY)); // the slider in the scene's 400 points
        bar->setCurrentBrush();
        log.clear();
        CCControlSlider* slider = bar->sliders().slider(kBrushPropertyRadius);
        const CCRect box = slider->boundingBox();
        // The press lands 20 points inside the slider's left edge, at its middle height, converted
        // to scene coordinates.
        const CCPoint left = bar->convertToWorldSpace(CCPoint(box.getMinX() + 20, box.getMidY()));
        ASSERT_LT(box.getMaxX() - 150, kWidth) << "the slider lies in the scene";

        Press(1, left.x, left.y);
        // The value at the press is the first preview, so the expected log starts with a preview
        // of it.
        std::vector<float> seen{slider->getValue()};
        for (float dx : {10.0f, 20.0f, 35.0f}) {
            Drag(1, left.x + dx, left.y);
            seen.push_back(slider->getValue());
            // Every step of the drag is stored in the brush's record at once, not only when the
            // touch ends.
            EXPECT_EQ(Recorded("brush_1").radius, slider->getValue()) << "each step is kept at once";
        }
        Names expected;
        for (float v : seen) expected.push_back(Property(kBrushPropertyRadius, v, false));
        if (end == End::Cancelled) {
            Cancel(1, left.x + 35, left.y);
        } else {
            // An outside release is moved the slider's height plus 40 points off it, which ends
            // the touch outside the slider. It still commits.
            Release(1, left.x + 35, left.y + (end == End::Inside ? 0 : box.size.height + 40));
            expected.push_back(Property(kBrushPropertyRadius, slider->getValue(), false)); // the release
            expected.push_back(Property(kBrushPropertyRadius, slider->getValue()));        // and its end
        }
        EXPECT_EQ(Delegate(), expected);
        EXPECT_GT(seen.back(), seen.front()) << "the thumb followed the touch";
        EXPECT_EQ(Recorded("brush_1").radius, slider->getValue());
        EXPECT_EQ(bar->sliders().label(kBrushPropertyRadius)->getString(),
                  BrushSliders::labelText(kBrushPropertyRadius, slider->getValue()));
        // Each iteration removes its bar with cleanup, so the next one starts with a fresh bar
        // over the same file.
        root->removeChild(bar, true);
    }
}

// Pen_Fine has no own values in the recorder, so choosing it leaves no record. The test checks
// that moving a slider does not create one.
TEST_F(BrushBarsTest, ASliderMovedWithoutARecordWritesTheLabelAndTheDelegateOnly) {
    BrushesBar* bar = MakeBrushesBar("Pen_Fine\n"); // the recorder has no own values for it
    bar->setCurrentBrush();
    EXPECT_EQ(Delegate(), Names{"setBrush Pen_Fine"}) << "no record: no values to restore";
    log.clear();
    // -2 is the radius slider's minimum. The label shows "Radius:-2" and the delegate gets one
    // commit of -2.
    bar->sliders().slider(kBrushPropertyRadius)->setValue(-2);
    EXPECT_EQ(bar->sliders().label(kBrushPropertyRadius)->getString(), std::string("Radius:-2"));
    EXPECT_EQ(Delegate(), Names{Property(3, -2)});
    EXPECT_FALSE(BrushConfig::sharedBrushConfig()->doesHaveRecord("Pen_Fine"));
}

TEST(BrushSliderLabels, FourCharactersOfTheDefaultStreamForm) {
    // The text after the colon is the value's default stream form cut to four characters, not
    // rounded. For example, 1.234567 gives "1.23", 4.56789 gives "4.56", 0.125 gives "0.12" and
    // -0.25 gives "-0.2".
    const struct {
        int id;
        float value;
        const char* text;
    } cases[] = {
        {kBrushPropertyOpaque, 0.5f, "Opaque:0.5"},      {kBrushPropertyRadius, 1.234567f, "Radius:1.23"},
        {kBrushPropertyRadius, -1.5f, "Radius:-1.5"},    {kBrushPropertyRadius, -2, "Radius:-2"},
        {kBrushPropertyRadius, 4.56789f, "Radius:4.56"}, {kBrushPropertyOpaque, 1.75f, "Opaque:1.75"},
        {kBrushPropertyHardness, 1, "Hardness:1"},       {kBrushPropertyPressure, 0.125f, "Pressure:0.12"},
        {kBrushPropertyPressure, 0, "Pressure:0"},       {kBrushPropertyRadius, -0.25f, "Radius:-0.2"},
    };
    for (const auto& c : cases) EXPECT_EQ(BrushSliders::labelText(c.id, c.value), c.text) << c.value;
}

// What the user's favourites file may hold: the bar shows what it can, and choosing, replacing, adding,
// refreshing and the sliders never index past it.
TEST_F(BrushBarsTest, DamagedFavouritesFilesShowWhatTheyCan) {
    // sizeof counts the literal's own final NUL, so the string below is built one byte shorter.
    // The NULs inside it stay in the content.
    static const char kWithNuls[] = "brush_1\npen\0_1\n\0\0\nPen_Fine";
    const struct {
        const char* what;
        std::string content;
        Names shown;
    } cases[] = {
        {"empty", "", {}},
        {"blank", " \n\t\r\n", {}},
        {"fewer names than slots", "brush_1 pen_1", {"brush_1", "pen_1"}},
        {"NUL bytes", std::string(kWithNuls, sizeof kWithNuls - 1), {"brush_1", "Pen_Fine"}},
        {"a 1 MB token", "brush_1\n" + std::string(1 << 20, 'x') + "\npen_1\n", {"brush_1", "pen_1"}},
        {"CRLF line ends", "brush_1\r\npen_1\r\nPen_Fine\r\n", {"brush_1", "pen_1", "Pen_Fine"}},
        {"more than eight",
         "brush_1 pen_1 Pen_Fine Crayon Brush_Soft Pencil_HB Blur_Soft Brush_Airbrush Chalk",
         {"brush_1", "pen_1", "Pen_Fine", "Crayon", "Brush_Soft", "Pencil_HB", "Blur_Soft",
          "Brush_Airbrush"}},
    };
    // Each case writes its own file and puts a fresh bar through choosing, restoring, tapping,
    // replacing, a slider move and a refresh. The configuration is purged at the end so that no
    // record carries into the next case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        BrushesBar* bar = MakeBrushesBar(c.content);
        ASSERT_EQ(bar->getBrushButtons().size(), c.shown.size());
        for (size_t i = 0; i < c.shown.size(); ++i) EXPECT_EQ(bar->getBrushNames()[i], c.shown[i]);
        // The replace button follows the last shown favourite. With none it stands at 60 + 40 =
        // 100.
        EXPECT_TRUE(bar->getReplaceButton()->getPosition().equals(
            CCPoint(60 + (c.shown.size() + 1) * kStep, kItemY)));
        bar->setCurrentBrush();
        bar->setSliderValueFromRecord();
        // Slot(0) is tapped even when no favourite is shown there.
        Tap(Slot(0));
        bar->replaceBrush(bar->getReplaceButton(), CCControlEventTouchUpInside);
        bar->sliders().slider(kBrushPropertyOpaque)->setValue(1.5f);
        // With no favourites there is no setBrush call, yet the opaque slider still commits its
        // 1.5 to the delegate.
        if (c.shown.empty()) {
            EXPECT_EQ(Delegate(), Names{Property(0, 1.5f)}) << "no brush to set, the slider still works";
            bar->addBrush("Chalk");
            EXPECT_TRUE(bar->getBrushNames().empty()) << "no current favourite to replace";
        } else {
            EXPECT_EQ(Delegate().front(), "setBrush " + c.shown[0]);
        }
        // A refresh reads the same file again and must show the same number of buttons as at
        // creation.
        bar->refreshBrushes();
        EXPECT_EQ(bar->getBrushButtons().size(), c.shown.size());
        bar->removeFromParent();
        BrushConfig::purgeSharedBrushConfig();
    }
}

// A favourites file with more names than the lists' bound is read only in part: the bar shows its first
// favourites and works, but neither an added brush nor a drop rewrites (and so cuts) the file.
TEST_F(BrushBarsTest, AFavouritesFileReadOnlyInPartIsNeverRewritten) {
    std::string longList = "brush_1\npen_1\nPen_Fine\n";
    // Three names plus kMaxListNames extras give a file longer than the lists' bound.
    for (size_t i = 0; i < brush_lists::kMaxListNames; i++) longList += "Extra_" + std::to_string(i) + "\n";
    BrushesBar* bar = MakeBrushesBar(longList);
    // Eight buttons are shown. The names stop at the bound, which is how the bar knows it read
    // only part of the file.
    ASSERT_EQ(bar->getBrushButtons().size(), 8u);
    EXPECT_EQ(bar->getBrushNames().size(), brush_lists::kMaxListNames);
    // The current favourite is index 0, so Chalk takes its place in the names.
    bar->addBrush("Chalk");
    EXPECT_EQ(bar->getBrushNames()[0], "Chalk") << "the bar still takes the brush";
    // The tap makes slot 1 current. Only a current favourite can be dragged, so the drag that
    // follows moves it to slot 2, and the waits outlast the 0.9 s delay before a write.
    Tap(Slot(1));
    Press(1, Slot(1).x, Slot(1).y);
    Drag(1, Slot(1, 5).x, Slot(1).y);
    Drag(1, Slot(2, 5).x, Slot(1).y);
    SceneClock::runFor(0.3f);
    Release(1, Slot(2, 5).x, Slot(1).y);
    SceneClock::runFor(1.5f);
    // The file on disk is the same text as written, even after the add and the drop.
    EXPECT_EQ(ReadAll(favourites()), longList);
}

TEST_F(BrushBarsTest, AMissingFileAndAMissingPictureLeaveAWorkingBar) {
    // No favourites file exists in the folder yet, and no delegate is set, so choosing a brush has
    // nothing to pick and nothing to tell.
    BrushesBar* bar = BrushesBar::create(); // no file in the documents folder
    bar->setContentSize(CCSize(600, kBarHeight));
    EXPECT_TRUE(bar->getBrushNames().empty());
    bar->setCurrentBrush();

    // no_picture has no preview picture. Its button is still made, takes a tap, and makes the
    // delegate set that brush, with no values to restore.
    BrushesBar* unpictured = MakeBrushesBar("brush_1\nno_picture\n");
    ASSERT_EQ(unpictured->getBrushButtons().size(), 2u);
    Tap(Slot(1));
    EXPECT_EQ(unpictured->getCurrentBrush(), 1);
    EXPECT_EQ(Delegate(), Names{"setBrush no_picture"});
}

// Seven favourites, one below the eight slots, so every name has a button.
TEST_F(BrushBarsTest, DraggingTheCurrentFavouriteReordersTheFileAfterTheDrop) {
    const std::string seven = "brush_1\npen_1\nPen_Fine\nCrayon\nBrush_Soft\nPencil_HB\nBlur_Soft\n";
    BrushesBar* bar = MakeBrushesBar(seven);
    const auto at = [bar](int button) { return bar->getBrushButtons()[button]->getPosition().x; };

    // A favourite that is not current does not move; a click makes it current.
    Press(1, Slot(1).x, Slot(1).y);
    // Pressing a favourite that is not current and moving makes no drag copy, and the file is not
    // rewritten even after 1.5 s.
    Drag(1, Slot(1, 5).x, Slot(1).y);
    Drag(1, Slot(3).x, Slot(1).y);
    EXPECT_EQ(bar->getDragSprite(), nullptr);
    Release(1, Slot(3).x, Slot(1).y);
    SceneClock::runFor(1.5f);
    EXPECT_EQ(ReadAll(favourites()), seven);
    Tap(Slot(1));
    ASSERT_EQ(bar->getCurrentBrush(), 1);

    // Dropped back on its own slot: nothing is written.
    Press(1, Slot(1).x, Slot(1).y);
    // The first move past the press on the current favourite starts the drag. It hides the button
    // and shows a half-transparent copy at 0.45 scale.
    Drag(1, Slot(1, 5).x, Slot(1).y);
    ASSERT_NE(bar->getDragSprite(), nullptr);
    EXPECT_FALSE(bar->getBrushButtons()[1]->isVisible());
    EXPECT_FLOAT_EQ(bar->getDragSprite()->getScale(), 0.45f);
    EXPECT_EQ(bar->getDragSprite()->getOpacity(), 128);
    Drag(1, Slot(2, 5).x, Slot(1).y);
    SceneClock::runFor(0.3f);
    // Hovering over slot 2 slides button 2 into slot 1 within 0.3 s, making way for the dragged
    // favourite.
    EXPECT_FLOAT_EQ(at(2), Slot(1).x) << "making way";
    Drag(1, Slot(1, 5).x, Slot(1).y);
    // Moving back over its own slot returns button 2 to slot 2. A drop there writes nothing and
    // removes the copy.
    SceneClock::runFor(0.3f);
    Release(1, Slot(1, 5).x, Slot(1).y);
    SceneClock::runFor(1.5f);
    EXPECT_EQ(ReadAll(favourites()), seven);
    EXPECT_EQ(bar->getDragSprite(), nullptr);
    EXPECT_FLOAT_EQ(at(2), Slot(2).x);

    // From slot 1 to slot 4: the neighbours make way, the file follows 0.9 s after the drop.
    Press(1, Slot(1).x, Slot(1).y);
    // Dragged from slot 1 to slot 4, buttons 2, 3 and 4 each move one slot left. Button 5 stays at
    // slot 5.
    Drag(1, Slot(1, 5).x, Slot(1).y);
    Drag(1, Slot(4, 5).x, Slot(1).y);
    SceneClock::runFor(0.3f);
    EXPECT_FLOAT_EQ(at(2), Slot(1).x);
    EXPECT_FLOAT_EQ(at(3), Slot(2).x);
    EXPECT_FLOAT_EQ(at(4), Slot(3).x);
    EXPECT_FLOAT_EQ(at(5), Slot(5).x);
    Release(1, Slot(4, 5).x, Slot(1).y);
    // The dropped button is placed at slot 4 at the drop and shown again.
    EXPECT_FLOAT_EQ(at(1), Slot(4).x) << "placed at once";
    EXPECT_TRUE(bar->getBrushButtons()[1]->isVisible());
    // After 0.7 s the file is unchanged. After 1.0 s it holds the new order, so the write comes
    // between the two; the comment above puts it at 0.9 s.
    SceneClock::runFor(0.7f);
    EXPECT_EQ(ReadAll(favourites()), seven) << "not before 0.9 s";
    SceneClock::runFor(0.3f);
    EXPECT_EQ(ReadAll(favourites()), "brush_1\nPen_Fine\nCrayon\nBrush_Soft\npen_1\nPencil_HB\nBlur_Soft\n");
    // The names and the current index stay as they were until a refresh. Index 1 is still current,
    // although its button now stands at slot 4.
    EXPECT_EQ(bar->getBrushNames()[1], "pen_1") << "the names keep their order until a refresh";
    EXPECT_EQ(bar->getCurrentBrush(), 1);

    bar->refreshBrushes();
    // After the refresh, pen_1 is fifth in the names, and button 4 stands at slot 4.
    EXPECT_EQ(bar->getBrushNames()[4], "pen_1");
    EXPECT_FLOAT_EQ(at(4), Slot(4).x);
}

// A touch right on a slot's centre takes that slot (not the first one), and a bar whose slot centres fall
// between whole points finds its buttons on them all the same.
TEST_F(BrushBarsTest, ADropRightOnASlotCentreTakesThatSlotAtAnyBarHeight) {
    // A height of 50.5 puts the item line at 50.5 / 2 + 1 = 26.25, off whole points. Slot
    // positions are therefore taken from the bar rather than from Slot.
    for (float height : {kBarHeight, kBarHeight + 0.5f}) {
        SCOPED_TRACE(height);
        BrushesBar* bar = MakeBrushesBar("brush_1\npen_1\nPen_Fine\nCrayon\nBrush_Soft\n");
        // Laying out again at the new height moves every slot, so the slot positions are read
        // after this.
        bar->setContentSize(CCSize(600, height));
        const auto slot = [bar](int i) { return bar->convertToWorldSpace(bar->getSlotPositions()[i]); };
        Press(1, slot(0).x, slot(0).y);
        Drag(1, slot(0).x + 5, slot(0).y);
        Drag(1, slot(3).x, slot(0).y);
        SceneClock::runFor(0.3f);
        // Dragging favourite 0 onto slot 3 moves buttons 1 to 3 one slot left each, into slots 0
        // to 2.
        for (int i = 1; i <= 3; ++i)
            EXPECT_FLOAT_EQ(bar->getBrushButtons()[i]->getPosition().x, bar->getSlotPositions()[i - 1].x)
                << i;
        Release(1, slot(3).x, slot(0).y);
        EXPECT_FLOAT_EQ(bar->getBrushButtons()[0]->getPosition().x, bar->getSlotPositions()[3].x);
        SceneClock::runFor(1.0f);
        // brush_1 is now fourth, and Brush_Soft, which was not passed over, keeps the last place.
        EXPECT_EQ(ReadAll(favourites()), "pen_1\nPen_Fine\nCrayon\nbrush_1\nBrush_Soft\n");
        bar->removeFromParent();
    }
}

// A drag cut short, by a cancelled touch or by a refresh of the favourites, leaves every favourite shown
// and no copy behind; the cancelled one stays where it was dropped.
TEST_F(BrushBarsTest, ADragCutShortLeavesNoHiddenFavouriteNorCopy) {
    // One pass cuts the drag with a cancelled touch, the other with a refresh of the favourites in
    // mid-drag.
    for (bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancelled" : "refreshed");
        BrushesBar* bar = MakeBrushesBar("brush_1\npen_1\nPen_Fine\nCrayon\n");
        Press(1, Slot(0).x, Slot(0).y);
        Drag(1, Slot(0, 5).x, Slot(0).y);
        Drag(1, Slot(2, 5).x, Slot(0).y);
        ASSERT_NE(bar->getDragSprite(), nullptr);
        if (cancel)
            Cancel(1, Slot(2, 5).x, Slot(0).y);
        else
            bar->refreshBrushes();
        // Moves and a release after the cut must not bring back a drag copy or move the favourite
        // again.
        Drag(1, Slot(3).x, Slot(0).y);
        Release(1, Slot(3).x, Slot(0).y);
        EXPECT_EQ(bar->getDragSprite(), nullptr);
        for (CCControlButton* button : bar->getBrushButtons()) EXPECT_TRUE(button->isVisible());
        SceneClock::runFor(1.0f);
        // After a cancel, brush_1 stays in slot 2, where it was when the touch was cancelled.
        // After a refresh the order is unchanged.
        EXPECT_EQ(ReadAll(favourites()),
                  cancel ? "pen_1\nPen_Fine\nbrush_1\nCrayon\n" : "brush_1\npen_1\nPen_Fine\nCrayon\n");
        bar->removeFromParent();
    }
}

// With all eight slots full, replace posts the selector notification. It also makes the eighth
// favourite current and tells the delegate to set it.
TEST_F(BrushBarsTest, TheEighthFavouriteIsReplacedThroughTheSelectorAndCurrentAfterARefresh) {
    const std::string eight = "brush_1 pen_1 Pen_Fine Crayon Brush_Soft Pencil_HB Blur_Soft Brush_Airbrush";
    BrushesBar* bar = MakeBrushesBar(eight);
    test_support::NotificationRecorder posted({kNotificationActiveAddBrushPanel});
    bar->replaceBrush(bar->getReplaceButton(), CCControlEventTouchUpInside);
    EXPECT_EQ(posted.count(kNotificationActiveAddBrushPanel), 1u);
    EXPECT_EQ(bar->getCurrentBrush(), 7);
    EXPECT_EQ(Delegate(), Names{"setBrush Brush_Airbrush"});

    // The selector's done: the file has changed; the bar makes its eighth current, on the slots it has.
    std::ofstream(favourites())
        << "pen_1 brush_1 Pen_Fine Crayon Brush_Soft Pencil_HB Blur_Soft Chalk Brush_Flat\n";
    // The tap makes slot 2 current just before the refresh. The refresh then makes the eighth
    // current again, because the file it reads changed.
    Tap(Slot(2));
    log.clear();
    bar->refreshBrushes();
    // The new file holds nine names, but only the eight slots get buttons, so the ninth,
    // Brush_Flat, has none. Chalk is the eighth.
    ASSERT_EQ(bar->getBrushButtons().size(), 8u);
    EXPECT_EQ(bar->getCurrentBrush(), 7);
    EXPECT_EQ(bar->getBrushButtons()[7]->getColor().r, 166);
    EXPECT_EQ(bar->getBrushButtons()[2]->getColor().r, 255);
    EXPECT_EQ(Delegate(), Names{"setBrush Chalk"});
}

TEST_F(BrushBarsTest, ARefreshMakesButtonsOnlyForTheSlotsLaidOut) {
    BrushesBar* bar = MakeBrushesBar("brush_1 pen_1 Pen_Fine");
    // The rewritten file holds eight names, but the bar was laid out with three slots. The refresh
    // fills only those three, and index 0 becomes current.
    std::ofstream(favourites())
        << "Crayon Brush_Soft Pencil_HB Blur_Soft Brush_Airbrush Chalk brush_1 pen_1\n";
    bar->refreshBrushes();
    ASSERT_EQ(bar->getBrushButtons().size(), 3u);
    EXPECT_EQ(bar->getCurrentBrush(), 0) << "fewer than eight buttons: the first is current";
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(bar->getBrushButtons()[i]->getPosition().x, Slot(i).x);
}

TEST_F(BrushBarsTest, AnAddedBrushTakesTheCurrentFavouritesPlaceAndTheFile) {
    BrushesBar* bar = MakeBrushesBar("brush_1\npen_1\nPen_Fine\n");
    // Makes pen_1, index 1, the current favourite, whose place an added brush takes.
    Tap(Slot(1));
    log.clear();
    // A brush that is already a favourite is not added. The delegate hears nothing and the file is
    // unchanged.
    bar->addBrush("Pen_Fine"); // a favourite already
    EXPECT_TRUE(Delegate().empty());
    bar->addBrush("brush_1");
    EXPECT_EQ(ReadAll(favourites()), "brush_1\npen_1\nPen_Fine\n");

    // Crayon replaces pen_1 at index 1, and the file holds the new list at once.
    bar->addBrush("Crayon");
    EXPECT_EQ(ReadAll(favourites()), "brush_1\nCrayon\nPen_Fine\n");
    CCControlButton* button = bar->getBrushButtons()[1];
    EXPECT_EQ(button->getTag(), 1);
    EXPECT_FLOAT_EQ(button->getPosition().x, Slot(1).x);
    EXPECT_EQ(button->getColor().r, 166);
    EXPECT_EQ(button->getTouchPriority(), -10);
    // Counting every control button except the replace button checks that the replaced button left
    // the bar rather than staying behind the new one.
    int favourites = 0; // the old button left the bar
    for (CCNode* child : bar->getChildren())
        if (dynamic_cast<CCControlButton*>(child) && child != bar->getReplaceButton()) favourites++;
    EXPECT_EQ(favourites, 3);
    EXPECT_EQ(Delegate(), Names{"setBrush Crayon"});
    // The new button is current and answers a tap on its slot.
    Tap(Slot(1));
    EXPECT_EQ(Delegate().back(), "setBrush Crayon");
}

// ---- the eraser bar ----

TEST_F(BrushBarsTest, TheEraserButtonsStandOneStepApartAndASecondLayoutKeepsOneOfEach) {
    // Eraser_Small has no preview picture, yet it still gets a button.
    EraserBar* bar = MakeEraserBar("eraser_1\nEraser_Soft\nEraser_Small\n");
    ASSERT_EQ(bar->getEraserButtons().size(), 3u);
    for (int i = 0; i < 3; ++i) {
        CCControlButton* button = bar->getEraserButtons()[i];
        EXPECT_TRUE(button->getPosition().equals(CCPoint(60 + (i + 1) * kEraserStep, kItemY))) << i;
        EXPECT_EQ(button->getTag(), i);
        EXPECT_EQ(button->getColor().r, i == 0 ? 166 : 255);
    }
    // The eraser separator follows the third button: 60 + 4 × 40 = 220, so the first label starts
    // at 230.
    const float separator = 60 + 4 * kEraserStep;
    EXPECT_NEAR(bar->sliders().label(kBrushPropertyRadius)->boundingBox().getMinX(), separator + 10, 0.01);
    // The eraser bar's sliders sit at -10, not at the brush bar's -12.
    EXPECT_EQ(bar->sliders().slider(kBrushPropertyRadius)->getTouchPriority(), -10);

    // Laying out a second time must leave one button per eraser among the bar's children.
    bar->setContentSize(CCSize(600, kBarHeight));
    int buttons = 0;
    for (CCNode* child : bar->getChildren()) buttons += dynamic_cast<CCControlButton*>(child) ? 1 : 0;
    EXPECT_EQ(buttons, 3);
    EXPECT_EQ(bar->getEraserButtons().size(), 3u);
}

TEST_F(BrushBarsTest, TheErasersValuesAreTheirOwnHeldInRangeThenTheUsers) {
    EraserBar* bar = MakeEraserBar("eraser_1\nEraser_Soft\n");
    // The first eraser is chosen with its own values. The radius of 7 comes back as 5 and the
    // hardness of -1 as 0, and those held values are what its record keeps.
    bar->setCurrentEraser();
    // Own values 7 and -1 come back held within the sliders' ranges, and are stored so.
    EXPECT_EQ(Delegate(), ChoiceOf("eraser_1", {"eraser_1", 5.0f, 1.5f, 0.5f, 0.0f}));
    EXPECT_EQ(Recorded("eraser_1").radius, 5.0f);
    EXPECT_EQ(Recorded("eraser_1").hardness, 0.0f);

    log.clear();
    // The slider move writes the label and the record of the current eraser, eraser_1.
    bar->sliders().slider(kBrushPropertyOpaque)->setValue(1.75f);
    EXPECT_EQ(bar->sliders().label(kBrushPropertyOpaque)->getString(), std::string("Opaque:1.75"));
    EXPECT_EQ(Recorded("eraser_1").opaque, 1.75f);

    log.clear();
    // Tapping the eraser that is already current at (100, 126) sends nothing to the delegate.
    Tap(CCPoint(kBarX + 60 + kEraserStep, kBarY + kItemY)); // the current one again: nothing
    EXPECT_TRUE(Delegate().empty());
    // Tapping (140, 126) chooses Eraser_Soft, which has no record, so its own values come.
    Tap(CCPoint(kBarX + 60 + 2 * kEraserStep, kBarY + kItemY));
    EXPECT_EQ(bar->getCurrentEraser(), 1);
    EXPECT_EQ(bar->getEraserButtons()[0]->getColor().r, 255);
    EXPECT_EQ(Delegate(), ChoiceOf("Eraser_Soft", recorder.own["Eraser_Soft"]));
    log.clear();
    Tap(CCPoint(kBarX + 60 + kEraserStep, kBarY + kItemY));
    // On its return, eraser_1 brings the held 5 and 0 together with the moved opaque of 1.75.
    BRUSH_PARAM kept{"eraser_1", 5.0f, 1.75f, 0.5f, 0.0f};
    EXPECT_EQ(Delegate(), ChoiceOf("eraser_1", kept)) << "the values last given in this run";
}

TEST_F(BrushBarsTest, AnEmptyOrMissingEraserListGivesABarWithoutErasers) {
    // The cases are an empty list, a list of blanks, and no list file at all.
    for (const char* list : std::initializer_list<const char*>{"", "\n \r\n", nullptr}) {
        EraserBar* bar = list ? MakeEraserBar(list) : nullptr;
        if (!list) {
            // The earlier cases wrote eraser.txt, so it is removed for the missing-file case
            // before the bar is created.
            std::remove((resources.folder() + "/eraser.txt").c_str());
            // This bar is never added to the scene, so it has no parent to leave at the end.
            bar = EraserBar::create();
            bar->setContentSize(CCSize(600, kBarHeight));
        }
        EXPECT_TRUE(bar->getEraserButtons().empty());
        // With no eraser buttons the labels start 10 points past x 60, the base separator's
        // position.
        EXPECT_NEAR(bar->sliders().label(kBrushPropertyRadius)->boundingBox().getMinX(), 70, 0.01);
        log.clear();
        bar->setBrushDelegate(&recorder);
        bar->setCurrentEraser();
        bar->setSliderValueFromRecord();
        // With no erasers, choosing and restoring reach the delegate not at all.
        EXPECT_TRUE(Delegate().empty());
        if (bar->getParent()) bar->removeFromParent();
    }
}

} // namespace
