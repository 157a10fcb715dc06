// The application object's director set-up and its forwarding to the root layer.
#include "AppDelegate.h"

#include "MainView.h"

#include "editor/host/editor_notifications.h"
#include "platform/scene/CCDirector.h"
#include "platform/scene/CCEGLView.h"
#include "platform/scene/CCNotificationCenter.h"
#include "platform/scene/CCScene.h"

using namespace cocos2d;

namespace {
// One director tick every 1/30 s, about 33.3 ms, so at most 30 frames a second are drawn while the
// animation runs.
constexpr double kAnimationInterval = 1.0 / 30.0;
}

// releaseMainView returns at once when the pointer is already null, so an earlier explicit release
// followed by this destructor releases the root layer only once.
AppDelegate::~AppDelegate() { releaseMainView(); }

bool AppDelegate::applicationDidFinishLaunching() {
    // The director is bound to the shared GL view before anything else, because the view's frame
    // size read below becomes the design size.
    CCDirector* director = CCDirector::sharedDirector();
    CCEGLView* view = CCEGLView::sharedOpenGLView();
    director->setOpenGLView(view);
    director->setProjection(kCCDirectorProjection2D);
    // The launch size stays the design size: the workspace maps window points through it after resizes.
    const CCSize frame = view ? view->getFrameSize() : director->getWinSize();
    // With scale 1 and the design size equal to the frame, a 1280×720 launch frame gives a
    // 1280×720 design, one design point per frame point at launch.
    director->setContentScaleFactor(1.0f);
    if (view) view->setDesignResolutionSize(frame.width, frame.height, kResolutionNoBorder);
    director->setDisplayStats(false);
    director->setAnimationInterval(kAnimationInterval);

    // When the root layer cannot be made, the launch fails here, before any scene is run, and
    // every facade operation keeps forwarding nothing.
    m_pMainView = MainView::create();
    if (!m_pMainView) return false;
    CCScene* scene = CCScene::create();
    scene->addChild(m_pMainView);
    // The layer joins the scene before it runs, so the first frame already draws it; the scene
    // keeps its own reference besides m_pMainView's.
    director->runWithScene(scene);
    return true;
}

// Stopping the animation halts the director's ticks until applicationWillEnterForeground starts
// them again.
void AppDelegate::applicationDidEnterBackground() { CCDirector::sharedDirector()->stopAnimation(); }

void AppDelegate::applicationWillEnterForeground() { CCDirector::sharedDirector()->startAnimation(); }

void AppDelegate::releaseMainView() {
    if (!m_pMainView) return;
    // Leaving the scene with cleanup stops the layer's actions and scheduled callbacks and drops
    // the scene's reference; the release below then drops this object's own.
    m_pMainView->removeFromParentAndCleanup(true);
    // The pointer is set to null here, which makes later calls return early and the forwarders
    // fall back.
    CC_SAFE_RELEASE_NULL(m_pMainView);
}

void AppDelegate::undo() {
    // Undo and redo go through the notification centre instead of the root layer, so they reach
    // whatever observes these names; with no observer nothing happens.
    CCNotificationCenter::sharedNotificationCenter()->postNotification(kNotificationUndo);
}

void AppDelegate::redo() {
    CCNotificationCenter::sharedNotificationCenter()->postNotification(kNotificationRedo);
}

// The facade's operations, each forwarded to the root layer of the same name when it exists.
#define APP_FORWARD_VOID(operation, parameters, arguments)                                                   \
    void AppDelegate::operation parameters {                                                                 \
        if (m_pMainView) m_pMainView->operation arguments;                                                   \
    }
// Without a root layer the getter yields its fallback: doesNeedSave gives false, getSaveFilePath
// nullptr.
#define APP_FORWARD_VALUE(type, operation, fallback)                                                         \
    type AppDelegate::operation() const { return m_pMainView ? m_pMainView->operation() : fallback; }

APP_FORWARD_VOID(showToolPanel, (bool show), (show))
APP_FORWARD_VOID(showColorPanel, (bool show), (show))
APP_FORWARD_VOID(showLayerPanel, (bool show), (show))
APP_FORWARD_VOID(showPropertyPanel, (bool show), (show))
APP_FORWARD_VALUE(bool, isToolPanelShow, false)
APP_FORWARD_VALUE(bool, isColorPanelShow, false)
APP_FORWARD_VALUE(bool, isLayerPanelShow, false)
APP_FORWARD_VALUE(bool, isPropertyPanelShow, false)
APP_FORWARD_VOID(saveImage, (unsigned char* buffer, int* width, int* height, const char** path),
                 (buffer, width, height, path))
APP_FORWARD_VOID(newImage, (), ())
APP_FORWARD_VOID(openImage, (const char* path), (path))
APP_FORWARD_VOID(importImage, (const char* path), (path))
APP_FORWARD_VOID(importBackgroundImage, (const char* path), (path))
APP_FORWARD_VALUE(bool, doesNeedSave, false)
APP_FORWARD_VOID(setNeedSave, (bool needSave), (needSave))
APP_FORWARD_VALUE(const char*, getTempFilePath, nullptr)
APP_FORWARD_VOID(setSaveFilePath, (const char* path), (path))
APP_FORWARD_VALUE(const char*, getSaveFilePath, nullptr)
APP_FORWARD_VOID(canvasZoomLeft, (), ())
APP_FORWARD_VOID(canvasZoomRight, (), ())
APP_FORWARD_VOID(canvasZoomUp, (), ())
APP_FORWARD_VOID(canvasZoomDown, (), ())
APP_FORWARD_VOID(layerZoomLeft, (), ())
APP_FORWARD_VOID(layerZoomRight, (), ())
APP_FORWARD_VOID(layerZoomUp, (), ())
APP_FORWARD_VOID(layerZoomDown, (), ())
APP_FORWARD_VOID(toolSelection, (), ())
APP_FORWARD_VOID(toolBrush, (), ())
APP_FORWARD_VOID(toolEraser, (), ())
APP_FORWARD_VOID(toolText, (), ())
APP_FORWARD_VOID(toolImage, (), ())
APP_FORWARD_VOID(toolPlay, (), ())
APP_FORWARD_VOID(toolPickColor, (), ())
APP_FORWARD_VOID(toolCanvasZoom, (), ())
APP_FORWARD_VOID(clearLayer, (), ())
APP_FORWARD_VOID(applyTransform, (bool apply), (apply))

#undef APP_FORWARD_VOID
#undef APP_FORWARD_VALUE

int AppDelegate::registPlugin(DW_PLUGIN_MODULE* table, void* userData) {
    // -1 means no root layer; otherwise the root layer's own result is returned.
    return m_pMainView ? m_pMainView->registPlugin(table, userData) : -1;
}

// Like registPlugin, -1 stands for a missing root layer.
int AppDelegate::runPlugin(DW_PLUGIN_ID id) { return m_pMainView ? m_pMainView->runPlugin(id) : -1; }
