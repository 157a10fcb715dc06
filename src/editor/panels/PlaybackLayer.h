// What the playback view and the playback panel share: a layer of either kind that plays a document's
// history back through a PlaybackSession, answers the playback bar's notifications and shows the
// playback canvas.
//
// - Observers, from construction to destruction: "notificationPlayOrPause" (playOrPause),
//   "notificationPlaySpeedValue" (setSpeed, a CCInteger) and "notificationPlayAgain" (playAgain).
// - The timer `play` runs every interval of the session's speed, forever; after every step it posts
//   "notificationPlayProgressValue" with the progress in percent (a CCInteger).
// - The scene is drawn on demand: on every tick the playback canvas's refresh advances, and a frame is
//   asked for when what it shows changed.
//
// Ownership: the layer owns its session (and so the playback's temporary files). Thread: main only.
#pragma once

#include "PlaybackSession.h"

#include "paintdoc/vld.h"

// The brush a played-back document was left with: its five kept settings (-5 for one not set) and its
// name.
struct BRUSH_INFO {
    float params[5];
    char name[512];
};

namespace cocos2d {
class CCObject;
}

template <class Base> class PlaybackLayer : public Base {
public:
    ~PlaybackLayer() override;
    PlaybackLayer(const PlaybackLayer&) = delete;
    PlaybackLayer& operator=(const PlaybackLayer&) = delete;

    // The timer step: the next event unless paused or finished, then the progress.
    void play(float dt = 0.0f);
    // Toggles the pause.
    void playOrPause(cocos2d::CCObject* object = nullptr);
    // The speed from a CCInteger (anything else, or a speed below 1, is ignored); the timer follows.
    void setSpeed(cocos2d::CCObject* speed);
    // Starts again from the first event.
    virtual void playAgain(cocos2d::CCObject* object = nullptr) = 0;
    // Hands the working document over for editing: *path (valid while this layer lives), the view
    // rectangle and the brush; `view` and `brush` may be null. The playback is closed, so the file holds
    // every replayed event. Without a playback *path is "" and `view` and `brush` are left as they were.
    void playEdit(const char** path, VL_RECT* view, BRUSH_INFO* brush);
    // Replays the next event (whatever the pause and the progress) and keeps the cursor; the engine's
    // answer.
    int playEvent(bool pointByPoint);
    // Posts the progress.
    void setPlayProgress();
    // The middle of the playback canvas over the layer's content size, from the top of the visible area.
    void draw() override;

    // What tests read.
    const PlaybackSession& session() const { return m_session; }

protected:
    // `tempFolder` and `copy` as for PlaybackSession. Registers the observers.
    PlaybackLayer(std::string tempFolder, PlaybackSession::CopyDocument copy);
    // Schedules `play` at the session's interval, forever, without delay, and the refresh on every tick.
    void startPlaying();
    // Withdraws the observers (a second call does nothing).
    void removeObservers();

    PlaybackSession m_session;

private:
    void pumpRefresh(float dt);

    std::string m_sEditPath;
    unsigned long long m_uShownStamp = 0;
    bool m_bObserving = false;
};
