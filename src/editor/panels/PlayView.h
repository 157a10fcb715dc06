// The playback view: a full-screen layer that plays the live document's history back over the canvas.
// It replays a copy of the document (made through the document copy, which reads a consistent state while
// the document's save thread may be writing) into a working document of its own, fitted so that the
// document's content shows whole, one event per timer step (a stroke point by point), and answers the
// playback bar (PlaybackLayer.h). "Edit" hands the working document over: the root layer reopens the
// canvas view on it, then removes this view.
//
// - The view claims every touch inside (0, 0, content size) at priority -10, one at a time, so the canvas
//   beneath never sees them.
// - Temporary files: the copy and the working document, both in the program's temporary folder, removed
//   when the view goes (a restart removes the working document it leaves).
//
// Ownership: create() hands the caller the first reference. Thread: main only.
#pragma once

#include "PlaybackLayer.h"

#include "platform/scene/CCLayer.h"

class PlayView : public PlaybackLayer<cocos2d::CCLayer> {
public:
    // A view playing back the document at `path`, whose layers' content lies in `bounds` (canvas px):
    // at (0, 0), the visible size big, touches on, the playback started. The caller owns the reference.
    static PlayView* create(const char* path, const VL_RECT& bounds);
    ~PlayView() override;

    void setContentSize(const cocos2d::CCSize& size) override;
    bool ccTouchBegan(cocos2d::CCTouch* touch, cocos2d::CCEvent* event) override;

    // (Re)starts the playback: with a path, of a new copy of that document; with null, of the same copy
    // again. The view is fitted to the content, the timer started at the current speed.
    void openImageFromFile(const char* path);
    // Starts again from the first event in a new working document, unpaused, at the same speed.
    void playAgain(cocos2d::CCObject* object = nullptr) override;
    // Closes the playback (plug-in 2 stopped and unregistered first: no plug-in runs on a playback).
    void releasePlayData();

private:
    PlayView(const char* documentPath, int x, int y, int w, int h);

    VL_RECT m_rcContent;
};
