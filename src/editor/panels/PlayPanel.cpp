// The playback panel.
#include "PlayPanel.h"

#include "editor/host/file_utils.h"

using namespace cocos2d;

// The panel is handed back autoreleased, so whoever adds it to the scene keeps it alive.
PlayPanel* PlayPanel::create(const char* documentPath) {
    auto* panel = new PlayPanel(documentPath);
    panel->autorelease();
    return panel;
}

PlayPanel::PlayPanel(const char* documentPath) : PlaybackLayer(getTempPath(), nullptr) {
    openImageFromFile(documentPath);
    setClassName("PlayPanel");
}

PlayPanel::~PlayPanel() {
    // Observers are withdrawn first, so no notification reaches a half-destroyed panel; the base
    // destructor's own call then does nothing.
    removeObservers();
    removeAllChildren();
    releasePlayData();
}

void PlayPanel::setContentSize(const CCSize& size) { CIPanel::setContentSize(size); }

void PlayPanel::openImageFromFile(const char* path) {
    m_session.Open(path);
    // Every open forces speed 1, so a restart drops any speed setSpeed chose.
    m_session.SetSpeed(1);
    startPlaying();
}

void PlayPanel::playAgain(CCObject*) {
    unschedule(schedule_selector(PlayPanel::play));
    releasePlayData();
    // Open copies `path` before it clears the source path, so handing it the session's own string
    // works.
    openImageFromFile(m_session.GetSourcePath().c_str());
}

void PlayPanel::releasePlayData() { m_session.Close(); }
