// The playback view and bar drawn in a real window and read back where their layout and the document put
// each part: the bar's progress fill up to its percentage and the track beyond, the speed label dark on
// the bar, the play or pause picture on its button (also after play again); the view's replay of a real
// document (the red stroke drawn from its first point on while its last is not yet there, then the whole
// stroke and the imported picture at the end). The pictures are kept in the build folder
// (EDITOR_WINDOW_PICTURES).
#include "playback_document.h"
#include "window_test.h"

#include "editor/host/editor_notifications.h"
#include "editor/panels/PlayBar.h"
#include "editor/panels/PlayView.h"
#include "platform/scene/CCControlButton.h"
#include "platform/scene/CCInteger.h"
#include "platform/scene/CCLabelTTF.h"
#include "platform/scene/CCNotificationCenter.h"
#include "platform/scene/CCProgressTimer.h"
#include "platform/scene/CCScene.h"
#include "platform/scene/CCSprite.h"
#include "support/bridge_recorder.h"
#include "support/scene_window.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace cocos2d;
using test_support::SceneClock;
using test_support::SceneWindow;

namespace {

using namespace playback_document;

constexpr int kWindowWidth = 800, kWindowHeight = 300;

// The shipped pictures' colours: the progress fill, the track, a key and its white symbol.
const QColor kFill(40, 140, 255);
const QColor kTrack(40, 40, 44);
const QColor kKey(70, 74, 82);
const QColor kSymbol(255, 255, 255);

class PlaybackWindowTest : public editor_window_test::SizedWindowTest<kWindowWidth, kWindowHeight> {
protected:
    // Whether a strongly red pixel lies within 3 points of (x, y).
    static bool RedNear(const QImage& image, float x, float y) {
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx) {
                const QColor c = SceneWindow::colourAt(image, CCPoint(x + dx, y + dy));
                if (c.red() > 150 && c.green() < 100 && c.blue() < 100) return true;
            }
        return false;
    }
    // The design point of a canvas point: the view shows the canvas's middle 800 x 300 pixels at 1:1,
    // canvas y downwards.
    static CCPoint Screen(int cx, int cy) {
        return CCPoint(cx + kWindowWidth / 2.0f + 0.5f, kWindowHeight / 2.0f - cy - 0.5f);
    }
};

TEST_F(PlaybackWindowTest, TheBarShowsItsProgressAndThePlayOrPausePicture) {
    PlayBar* bar = PlayBar::create();
    bar->setContentSize(CCSize(kWindowWidth, 50));
    bar->setPosition(CCPoint(0, 250));
    window.scene()->addChild(bar, 1);
    CCNotificationCenter::sharedNotificationCenter()->postNotification(kNotificationPlayProgressValue,
                                                                       CCInteger::create(50));
    const CCSprite* track = bar->getTrack();
    ASSERT_NE(track, nullptr);
    const float left = track->getPositionX() - track->boundingBox().size.width / 2;
    const float width = track->boundingBox().size.width;
    const float y = 250 + track->getPositionY() + 0.5f;
    const CCPoint play = bar->getPlayPauseButton()->getPosition();
    QImage image = Draw("play_bar.png");
    EXPECT_TRUE(Shows(image, left + width * 0.25f, y, kFill));
    EXPECT_TRUE(Shows(image, left + width * 0.45f, y, kFill));
    EXPECT_TRUE(Shows(image, left + width * 0.55f, y, kTrack));
    EXPECT_TRUE(Shows(image, left + width * 0.9f, y, kTrack));
    // The play picture's triangle covers the key's centre; the pause picture's bars leave it.
    EXPECT_TRUE(Shows(image, play.x, 250 + play.y, kSymbol));
    // The speed label in dark text on the light bar: dark pixels inside its box.
    const CCRect label = bar->getSpeedLabel()->boundingBox();
    int dark = 0;
    for (float px = label.getMinX() + 0.5f; px < label.getMaxX(); px += 1)
        for (float py = label.getMinY() + 0.5f; py < label.getMaxY(); py += 1)
            if (SceneWindow::colourAt(image, CCPoint(px, 250 + py)).lightness() < 100) ++dark;
    EXPECT_GT(dark, 10) << "the label \"X32\" shows dark";
    window.touches().tap(CCPoint(play.x, 250 + play.y));
    image = Draw("play_bar_paused.png");
    EXPECT_TRUE(Shows(image, play.x, 250 + play.y, kKey));
    EXPECT_TRUE(Shows(image, play.x - 3, 250 + play.y, kSymbol));
    // Play again while paused: the view plays, and the button shows "play" again.
    const CCPoint again = bar->getPlayAgainButton()->getPosition();
    window.touches().tap(CCPoint(again.x, 250 + again.y));
    image = Draw("play_bar_played_again.png");
    EXPECT_TRUE(Shows(image, play.x, 250 + play.y, kSymbol));
}

TEST_F(PlaybackWindowTest, TheViewDrawsTheReplayAsItGoes) {
    test_support::TempDir temp{"playback-window"};
    Export exported;
    ASSERT_NO_FATAL_FAILURE(Record(temp.File("source.dwdb"), &exported));
    test_support::BridgeRecorder bridge;
    bridge.temp = temp.Path();
    bridge.onCall = [](const test_support::BridgeCall& call) {
        if (call.function == "copyDocument") std::filesystem::copy_file(call.text, call.target);
    };
    PlayView* view = PlayView::create(temp.File("source.dwdb").c_str(), kView);
    window.scene()->addChild(view, 1);
    view->release();
    ASSERT_NE(view->session().GetHandle(), nullptr);

    // On until the red stroke's first points show; its last is not drawn yet.
    const CCPoint first = Screen(kStrokeFrom + 4, kRedY), last = Screen(kStrokeTo - 4, kRedY);
    QImage image;
    bool started = false;
    for (int i = 0; i < 200 && !started; ++i) {
        SceneClock::tick();
        image = window.draw();
        started = RedNear(image, first.x, first.y);
    }
    SceneWindow::save(image, EDITOR_WINDOW_PICTURES, "play_view_started.png");
    ASSERT_TRUE(started);
    EXPECT_FALSE(RedNear(image, last.x, last.y)) << "point by point";
    EXPECT_LT(view->session().GetProgress(), 1.0f);

    for (int i = 0; i < 400 && view->session().GetProgress() < 1.0f; ++i) SceneClock::tick();
    ASSERT_EQ(view->session().GetProgress(), 1.0f);
    SceneClock::tick(5);
    image = Draw("play_view_end.png");
    EXPECT_TRUE(RedNear(image, first.x, first.y));
    EXPECT_TRUE(RedNear(image, last.x, last.y));
    // The image layer's picture: blue over little red and green.
    const CCPoint picture = Screen(kImage.x + kImage.width / 2, kImage.y + kImage.height / 2);
    const QColor inside = SceneWindow::colourAt(image, picture);
    EXPECT_GT(inside.blue(), 150) << inside.name().toStdString();
    EXPECT_LT(inside.red(), 120) << inside.name().toStdString();
    // Away from the content: the paper.
    EXPECT_TRUE(Shows(image, 780, 20, QColor(255, 255, 255)));
    view->removeFromParent(); // the playback closes while the window's context is current
}

} // namespace
