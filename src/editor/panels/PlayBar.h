// The playback bar: the property bar shown while a document's history is played back. Speed down, play
// again, play or pause, speed up, the speed label ("X32"), a progress bar on its track, edit and exit. It
// talks to the playback view and the root layer only through notifications and shows the progress it is
// told ("notificationPlayProgressValue", a CCInteger percentage, observed while the bar lives).
//
// - Speed: 1, 2, 4, 8, 16 or 32 (the start); down halves it above 1, up doubles it below 32; both then
//   show "X<speed>" and post "notificationPlaySpeedValue" with the speed (a CCInteger), also at a bound.
// - Play again sets the progress to 0, shows "playing" on the play or pause button (the view plays again
//   unpaused) and posts "notificationPlayAgain". Play or pause shows the other picture on the button
//   ("property_play_pause.png" after a press while playing, "property_play_play.png" after one while
//   paused) and posts "notificationPlayOrPause". Edit shows a message box titled "Edit the
//   playing Layer!" and then posts "notificationPlayEdit"; exit posts "notificationPlayExit".
// - Layout (W x H): X0 the first separator; bw x bh the size of "property_play_again.png", tw the width of
//   "property_play_track.png", lw the width of "X32" in "Arial" 14. Five gaps g = (W - X0 - 6 bw - tw -
//   lw) / 5; below 30 the gaps are 30 and the track is scaled to W - X0 - 6 bw - lw - 150 (never below
//   0). From X0 + g: speed down, play again, play or pause, speed up (bw apart), a gap, the label ("Arial"
//   15, black), a gap, the track with the progress bar over it (filling from the left), a gap, edit and exit.
//   Buttons at priority -10, z 1, bw x bh; the tool icon "tool_play.png" at (X0 / 2, H / 2 + 1); all else
//   centred on H / 2. Children are made by the first layout and placed by every one.
//
// Ownership: create() is autoreleased. Thread: main only.
#pragma once

#include "editor/kit/CIBar.h"
#include "platform/scene/CCControl.h"

namespace cocos2d {
class CCLabelTTF;
class CCProgressTimer;
class CCSprite;
namespace extension {
class CCControlButton;
}
} // namespace cocos2d

class PlayBar : public CIBar {
public:
    static PlayBar* create();
    ~PlayBar() override;
    PlayBar(const PlayBar&) = delete;
    PlayBar& operator=(const PlayBar&) = delete;

    // The bar's own layout, then initUI.
    void setContentSize(const cocos2d::CCSize& size) override;
    void initUI(float width, float height);

    // Observer of "notificationPlayProgressValue": the percentage of a CCInteger.
    void setProgress(cocos2d::CCObject* percent);
    void onSpeedDown(cocos2d::CCObject* sender, cocos2d::extension::CCControlEvent event);
    void onSpeedUp(cocos2d::CCObject* sender, cocos2d::extension::CCControlEvent event);
    void onPlayAgain(cocos2d::CCObject* sender, cocos2d::extension::CCControlEvent event);
    void onPlayOrPause(cocos2d::CCObject* sender, cocos2d::extension::CCControlEvent event);
    void onEdit(cocos2d::CCObject* sender, cocos2d::extension::CCControlEvent event);
    void onExit(cocos2d::CCObject* sender, cocos2d::extension::CCControlEvent event);
    // Back to the start of a playback: speed 32, "X32", progress 0, the button showing "playing".
    virtual void reset();

    // What tests read.
    int getSpeed() const { return m_nSpeed; }
    bool isPlaying() const { return m_bPlaying; }
    cocos2d::CCLabelTTF* getSpeedLabel() const { return m_pSpeedLabel; }
    cocos2d::CCProgressTimer* getProgressTimer() const { return m_pProgressTimer; }
    cocos2d::CCSprite* getTrack() const { return m_pTrack; }
    cocos2d::CCSprite* getToolIcon() const { return m_pToolIcon; }
    cocos2d::extension::CCControlButton* getSpeedDownButton() const { return m_pSpeedDownButton; }
    cocos2d::extension::CCControlButton* getPlayAgainButton() const { return m_pPlayAgainButton; }
    cocos2d::extension::CCControlButton* getPlayPauseButton() const { return m_pPlayPauseButton; }
    cocos2d::extension::CCControlButton* getSpeedUpButton() const { return m_pSpeedUpButton; }
    cocos2d::extension::CCControlButton* getEditButton() const { return m_pEditButton; }
    cocos2d::extension::CCControlButton* getExitButton() const { return m_pExitButton; }

protected:
    PlayBar();

private:
    // A button on the whole picture `file`, made on the first layout.
    cocos2d::extension::CCControlButton* makeButton(const char* file,
                                                    cocos2d::extension::SEL_CCControlHandler action);
    void showSpeed();
    // m_bPlaying and the play or pause button's picture: "property_play_play.png" while playing.
    void showPlaying(bool playing);

    cocos2d::CCLabelTTF* m_pSpeedLabel = nullptr;
    cocos2d::CCProgressTimer* m_pProgressTimer = nullptr;
    cocos2d::CCSprite* m_pTrack = nullptr;
    cocos2d::CCSprite* m_pToolIcon = nullptr;
    cocos2d::extension::CCControlButton* m_pPlayAgainButton = nullptr;
    cocos2d::extension::CCControlButton* m_pPlayPauseButton = nullptr;
    cocos2d::extension::CCControlButton* m_pSpeedUpButton = nullptr;
    cocos2d::extension::CCControlButton* m_pSpeedDownButton = nullptr;
    cocos2d::extension::CCControlButton* m_pEditButton = nullptr;
    cocos2d::extension::CCControlButton* m_pExitButton = nullptr;
    int m_nSpeed = 32;
    bool m_bPlaying = false;
    bool m_bMade = false;
};
