// The playback view.
#include "PlayView.h"

#include "editor/host/document_copy.h"
#include "editor/host/file_utils.h"
#include "platform/scene/CCDirector.h"
#include "platform/scene/CCTouch.h"

using namespace cocos2d;

namespace {

// In cocos2d lower values receive touches earlier, so -10 is served before handlers at the default
// 0.
constexpr int kTouchPriority = -10;
// The plug-in the canvas view runs for selections; a playback has none, stopping it is harmless.
constexpr DW_PLUGIN_ID kSelectionPluginID = 2;

bool CopyLiveDocument(const std::string& from, const std::string& to) { return copyDocument(from, to); }

} // namespace

PlayView* PlayView::create(const char* path, const VL_RECT& bounds) {
    // Not autoreleased: the reference from new goes to the caller.
    return new PlayView(path, bounds.x, bounds.y, bounds.width, bounds.height);
}

PlayView::PlayView(const char* documentPath, int x, int y, int w, int h)
    : PlaybackLayer(getTempPath(), CopyLiveDocument), m_rcContent{x, y, w, h} {
    setPosition(CCPoint(0, 0));
    // The whole visible area, which is also the area ccTouchBegan claims.
    setContentSize(CCDirector::sharedDirector()->getVisibleSize());
    setTouchMode(kCCTouchesOneByOne);
    setTouchPriority(kTouchPriority);
    setTouchEnabled(true);
    openImageFromFile(documentPath);
}

PlayView::~PlayView() {
    removeObservers();
    removeAllChildren();
    releasePlayData();
}

void PlayView::setContentSize(const CCSize& size) { CCLayer::setContentSize(size); }

bool PlayView::ccTouchBegan(CCTouch* touch, CCEvent*) {
    const CCPoint point = convertTouchToNodeSpace(touch);
    const CCSize size = getContentSize();
    // Returning true in one-by-one mode swallows the touch; points on the edges count as inside.
    return point.x >= 0 && point.y >= 0 && point.x <= size.width && point.y <= size.height;
}

void PlayView::openImageFromFile(const char* path) {
    // Fitting only follows a successful open; startPlaying runs either way, and its steps then do
    // nothing because Step gives -1 without a playback.
    if (m_session.Open(path)) {
        const CCSize visible = CCDirector::sharedDirector()->getVisibleSize();
        // The bounds given at creation, so every restart fits the same content.
        m_session.FitContent(m_rcContent, visible.width, visible.height);
    }
    startPlaying();
}

void PlayView::playAgain(CCObject*) {
    unschedule(schedule_selector(PlayView::play));
    releasePlayData();
    // Null reuses the existing copy, so a restart does not copy the live document again.
    openImageFromFile(nullptr);
}

void PlayView::releasePlayData() {
    // Stopped and unregistered while the handle is open, since Close clears it.
    if (void* handle = m_session.GetHandle()) {
        VLD_StopPlugin(handle, kSelectionPluginID);
        VLD_UnregisterPlugin(handle, kSelectionPluginID);
    }
    m_session.Close();
}
