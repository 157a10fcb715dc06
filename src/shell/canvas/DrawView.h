// The canvas view: the root layer's only child. It owns the process's one paint document engine handle
// and the live document in the caches folder, holds the current brush, registers and runs plug-ins on
// that document, runs the engine's refresh pump on every tick and draws the document when what it shows
// changed, moves and scales the view, dispatches touches by tool
// state, offers the editing services that the editor's panels and bars call, and keeps the geometry of
// the layer transform controller.
//
// Sources: DrawView.cpp (document, brush, plug-ins, undo and redo, shutdown), DrawViewNavigation.cpp
// (drawing, view geometry, zoom and pan, tool states, touches), DrawViewServices.cpp (layers, the layer
// list, text, filters, background, import, colour and brush) and DrawViewTransform.cpp (the transform
// controller).
//
// View geometry. The engine composes the view rectangle (x, y, W, H in canvas px, canvas y downwards)
// into a 2048 x 2048 texture whose middle Vw x Vh texels fill the visible area (V: the director's visible
// size) one texel per point. A screen point counts y from the top of the visible area unless a function
// says "node space" (y up).
//
// Ownership: create() hands the caller the first reference (not autoreleased). The destructor releases
// the brush, stops and unregisters plug-in 3, closes the document and closes the brush package, in that
// order; the document file stays in the caches folder until the next start deletes it.
// Thread: main only, except NotifyRefreshCallback.
#pragma once

#include "editor/kit/BrushDelegate.h"
#include "editor/kit/CITableView.h"
#include "editor/panels/CanvasServices.h"
#include "paintdoc/vld.h"
#include "platform/scene/CCControl.h"
#include "platform/scene/CCLayer.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace cocos2d {
class CCString;
namespace extension {
class CCTableViewCell;
}
} // namespace cocos2d

// The tool state of the canvas host.
enum tagDaubworkState {
    kDaubworkStateSelection = 0,
    kDaubworkStateLayerPos = 1,
    kDaubworkStateTransform = 2,
    kDaubworkStateDraw = 3,
    kDaubworkStateEraser = 4,
    kDaubworkStateText = 5,
    kDaubworkStateCanvasZoom = 6,
    kDaubworkStateLayerZoom = 7,
    kDaubworkStatePickColor = 8,
    kDaubworkStateImage = 9,
};

// What the canvas view asks of its parent, the root layer. The view finds it by casting its parent; a
// parent that is not one (or no parent) makes those steps do nothing.
class DrawViewHost {
public:
    // Press the tool panel's brush, respectively text, tool.
    virtual void toolBrush() = 0;
    virtual void toolText() = 0;
    // Shows the blinking text caret (the parent's child tagged kTextCaretTag) at a node-space point.
    virtual void addFocusOnCanvas(const cocos2d::CCPoint& point) = 0;
    // Removes the caret, if any.
    virtual void removeFocusOnCanvas() = 0;
    // The colour picked on the canvas, each channel 0 to 255.
    virtual void setColor(int r, int g, int b) = 0;

protected:
    ~DrawViewHost() = default;
};

// The tag of the root layer's text caret.
inline constexpr int kTextCaretTag = 1000;

