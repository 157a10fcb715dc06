// The playback bar through the touch injector: the notifications its buttons post and the speed label
// they leave, the progress it is told, the play or pause picture, the message box before "edit", and its
// layout against the measured pictures and label (a wide bar, and one too narrow for 30-point gaps).
#include "editor/host/editor_notifications.h"
#include "editor/panels/PlayBar.h"
#include "platform/scene/CCControlButton.h"
#include "platform/scene/CCInteger.h"
#include "platform/scene/CCLabelTTF.h"
#include "platform/scene/CCMessageBox.h"
#include "platform/scene/CCNotificationCenter.h"
#include "platform/scene/CCProgressTimer.h"
#include "platform/scene/CCScale9Sprite.h"
#include "platform/scene/CCScene.h"
#include "platform/scene/CCSprite.h"
#include "support/resource_override.h"
#include "support/scene_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace cocos2d;
using namespace cocos2d::extension;

namespace {

// The bar sits across the top of the 800 x 300 harness, 50 high, so every item it lays out should
// be centred at y = 25 of the bar.
constexpr float kPlayBarX = 0, kPlayBarY = 250, kPlayBarHeight = 50;
// Button pictures 24 x 30 ("pause" a little wider, to tell it apart), a track 150 wide.
constexpr float kButtonWidth = 24, kButtonHeight = 30, kTrackWidth = 150;
// The bar's light grey.
constexpr int kBarGrey = 200;

// The message box hook takes a plain function, which cannot capture the fixture, so this points at
// the running test's list; it is null outside a test, and then RecordBox drops the box.
std::vector<std::string>* g_boxes = nullptr;
void RecordBox(const char* message, const char* title) {
    // A box titled T with message M is stored as "T|M", so a test can compare both parts in one
    // string.
    if (g_boxes) g_boxes->push_back(std::string(title) + "|" + message);
}

class PlayBarTest : public ::testing::Test {
protected:
    PlayBarTest() {
        // All six buttons share one 24 x 30 picture, so the layout test can use one button width
        // bw for each of them.
        for (const char* name :
             {"property_play_speeddown.png", "property_play_again.png", "property_play_play.png",
              "property_play_speedup.png", "property_play_edit.png", "property_play_exit.png"})
            resources.addPicture(name, kButtonWidth, kButtonHeight, cv::Scalar(80, 80, 80, 255));
        // The pause picture is 2 wider than the others; the tests tell play from pause by the
        // normal state's original width, 24 against 26.
        resources.addPicture("property_play_pause.png", kButtonWidth + 2, kButtonHeight,
                             cv::Scalar(0, 0, 0, 255));
        // The track and the progress picture are both 150 wide, so the layout's stretch shows as
        // scaleX = track / 150 on each.
        resources.addPicture("property_play_track.png", kTrackWidth, 6, cv::Scalar(40, 40, 40, 255));
        resources.addPicture("property_play_process.png", kTrackWidth, 6, cv::Scalar(0, 0, 255, 255));
        resources.addPicture("tool_play.png", 16, 16, cv::Scalar(255, 255, 255, 255));
        // The grey 200 here must match kBarGrey, which the contrast test measures the label
        // against.
        resources.addPicture("property_bg.png", 10, 20, cv::Scalar(kBarGrey, kBarGrey, kBarGrey, 255));
        resources.addPicture("property_separator.png", 2, 30, cv::Scalar(90, 90, 90, 255));
        g_boxes = &boxes;
        // The handler in place before the test is kept so the destructor can put it back.
        previousBox = CCSetMessageBoxHandler(RecordBox);
        // Records how many boxes existed when "edit" was posted; a count of 1 proves the box came
        // first.
        recorder.onPosted = [this](const test_support::NotificationRecorder::Entry& entry) {
            // The box is shown before the notification.
            if (entry.name == kNotificationPlayEdit) boxesBeforeEdit = boxes.size();
        };
    }
    ~PlayBarTest() override {
        // The handler is restored before g_boxes is cleared, so RecordBox is no longer installed
        // once the pointer goes null.
        CCSetMessageBoxHandler(previousBox);
        g_boxes = nullptr;
    }
    PlayBar* MakeBar(float width) {
        PlayBar* bar = PlayBar::create();
        bar->setContentSize(CCSize(width, kPlayBarHeight));
        bar->setPosition(CCPoint(kPlayBarX, kPlayBarY));
        // The bar is added at z 1 of the scene; its width alone decides the gaps and the track
        // length.
        harness.scene()->addChild(bar, 1);
        return bar;
    }
    void Tap(CCNode* node) {
        ASSERT_NE(node, nullptr);
        // The node's position is in its parent's space, so it is converted to world space for the
        // injector; a failed ASSERT here ends only this helper, not the test.
        harness.touches().tap(node->getParent()->convertToWorldSpace(node->getPosition()));
    }
    // The label "X32" at 14 points, as the layout measures it.
    static float LabelWidth() { return CCLabelTTF::create("X32", "Arial", 14)->getContentSize().width; }

