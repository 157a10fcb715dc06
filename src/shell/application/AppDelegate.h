// The engine-side application object and the facade through which the application delegate reaches the
// canvas host: it sets up the director on the window's GL view and runs the scene of the root layer.
// Every facade operation but undo and redo forwards to the root layer (nothing, false or null without
// it); undo and redo post "notificationUndo" / "notificationRedo".
//
// Ownership: the application delegate owns the one instance (not a static object: the teardown must run
// while the toolkit and the GL context are still there). It owns one reference to the root layer until
// releaseMainView. Thread: main only.
#pragma once

#include "platform/scene/CCApplication.h"

#include "paintdoc/vld.h"

class MainView;

class AppDelegate : public cocos2d::CCApplication {
public:
    AppDelegate() = default;
    // Releases the root layer when releaseMainView did not.
    ~AppDelegate() override;
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    // The director on the shared GL view: 2D projection, the view's frame size as the design size (kept
    // when the window is resized later), no statistics, a tick every 1/30 s; then the root layer's scene.
    // False when the root layer cannot be made.
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;

    MainView* getMainView() const { return m_pMainView; }
    // The root layer leaves the scene and is released (with it the canvas view, the plug-in and the
    // document); the GL context must be current. Idempotent.
    void releaseMainView();

    // ---- facade ----
    void undo();
    void redo();
    void showToolPanel(bool show);
    void showColorPanel(bool show);
    void showLayerPanel(bool show);
    void showPropertyPanel(bool show);
    bool isToolPanelShow() const;
    bool isColorPanelShow() const;
    bool isLayerPanelShow() const;
    bool isPropertyPanelShow() const;
    void saveImage(unsigned char* buffer, int* width, int* height, const char** path);
    void newImage();
    void openImage(const char* path);
    void importImage(const char* path);
    void importBackgroundImage(const char* path);
    bool doesNeedSave() const;
    void setNeedSave(bool needSave);
    const char* getTempFilePath() const;
    void setSaveFilePath(const char* path);
    const char* getSaveFilePath() const;
    void canvasZoomLeft();
    void canvasZoomRight();
    void canvasZoomUp();
    void canvasZoomDown();
    void layerZoomLeft();
    void layerZoomRight();
    void layerZoomUp();
    void layerZoomDown();
    void toolSelection();
    void toolBrush();
    void toolEraser();
    void toolText();
    void toolImage();
    void toolPlay();
    void toolPickColor();
    void toolCanvasZoom();
    void clearLayer();
    void applyTransform(bool apply);
    int registPlugin(DW_PLUGIN_MODULE* table, void* userData);
    int runPlugin(DW_PLUGIN_ID id);

private:
    MainView* m_pMainView = nullptr;
};
