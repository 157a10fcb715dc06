// The playback bar.
#include "PlayBar.h"

#include "editor/host/editor_notifications.h"
#include "editor/kit/kit_pictures.h"
#include "platform/scene/CCControlButton.h"
#include "platform/scene/CCInteger.h"
#include "platform/scene/CCLabelTTF.h"
#include "platform/scene/CCMessageBox.h"
#include "platform/scene/CCNotificationCenter.h"
#include "platform/scene/CCProgressTimer.h"
#include "platform/scene/CCSprite.h"

#include <algorithm>
#include <string>

using namespace cocos2d;
using namespace cocos2d::extension;

namespace {

// The fastest speed, which is also the speed a playback starts at (m_nSpeed's initial value and
// reset).
constexpr int kFullSpeed = 32;
// Touch priority of every bar button; in cocos2d a lower value is offered a touch earlier.
constexpr int kPlayButtonPriority = -10;
constexpr float kSmallestGap = 30;
// Only four gaps are placed (before speed down, on both sides of the label, after the track);
// dividing by five leaves the fifth as the margin right of exit.
constexpr int kGaps = 5;
constexpr int kButtons = 6;
// The label is measured at one size and made at another: the gaps leave it a little room.
constexpr float kMeasuredFontSize = 14;
constexpr float kLabelFontSize = 15;
const char* const kFont = "Arial";

// Loads the picture only to read its size; a missing picture measures 0 x 0 and so takes no room
// in the layout.
CCSize PictureSize(const char* file) {
    CCSprite* sprite = CCSprite::create(file);
    return sprite ? sprite->getContentSize() : CCSize(0, 0);
}

void post(const char* name, CCObject* object = nullptr) {
    CCNotificationCenter::sharedNotificationCenter()->postNotification(name, object);
}

} // namespace

// The constructor is protected, so bars come from here, already autoreleased.
PlayBar* PlayBar::create() {
    auto* bar = new PlayBar;
    bar->autorelease();
    return bar;
}

// Registered for the bar's whole life; the destructor removes the same observer.
PlayBar::PlayBar() {
    CCNotificationCenter::sharedNotificationCenter()->addObserver(
        this, callfuncO_selector(PlayBar::setProgress), kNotificationPlayProgressValue, nullptr);
}

PlayBar::~PlayBar() {
    CCNotificationCenter::sharedNotificationCenter()->removeObserver(this, kNotificationPlayProgressValue);
    removeAllChildren();
}

void PlayBar::setContentSize(const CCSize& size) {
    CIBar::setContentSize(size);
    initUI(size.width, size.height);
}

// Returns null when the picture cannot be made, and every later use of a button checks for that;
// only touch up inside triggers the action.
CCControlButton* PlayBar::makeButton(const char* file, SEL_CCControlHandler action) {
    CCScale9Sprite* picture = WholePictureNineSlice(file);
    if (!picture) return nullptr;
    CCControlButton* button = CCControlButton::create(picture);
    button->addTargetWithActionForControlEvents(this, action, CCControlEventTouchUpInside);
    button->setTouchPriority(kPlayButtonPriority);
    addChild(button, 1);
    return button;
}