    test_support::TemporaryResources resources;
    test_support::SceneHarness harness{800, 300};
    // Only these five names are recorded, so posted progress values never appear in the expected
    // lists.
    test_support::NotificationRecorder recorder{{kNotificationPlaySpeedValue, kNotificationPlayAgain,
                                                 kNotificationPlayOrPause, kNotificationPlayEdit,
                                                 kNotificationPlayExit}};
    std::vector<std::string> boxes;
    size_t boxesBeforeEdit = 0;
    MessageBoxHandler previousBox = nullptr;
};

// From 32, each speed-down halves: 16, 8, 4, 2, 1, and the sixth press stays at 1 but still posts
// it.
TEST_F(PlayBarTest, TheSpeedButtonsWalkTheLadderAndPostEveryPress) {
    PlayBar* bar = MakeBar(800);
    EXPECT_STREQ(bar->getSpeedLabel()->getString(), "X32");
    for (int i = 0; i < 6; ++i) Tap(bar->getSpeedDownButton());
    EXPECT_EQ(recorder.texts(),
              (std::vector<std::string>{"notificationPlaySpeedValue 16", "notificationPlaySpeedValue 8",
                                        "notificationPlaySpeedValue 4", "notificationPlaySpeedValue 2",
                                        "notificationPlaySpeedValue 1", "notificationPlaySpeedValue 1"}));
    EXPECT_STREQ(bar->getSpeedLabel()->getString(), "X1");
    recorder.clear();
    // From 1, seven speed-ups give 2, 4, 8, 16, 32, 32, 32, so entries 4 and 6 both read 32.
    for (int i = 0; i < 7; ++i) Tap(bar->getSpeedUpButton());
    ASSERT_EQ(recorder.texts().size(), 7u);
    EXPECT_EQ(recorder.texts()[4], "notificationPlaySpeedValue 32");
    EXPECT_EQ(recorder.texts()[6], "notificationPlaySpeedValue 32") << "posted at the bound too";
    EXPECT_STREQ(bar->getSpeedLabel()->getString(), "X32");
}

TEST_F(PlayBarTest, PlayAgainPauseEditAndExitPostTheirNotifications) {
    PlayBar* bar = MakeBar(800);
    CCProgressTimer* progress = bar->getProgressTimer();
    ASSERT_NE(progress, nullptr);
    // The bar follows progress posted through the notification centre, not a direct call.
    CCNotificationCenter::sharedNotificationCenter()->postNotification(kNotificationPlayProgressValue,
                                                                       CCInteger::create(50));
    EXPECT_FLOAT_EQ(progress->getPercentage(), 50);
    Tap(bar->getPlayAgainButton());
    // Play again zeroes the timer itself, without waiting for a new progress value.
    EXPECT_FLOAT_EQ(progress->getPercentage(), 0) << "at once, before the view restarts";

    // Play or pause: the other picture on the normal state, the state flipped; reset keeps both.
    EXPECT_TRUE(bar->isPlaying());
    // Reads the picture currently set on the normal state: 24 wide means play, 26 means pause.
    auto pictureWidth = [bar] {
        return bar->getPlayPauseButton()
            ->getBackgroundSpriteForState(CCControlStateNormal)
            ->getOriginalSize()
            .width;
    };
    EXPECT_FLOAT_EQ(pictureWidth(), kButtonWidth);
    Tap(bar->getPlayPauseButton());
    EXPECT_FALSE(bar->isPlaying());
    EXPECT_FLOAT_EQ(pictureWidth(), kButtonWidth + 2) << "the pause picture";
    // Speed-down posts 16 and progress 70 is posted, so the reset below has something to undo on
    // both.
    Tap(bar->getSpeedDownButton());
    CCNotificationCenter::sharedNotificationCenter()->postNotification(kNotificationPlayProgressValue,
                                                                       CCInteger::create(70));
    // The reset posts nothing; the expected list below has no entry between "16" and the second
    // play or pause.
    bar->reset();
    EXPECT_EQ(bar->getSpeed(), 32);
    EXPECT_STREQ(bar->getSpeedLabel()->getString(), "X32");
    EXPECT_FLOAT_EQ(progress->getPercentage(), 0);
    Tap(bar->getPlayPauseButton());
    // The reset left the bar playing, so this tap pauses and shows the pause picture again.
    EXPECT_FLOAT_EQ(pictureWidth(), kButtonWidth + 2);

    Tap(bar->getEditButton());
    EXPECT_EQ(boxes, std::vector<std::string>{"Edit the playing Layer!|"});
    // One box had already been recorded when "edit" was posted.
    EXPECT_EQ(boxesBeforeEdit, 1u);
    Tap(bar->getExitButton());
    EXPECT_EQ(recorder.texts(),
              (std::vector<std::string>{"notificationPlayAgain", "notificationPlayOrPause",
                                        "notificationPlaySpeedValue 16", "notificationPlayOrPause",
                                        "notificationPlayEdit", "notificationPlayExit"}));
}

// The view plays again unpaused after "play again", and a new playback (reset) starts unpaused: after a
// pause, either leaves the button showing "playing", so that the next press pauses the view and shows it.
TEST_F(PlayBarTest, PlayAgainAndResetAfterAPauseShowPlaying) {
    // Both ways of leaving a pause are run on a fresh bar each time; the recorder is cleared so
    // only the checked press is compared.
    for (const bool playAgain : {true, false}) {
        SCOPED_TRACE(playAgain ? "play again" : "reset");
        PlayBar* bar = MakeBar(800);
        auto pictureWidth = [bar] {
            return bar->getPlayPauseButton()
                ->getBackgroundSpriteForState(CCControlStateNormal)
                ->getOriginalSize()
                .width;
        };
        Tap(bar->getPlayPauseButton());
        ASSERT_FALSE(bar->isPlaying());
        if (playAgain)
            Tap(bar->getPlayAgainButton());
        else
            bar->reset();
        EXPECT_TRUE(bar->isPlaying());
        EXPECT_FLOAT_EQ(pictureWidth(), kButtonWidth) << "the play picture";
        recorder.clear();
        Tap(bar->getPlayPauseButton());
        EXPECT_FALSE(bar->isPlaying()) << "the next press pauses";
        EXPECT_FLOAT_EQ(pictureWidth(), kButtonWidth + 2) << "and shows the pause picture";
        EXPECT_EQ(recorder.texts(), std::vector<std::string>{"notificationPlayOrPause"});
        // Removing the bar keeps the next pass's taps from landing on this one.
        bar->removeFromParent();
    }
}

// The speed label reads on the bar: a contrast of at least 4.5 : 1 against the bar's light grey.
TEST_F(PlayBarTest, TheSpeedLabelIsDarkOnTheLightBar) {
    PlayBar* bar = MakeBar(800);
    // The relative luminance of the well-known contrast standard; e.g. grey 200 gives s = 0.784,
    // linear about 0.578.
    const auto luminance = [](const ccColor3B& c) {
        const auto linear = [](int v) {
            const double s = v / 255.0;
            return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
    };
    const double label = luminance(bar->getSpeedLabel()->getColor());
    const double barGrey = luminance(ccc3(kBarGrey, kBarGrey, kBarGrey));
    // With the bar at about 0.578, the ratio reaches 4.5 only for a label luminance of about 0.09
    // or less.
    EXPECT_GE((std::max(label, barGrey) + 0.05) / (std::min(label, barGrey) + 0.05), 4.5);
}

// Positions from the layout's own measures: bw x bh, tw, lw and X0 = 60.
TEST_F(PlayBarTest, TheLayoutFollowsTheMeasuredPicturesAndLabel) {
    const float lw = LabelWidth();
    // A width above 10 rules out a label that measured nothing, which would make every position
    // below meaningless.
    ASSERT_GT(lw, 10);
    const float x0 = 60, bw = kButtonWidth, y = kPlayBarHeight / 2;
    for (const float width : {800.0f, 300.0f, 100.0f}) {
        SCOPED_TRACE(width);
        PlayBar* bar = MakeBar(width);
        // Five gaps share what is left; e.g. at 800, g = (446 - lw) / 5. When that drops below 30,
        // the gaps are fixed at 30 and the track takes what remains, 150 being five such gaps; at
        // 300 and 100 that is negative, so the track is 0.
        float g = (width - x0 - 6 * bw - kTrackWidth - lw) / 5;
        float track = kTrackWidth;
        if (g < 30) {
            g = 30;
            track = std::max(0.0f, width - x0 - 6 * bw - lw - 150);
        }
        // Only the 800 bar has room for gaps wider than 30.
        EXPECT_EQ(width == 800, g > 30);
        // The four left buttons touch, one bw apart; speedUp's centre plus bw / 2 is its right
        // edge, hence 3.5 bw before the gap and the label's half width.
        const float speedDown = x0 + g + bw / 2;
        const float label = speedDown + 3.5f * bw + g + lw / 2;
        const float trackX = label + lw / 2 + g + track / 2;
        const float edit = trackX + track / 2 + g + bw / 2;
        const struct {
            CCNode* node;
            float x;
        } places[] = {
            {bar->getSpeedDownButton(), speedDown},
            {bar->getPlayAgainButton(), speedDown + bw},
            {bar->getPlayPauseButton(), speedDown + 2 * bw},
            {bar->getSpeedUpButton(), speedDown + 3 * bw},
            {bar->getSpeedLabel(), label},
            {bar->getTrack(), trackX},
            {bar->getProgressTimer(), trackX},
            {bar->getEditButton(), edit},
            {bar->getExitButton(), edit + bw},
        };
        for (const auto& place : places) {
            ASSERT_NE(place.node, nullptr);
            EXPECT_FLOAT_EQ(place.node->getPositionX(), place.x);
            EXPECT_FLOAT_EQ(place.node->getPositionY(), y);
        }
        // At 800 the scale is 1; at the narrow widths it is 0.
        EXPECT_FLOAT_EQ(bar->getTrack()->getScaleX(), track / kTrackWidth);
        EXPECT_FLOAT_EQ(bar->getProgressTimer()->getScaleX(), track / kTrackWidth);
        EXPECT_TRUE(bar->getToolIcon()->getPosition().equals(CCPoint(30, kPlayBarHeight / 2 + 1)));
        EXPECT_FLOAT_EQ(bar->getSpeedLabel()->getFontSize(), 15);
        auto* button = bar->getEditButton();
        EXPECT_TRUE(button->getPreferredSize().equals(CCSize(bw, kButtonHeight)));
        // The buttons take touches at priority -10 and draw at z 1, above the track at z 0.
        EXPECT_EQ(button->getTouchPriority(), -10);
        EXPECT_EQ(button->getZOrder(), 1);
        EXPECT_EQ(bar->getTrack()->getZOrder(), 0);
        // Laid out again, the bar keeps its children.
        const unsigned children = bar->getChildrenCount();
        // Laying out again must move the existing children, not add a second set.
        bar->initUI(width, kPlayBarHeight);
        EXPECT_EQ(bar->getChildrenCount(), children);
        bar->removeFromParent();
    }
}

} // namespace
