// The playback shared by the playback view and the playback panel.
#include "PlaybackLayer.h"

#include "editor/host/editor_notifications.h"
#include "editor/kit/CIPanel.h"
#include "platform/scene/CCDirector.h"
#include "platform/scene/CCInteger.h"
#include "platform/scene/CCNotificationCenter.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

using namespace cocos2d;

// Observers are registered before the derived constructor opens the playback; m_bObserving records
// that removeObservers has something to withdraw.
template <class Base>
PlaybackLayer<Base>::PlaybackLayer(std::string tempFolder, PlaybackSession::CopyDocument copy)
    : m_session(std::move(tempFolder), std::move(copy)) {
    CCNotificationCenter* centre = CCNotificationCenter::sharedNotificationCenter();
    centre->addObserver(this, callfuncO_selector(PlaybackLayer::playAgain), kNotificationPlayAgain, nullptr);
    centre->addObserver(this, callfuncO_selector(PlaybackLayer::playOrPause), kNotificationPlayOrPause,
                        nullptr);
    centre->addObserver(this, callfuncO_selector(PlaybackLayer::setSpeed), kNotificationPlaySpeedValue,
                        nullptr);
    m_bObserving = true;
}

// Derived destructors already call removeObservers, so the flag makes this call do nothing.
template <class Base> PlaybackLayer<Base>::~PlaybackLayer() { removeObservers(); }

template <class Base> void PlaybackLayer<Base>::removeObservers() {
    if (!m_bObserving) return;
    CCNotificationCenter* centre = CCNotificationCenter::sharedNotificationCenter();
    for (const char* name : {kNotificationPlayAgain, kNotificationPlayOrPause, kNotificationPlaySpeedValue})
        centre->removeObserver(this, name);
    m_bObserving = false;
}

template <class Base> void PlaybackLayer<Base>::startPlaying() {
    // play runs at the session's current interval; pumpRefresh, given no interval, runs on every
    // frame.
    this->schedule(schedule_selector(PlaybackLayer::play), m_session.GetInterval());
    this->schedule(schedule_selector(PlaybackLayer::pumpRefresh));
}

template <class Base> void PlaybackLayer<Base>::play(float) {
    // Step gives -1 while paused, finished or closed: then no progress is posted and no frame is
    // requested.
    if (m_session.Step() < 0) return;
    setPlayProgress();
    CCDirector::sharedDirector()->setNeedsDisplay();
}

template <class Base> void PlaybackLayer<Base>::setPlayProgress() {
    CCNotificationCenter::sharedNotificationCenter()->postNotification(
        kNotificationPlayProgressValue, CCInteger::create(static_cast<int>(m_session.GetProgress() * 100)));
}

template <class Base> int PlaybackLayer<Base>::playEvent(bool pointByPoint) {
    return m_session.PlayEvent(pointByPoint);
}

template <class Base> void PlaybackLayer<Base>::playOrPause(CCObject*) { m_session.TogglePause(); }

template <class Base> void PlaybackLayer<Base>::setSpeed(CCObject* speed) {
    auto* value = dynamic_cast<CCInteger*>(speed);
    // A sender that is not a CCInteger, or a value below 1, leaves both the speed and the timer as
    // they were.
    if (!value || value->getValue() < 1) return;
    m_session.SetSpeed(value->getValue());
    // Scheduling again only changes the interval of the running timer.
    this->schedule(schedule_selector(PlaybackLayer::play), m_session.GetInterval());
}

template <class Base>
void PlaybackLayer<Base>::playEdit(const char** path, VL_RECT* view, BRUSH_INFO* brush) {
    BRUSH_INFO replayBrush{};
    // The brush goes into a local record first and reaches *brush only when a path came back, so
    // without a playback *brush keeps its old contents.
    m_sEditPath = m_session.Edit(view, replayBrush.name, replayBrush.params);
    if (brush && !m_sEditPath.empty()) std::memcpy(brush, &replayBrush, sizeof replayBrush);
    // m_sEditPath is a member so that this pointer stays valid until the next playEdit or the end
    // of the layer.
    if (path) *path = m_sEditPath.c_str();
}

template <class Base> void PlaybackLayer<Base>::pumpRefresh(float) {
    void* handle = m_session.GetHandle();
    // Without a handle (after Close or a failed Open) there is nothing to refresh.
    if (!handle) return;
    VLD_CanvasDisplayPrepare(handle);
    // What draw() shows also depends on the sizes it maps.
    unsigned long long stamp = VLD_CanvasDisplayStamp(handle);
    const CCSize v = CCDirector::sharedDirector()->getVisibleSize(), c = this->getContentSize();
    for (float value : {v.width, v.height, c.width, c.height})
        stamp = (stamp ^ std::bit_cast<std::uint32_t>(value)) * 0x100000001b3ULL;
    // A frame is requested only when the stamp differs from the one last shown; the initial 0
    // makes the first tick draw unless the stamp is 0.
    if (stamp != m_uShownStamp) {
        m_uShownStamp = stamp;
        CCDirector::sharedDirector()->setNeedsDisplay();
    }
}

template <class Base> void PlaybackLayer<Base>::draw() {
    const CCSize v = CCDirector::sharedDirector()->getVisibleSize(), c = this->getContentSize();
    // The session draws nothing when it is closed.
    m_session.Draw(v.width, v.height, c.width, c.height);
}

// The member definitions live only in this file, so these two lines produce the code for the bases
// PlayView and PlayPanel use.
template class PlaybackLayer<CCLayer>;
template class PlaybackLayer<CIPanel>;