void PlayBar::initUI(float width, float height) {
    if (!m_bMade) {
        m_bMade = true;
        if ((m_pToolIcon = CCSprite::create("tool_play.png"))) addChild(m_pToolIcon, 1);
        m_pSpeedDownButton =
            makeButton("property_play_speeddown.png", cccontrol_selector(PlayBar::onSpeedDown));
        m_pPlayAgainButton = makeButton("property_play_again.png", cccontrol_selector(PlayBar::onPlayAgain));
        m_pPlayPauseButton = makeButton("property_play_play.png", cccontrol_selector(PlayBar::onPlayOrPause));
        // The starting picture is the "playing" one, so the bar counts as playing only when that
        // button exists.
        m_bPlaying = m_pPlayPauseButton != nullptr;
        m_pSpeedUpButton = makeButton("property_play_speedup.png", cccontrol_selector(PlayBar::onSpeedUp));
        m_pSpeedLabel = CCLabelTTF::create("", kFont, kLabelFontSize);
        // Dark on the light bar, like the other bars' labels.
        m_pSpeedLabel->setColor(ccBLACK);
        addChild(m_pSpeedLabel, 1);
        showSpeed();
        if ((m_pTrack = CCSprite::create("property_play_track.png"))) addChild(m_pTrack, 0);
        // Midpoint (0, 0) with a change rate of (1, 0) makes the bar grow along x only, starting
        // from its left edge.
        if ((m_pProgressTimer = CCProgressTimer::create(CCSprite::create("property_play_process.png")))) {
            m_pProgressTimer->setType(kCCProgressTimerTypeBar);
            m_pProgressTimer->setMidpoint(CCPoint(0, 0));
            m_pProgressTimer->setBarChangeRate(CCPoint(1, 0));
            addChild(m_pProgressTimer, 1);
        }
        m_pEditButton = makeButton("property_play_edit.png", cccontrol_selector(PlayBar::onEdit));
        m_pExitButton = makeButton("property_play_exit.png", cccontrol_selector(PlayBar::onExit));
    }

    const float x0 = getFirstSeparatorPositionX();
    const float y = height / 2;
    if (m_pToolIcon) m_pToolIcon->setPosition(CCPoint(x0 / 2, getItemCentreY()));
    const CCSize button = PictureSize("property_play_again.png");
    const float bw = button.width;
    const float tw = PictureSize("property_play_track.png").width;
    // Measured on the widest text the label shows, so shorter speeds never overflow its slot.
    const float lw = CCLabelTTF::create("X32", kFont, kMeasuredFontSize)->getContentSize().width;
    // With W 1000, X0 60, bw 30, tw 300 and lw 30: (1000 - 60 - 180 - 300 - 30) / 5 = 86 per gap.
    float gap = (width - x0 - kButtons * bw - tw - lw) / kGaps;
    float track = tw;
    // At W 600 the same sizes give a gap of 6, so the gaps become 30 and the track 600 - 60 - 180
    // - 30 - 150 = 180 points, a scale of 0.6.
    if (gap < kSmallestGap) {
        gap = kSmallestGap;
        // A bar too narrow for the buttons and gaps leaves the track nothing rather than a mirror image.
        track = std::max(0.0f, width - x0 - kButtons * bw - lw - kGaps * kSmallestGap);
    }
    // A missing track picture gives tw 0, and the resulting scale of 0 collapses the progress bar
    // as well.
    const float trackScale = tw > 0 ? track / tw : 0;

    // x is the first button's centre; each step of bw puts the next button edge to edge with the
    // last.
    float x = x0 + gap + bw / 2;
    for (CCControlButton* b :
         {m_pSpeedDownButton, m_pPlayAgainButton, m_pPlayPauseButton, m_pSpeedUpButton}) {
        if (b) b->setPosition(CCPoint(x, y));
        x += bw;
    }
    const float labelX = x - bw / 2 + gap + lw / 2; // the speed-up button's right edge + g + lw / 2
    m_pSpeedLabel->setPosition(CCPoint(labelX, y));
    // trackX is the track's centre; the track and the progress bar share it and get the same
    // scale, so the bar lies over the track.
    const float trackX = labelX + lw / 2 + gap + track / 2;
    if (m_pTrack) {
        m_pTrack->setScaleX(trackScale);
        m_pTrack->setPosition(CCPoint(trackX, y));
    }
    if (m_pProgressTimer) {
        m_pProgressTimer->setScaleX(trackScale);
        m_pProgressTimer->setPosition(CCPoint(trackX, y));
    }
    // Edit sits one gap right of the track's scaled right edge.
    x = trackX + track / 2 + gap + bw / 2;
    for (CCControlButton* b : {m_pEditButton, m_pExitButton}) {
        if (b) b->setPosition(CCPoint(x, y));
        x += bw;
    }
    // Every button is sized to the play-again picture, the same bw used for spacing, so pictures
    // of other sizes still fit their slots.
    for (CCControlButton* b : {m_pSpeedDownButton, m_pPlayAgainButton, m_pPlayPauseButton, m_pSpeedUpButton,
                               m_pEditButton, m_pExitButton})
        if (b) b->setPreferredSize(button);
}

void PlayBar::showSpeed() { m_pSpeedLabel->setString(("X" + std::to_string(m_nSpeed)).c_str()); }

// Payloads that are not a CCInteger are ignored.
void PlayBar::setProgress(CCObject* percent) {
    auto* value = dynamic_cast<CCInteger*>(percent);
    if (value && m_pProgressTimer) m_pProgressTimer->setPercentage(static_cast<float>(value->getValue()));
}

void PlayBar::onSpeedDown(CCObject*, CCControlEvent) {
    // From 32, repeated presses give 16, 8, 4, 2 and 1; at 1 the speed stays the same and is
    // posted again.
    if (m_nSpeed > 1) m_nSpeed /= 2;
    if (m_pSpeedLabel) showSpeed();
    post(kNotificationPlaySpeedValue, CCInteger::create(m_nSpeed));
}

void PlayBar::onSpeedUp(CCObject*, CCControlEvent) {
    if (m_nSpeed < kFullSpeed) m_nSpeed *= 2;
    if (m_pSpeedLabel) showSpeed();
    post(kNotificationPlaySpeedValue, CCInteger::create(m_nSpeed));
}

// The view plays again unpaused: the button follows, or it would show the opposite of the view from then on.
void PlayBar::onPlayAgain(CCObject*, CCControlEvent) {
    if (m_pProgressTimer) m_pProgressTimer->setPercentage(0);
    showPlaying(true);
    post(kNotificationPlayAgain);
}

void PlayBar::onPlayOrPause(CCObject*, CCControlEvent) {
    showPlaying(!m_bPlaying);
    post(kNotificationPlayOrPause);
}

// A picture that fails to load leaves the old one on the button, yet m_bPlaying still changes.
void PlayBar::showPlaying(bool playing) {
    if (m_pPlayPauseButton)
        if (CCScale9Sprite* picture =
                WholePictureNineSlice(playing ? "property_play_play.png" : "property_play_pause.png"))
            m_pPlayPauseButton->setBackgroundSpriteForState(picture, CCControlStateNormal);
    m_bPlaying = playing;
}

void PlayBar::onEdit(CCObject*, CCControlEvent) {
    // In cocos2d's CCMessageBox the first argument is the message and the second the title, so
    // this box has an empty message.
    CCMessageBox("", "Edit the playing Layer!");
    post(kNotificationPlayEdit);
}

void PlayBar::onExit(CCObject*, CCControlEvent) { post(kNotificationPlayExit); }

// A new playback starts unpaused, so the button shows "playing" whatever the last one was left at.
void PlayBar::reset() {
    m_nSpeed = kFullSpeed;
    if (m_pSpeedLabel) showSpeed();
    if (m_pProgressTimer) m_pProgressTimer->setPercentage(0);
    if (m_pPlayPauseButton) showPlaying(true);
}