class DrawView : public cocos2d::CCLayer,
                 public CITableViewDataSource,
                 public CITableViewDelegate,
                 public BrushDelegate,
                 public CanvasServices {
public:
    // The engine's composite texture and the size of the canvas and view at every open, in canvas px.
    static constexpr int kCanvasTextureSize = 2048;
    static constexpr int kCanvasSize = 2048;
    static constexpr int kOpenViewX = -1024;
    static constexpr int kOpenViewY = -1024;
    // The cut-out plug-in, stopped and unregistered at every release; the plug-in of the Selection state.
    static constexpr DW_PLUGIN_ID kCutoutPluginID = 3;
    static constexpr DW_PLUGIN_ID kSelectionPluginID = 2;

    DrawView();
    ~DrawView() override;
    // A new view after init(), or nullptr; the caller owns the first reference.
    static DrawView* create();

    // ---- document, brush and plug-ins (DrawView.cpp) ----

    // Touches all at once at the default priority, then initDataWithoutDataFile(nullptr). True.
    bool init() override;
    // Prepares the live document (the previous run's is deleted; `path`, when given, is copied in) and a
    // handle without a document, and schedules openDataFile for the first ticks of the running scene.
    void initDataWithoutDataFile(const char* path);
    // The deferred first open (a scheduler selector; runs once).
    void openDataFile(float dt = 0.0f);
    // As initDataWithoutDataFile, but opens the document at once with a new handle.
    void initData(const char* path);
    // Close everything and reopen: on a copy of the document at `path`; on an empty document; on the
    // played-back document at `path` with the view `view` (canvas px). Plug-in 3 is not re-registered.
    void openImage(const char* path);
    void newImage();
    void playEdit(const char* path, VL_RECT* view);
    // Destroys the brush, stops and unregisters plug-in 3, closes the document and the brush package.
    // The handle and brush are cleared; a second call does nothing to the engine but VL_Exit.
    void releaseData();
    // The plug-in table by value with `userData` to the registry; the registry's result.
    int registPlugin(DW_PLUGIN_MODULE* table, void* userData);
    int runPlugin(DW_PLUGIN_ID id);
    // One step of the event log, then the layer caches; the background is announced when it changed.
    void onUndo();
    void onRedo();
    // Renders every layer into `buffer` (sizes in and out, RGBA); *path = the live document's path.
    void saveImage(unsigned char* buffer, int* width, int* height, const char** path);
    bool doesNeedSave() const { return m_bNeedSave; }
    void setNeedSave(bool needSave) { m_bNeedSave = needSave; }
    const char* getTempFilePath() const { return m_sTempFilePath.c_str(); }
    const char* getTransferFilePath() const { return m_sTransferFilePath.c_str(); }
    void setSaveFilePath(const char* path) { m_sSaveFilePath = path ? path : ""; }
    const char* getSaveFilePath() const { return m_sSaveFilePath.c_str(); }
    // Why the program cannot work: the brush package cannot be opened, the caches folder cannot be
    // written, or the live document cannot be made there (each naming the file or folder and the reason);
    // nullptr while none of these happened. The application tells the user and quits.
    const char* getStartupError() const {
        return m_sStartupError.empty() ? nullptr : m_sStartupError.c_str();
    }
    // Whether the deferred first open has run (the launch waits for it to learn whether it failed).
    bool isFirstOpenDone() const { return m_bFirstOpenDone; }
    // The refresh callback given at every open: touches nothing, returns 0 (any thread).
    static int NotifyRefreshCallback(int code, int arg);

    // ---- drawing, navigation and tool states (DrawViewNavigation.cpp) ----

    // The composite; nothing without a handle. Drawn when the director draws the scene.
    void draw() override;
    // The refresh pump, on every tick (a scheduler selector): the engine moves loaded cells into its
    // targets here. When what draw() would show has changed since it last drew (the engine's display
    // stamp, the visible size, the controller shown), the director is asked for a frame.
    void pumpRefresh(float dt = 0.0f);
    void ccTouchesBegan(cocos2d::CCSet* touches, cocos2d::CCEvent* event) override;
    void ccTouchesMoved(cocos2d::CCSet* touches, cocos2d::CCEvent* event) override;
    void ccTouchesEnded(cocos2d::CCSet* touches, cocos2d::CCEvent* event) override;
    // Handled as ended.
    void ccTouchesCancelled(cocos2d::CCSet* touches, cocos2d::CCEvent* event) override;
    void setDaubworkState(tagDaubworkState state);
    tagDaubworkState getDaubworkState() const { return m_nState; }
    // After every change of the active layer.
    void cbLayerswitched();
    // Observer of "notificationZoomValue" (a CCInteger percentage; 0 or less is ignored): scales the view
    // about its centre and refreshes 0.5 s after the last change.
    void zoom(cocos2d::CCObject* percent);
    // VLD_StartRefreshing (a scheduler selector).
    void startRefreshing(float dt = 0.0f);
    void onZoomIn();
    void onZoomOut();
    // Move the view origin by 10 canvas px, without a refresh.
    void canvasZoomLeft();
    void canvasZoomRight();
    void canvasZoomUp();
    void canvasZoomDown();
    // Nothing.
    void layerZoomLeft() {}
    void layerZoomRight() {}
    void layerZoomUp() {}
    void layerZoomDown() {}
    // Observers of the right-button notifications: a CCSet holding one CCTouch; pan the view.
    void rightMouseDown(cocos2d::CCObject* touches);
    void rightMouseMove(cocos2d::CCObject* touches);
    void rightMouseUp(cocos2d::CCObject* touches);
    void onPickColor();

    // Geometry over m_rcView and the visible size. A screen delta (dy downwards) in canvas px.
    cocos2d::CCPoint screenDeltaToCanvas(const cocos2d::CCPoint& delta) const;
    // A screen point (y from the top) to canvas px, and back.
    cocos2d::CCPoint screenToCanvas(const cocos2d::CCPoint& point) const;
    cocos2d::CCPoint canvasToScreen(const cocos2d::CCPoint& point) const;

    // ---- layer, text, filter and background services (DrawViewServices.cpp) ----

    int getPos(int* x, int* y, int* w, int* h) override;
    int getBoundsRect(int* x, int* y, int* w, int* h);
    int getLayerCount() override;
    int getActiveLayerOrder();
    void addLayer() override;
    void addLayer2();
    void deleteLayer() override;
    void clearLayer();
    int setLayerPreviewOffset(int dx, int dy);
    void setLayerOffset(int x, int y);
    void LayerPos_EnableAutoSlectLayer(bool enable) override;
    void LayerPos_SetAlpha(int alpha, bool commit) override;
    int LayerPos_GetAlpha() override;
    void LayerPos_refreshBarInfo(int layer);

    // The layer list: the view is its rows' source and its delegate. "notificationTableViewReload" follows
    // every change of the stack (add, delete, reorder, a step of undo or redo that changes the rows, open,
    // new, import and the return from playback). A row dropped past the last row goes to the bottom.
    CITableViewDataSource* layerListDataSource() override { return this; }
    CITableViewDelegate* layerListDelegate() override { return this; }
    void setTableViewCellSize(const cocos2d::CCSize& size);
    cocos2d::CCSize cellSizeForTable(cocos2d::extension::CCTableView* table) override;
    cocos2d::extension::CCTableViewCell* tableCellAtIndex(cocos2d::extension::CCTableView* table,
                                                          unsigned row) override;
    unsigned numberOfCellsInTableView(cocos2d::extension::CCTableView* table) override;
    void scrollViewDidScroll(cocos2d::extension::CCScrollView* view) override;
    void scrollViewDidZoom(cocos2d::extension::CCScrollView* view) override;
    void tableCellTouched(cocos2d::extension::CCTableView* table,
                          cocos2d::extension::CCTableViewCell* cell) override;
    void tableCellMoved(int from, int to) override;
    void onLayerVisible(cocos2d::CCObject* sender, cocos2d::extension::CCControlEvent event);

    // Text layers.
    void setLayerText(cocos2d::CCString* text) override;
    // Observer of "notificationTextFontChanged" (a CCDictionary).
    void setLayerTextFont(cocos2d::CCObject* dictionary);
    void setLayerTextDrawingFormat(DRAWING_TEXT_FORMAT* format, bool commit) override;
    // The text layer's format; -1 for the active layer.
    DRAWING_TEXT_FORMAT getLayerTextDrawingFormat(int layer) override;
    void setLayerTextShowBezier(bool show);
    void editBoxLostFocus() override;
    void getAndSetTextUIInfo(int layer);
    void getAndSetTextBPathUI(int layer);
    void setTextBarInitialDrawingFormat();

    // Filters of the active layer.
    void refreshImageFiltersBar() override;
    void layerChangeFilter(std::string name) override;
    void layerSetFilterParam(int param, VARIABLE_VALUE value, bool commit) override;
    void layerGetFilterParam(std::string name, int filter) override;

    // Background, import, colour and brush. A background or picture that cannot be taken changes nothing;
    // the user is told why, once, through the scene layer's message box.
    void setBackgroundImage(const char* name, bool fromResources, bool tiled) override {
        setBackgroundImageShownAs(name, fromResources, tiled, nullptr);
    }
    // As setBackgroundImage, a failure naming the picture `shownAs` when given (the user's own file, when
    // `name` is a copy of it). True when the document took the background.
    bool setBackgroundImageShownAs(const char* name, bool fromResources, bool tiled, const char* shownAs);
    void setBackgroundRatio(float ratio, bool commit) override;
    float getBackgroundRatio() override;
    // Adds the picture as an image layer: 0, or -1 when it cannot be read (no layer is added). A failure
    // names the picture `shownAs` when given, as above.
    int importImage(const char* path, bool fromResources, const char* shownAs = nullptr);
    // Tells the user that the picture at `path` was not taken as a layer or as the background, with the
    // one reason (a phrase such as "the file does not exist").
    static void reportRefusedPicture(bool asBackground, const std::string& path, const std::string& reason);
    // The decoder's reason why the picture at `path` (a resource's name when `fromResources`) cannot be
    // read, from its header alone unless `wholePicture`; "" when it can.
    static std::string unreadablePictureReason(const std::string& path, bool fromResources,
                                               bool wholePicture = true);
    void setCurrentColor(int r, int g, int b);
    void setBrush(const char* name) override;
    // A setting not committed is held back from the document (a slider drag writes one history entry,
    // not one per step) until it is committed, the next stroke begins (brushForStroke) or the brush
    // changes (dropped).
    void setBrushProperty(int property, float value, bool commit) override;
    // The brush a stroke about to begin draws with, after writing the settings still held back, so that
    // the stroke uses what the bar shows even when the drag that set it was cancelled.
    void* brushForStroke();
    // Observer of "notificationTabletPressure" (a CCFloat).
    void pushPressure(cocos2d::CCObject* pressure);

    // ---- transform controller (DrawViewTransform.cpp) ----

    void Transform_EnableShowController(bool show) override;
    void Transform_Rotate(float degrees, bool commit) override;
    void Transform_Translate(float dx, float dy, bool commit);
    void Transform_Apply() override;
    void applyTransform(bool apply);
    // The handle under a node-space point, -1 none.
    int WhichControlPointSelected(const cocos2d::CCPoint& point);
    // Corner drag of handle 2k by (dx, dy) canvas px: the new next and previous corners. False when the
    // step cannot be computed (the corners are then to be kept).
    static bool GetNewPoint(const cocos2d::CCPoint corners[4], int k, float dx, float dy,
                            cocos2d::CCPoint* next, cocos2d::CCPoint* previous);
    // Edge drag of handle 2k + 1: the new corners k and k + 1. False as above.
    static bool GetNewPoint2(const cocos2d::CCPoint corners[4], int k, float dx, float dy,
                             cocos2d::CCPoint* first, cocos2d::CCPoint* second);
    // The transform taking from[0..2] onto to[0..2] that also takes from[3] onto to[3]; none otherwise.
    static std::optional<DWAffineTransform> GetTransformPoints3(const cocos2d::CCPoint from[4],
                                                                const cocos2d::CCPoint to[4]);
    // The controller's touches, while it is shown (node space).
    void controllerTouchBegan(cocos2d::CCTouch* touch);
    void controllerTouchMoved(cocos2d::CCTouch* touch);
    void controllerTouchEnded(cocos2d::CCTouch* touch);

protected:
    // Reads the name of the document's background and posts it (CCString) with
    // "notificationSetBackgroundCell"; stores it in m_sBackgroundName.
    void announceBackground();
    // m_nActiveLayerID, m_nActiveLayerOrder and m_nLayerCount from the document.
    void refreshLayerCaches();
    // The parent as the root layer, or nullptr.
    DrawViewHost* host() const;
    // The root layer's caret is shown.
    bool isCaretShown() const;

    // Members, as the view keeps them.
    void* m_pContext = nullptr;
    bool m_bMovingLayer = false;
    cocos2d::CCPoint m_ptTouchStart;
    bool m_bAutoSelectLayer = false;
    cocos2d::CCPoint m_ptController[5];
    cocos2d::CCPoint m_ptControllerOrigin[5];
    int m_nSelectedControlPoint = -1;
    bool m_bShowController = false;
    float m_fPendingAngle = 0.0f;
    bool m_bTransformPending = false;
    void* m_pBrush = nullptr;
    std::map<int, float> m_mPendingBrushParams; // property id to value not yet written
    float m_fPressure = 0.5f;
    cocos2d::CCPoint m_ptDragTouch;
    cocos2d::CCPoint m_ptDragStart;
    cocos2d::CCRect m_rcView;
    cocos2d::CCSize m_sizeTableCell;
    int m_nLayerCount = 0;
    int m_nActiveLayerOrder = 0;
    int m_nActiveLayerID = 0;
    uint32_t m_nCurrentColor = 0;
    bool m_bNeedSave = false;
    int m_nInitViewWidth = 0;
    int m_nInitViewHeight = 0;
    std::string m_sTempFilePath;
    std::string m_sSaveFilePath;
    std::string m_sTransferFilePath;
    tagDaubworkState m_nState = kDaubworkStateDraw;
    std::vector<float> m_vPressure;
    int m_nCurrentFilterIndex = -1;
    std::string m_sBackgroundName;
    std::string m_sStartupError;
    bool m_bFirstOpenDone = false;
    // The stamp of what draw() showed last (0: nothing shown yet).
    unsigned long long m_uShownStamp = 0;

private:
    // Each source file's own steps, defined in that file, with access to the members.
    struct DocumentSteps;
    struct NavigationSteps;
    struct ServiceSteps;
    struct TransformSteps;
    friend struct DocumentSteps;
    friend struct NavigationSteps;
    friend struct ServiceSteps;
    friend struct TransformSteps;
};
