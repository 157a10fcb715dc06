// The playback panel: the playback as a floating panel of the kit. It differs from the playback view in
// that it replays the document where it lies (no copy), keeps the view the playback canvas opened with,
// starts every playback (a restart too) at speed 1, and has the panel's touches; its tracking area's key
// is "PlayPanel". The working document goes with the panel; the document played is never removed.
//
// Ownership: create() is autoreleased. Thread: main only.
#pragma once

#include "PlaybackLayer.h"

#include "editor/kit/CIPanel.h"

class PlayPanel : public PlaybackLayer<CIPanel> {
public:
    static PlayPanel* create(const char* documentPath);
    ~PlayPanel() override;

    void setContentSize(const cocos2d::CCSize& size) override;

    // (Re)starts the playback of the document at `path` at speed 1.
    void openImageFromFile(const char* path);
    // Starts again from the document's first event, at speed 1.
    void playAgain(cocos2d::CCObject* object = nullptr) override;
    // Closes the playback.
    void releasePlayData();

private:
    explicit PlayPanel(const char* documentPath);
};
