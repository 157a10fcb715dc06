// The scene's root layer: it makes the canvas view its only child, registers the engine-side observers of
// the whole editor (the table in MainView.cpp says who observes each name of editor_notifications.h),
// holds the editor's panels and property bars, shows and hides them, turns tool-state changes into
// canvas-view calls and the bridge's setDaubworkState, routes the scroll wheel, keeps the blinking text
// caret, copies imported files into the documents folder, and is the panels' delegate.
//
// The panels and bars it holds are in one registry, an entry per kind (kind, node, tag, owner). The program
// hands in none, so every entry stays empty: the table's observers for a missing panel are registered
// without a target and never called, and every step that needs a panel is left out while the other steps
// of the same handler still run. A panel handed in later (or made by the root layer on first use, as the
// favourite-brush panel is) takes its kind's tag and its rows of the table at once, and gives them back
// to targetless observers when it goes.
//
// Who owns each panel:
// - the tool panel, the zoom bar, the transform bar and the layer position bar: whoever made them (each
//   kind's create(), autoreleased) hands them in; the root layer then holds one reference of its own until
//   removePanel or its end. A bar that acts on the canvas is given the services (SetView) by its maker.
// - the favourite-brush panel and the playback view: made by the root layer on first use (owner
//   RootLayer), which keeps the reference create() gave it.
//
// Ownership: create() hands the caller the first reference (not autoreleased). The root layer owns one
// reference to the canvas view and one to each panel it holds. Its destructor removes its observers, then
// its children, then releases the canvas view (which stops and unregisters the cut-out plug-in and closes
// the document) and the panels. Thread: main only.
#pragma once

#include "shell/canvas/DrawView.h"

#include "editor/kit/CIPanelDelegate.h"
#include "paintdoc/vld.h"
#include "platform/scene/CCLayer.h"

#include <array>
#include <map>
#include <string>

namespace cocos2d {
class CCSprite;
}
class BrushesBar;
class EraserBar;

// The tags of the root layer's children. The tool, colour and layer panels get tags of their own too, so
// that each floating panel finds itself among the root layer's children when it is shown.
enum tagMainViewChild {
    kTagBackgroundPanel = 101,
    kTagAddBrushPanel = 102,
    kTagToolPanel = 103,
    kTagColorPanel = 104,
    kTagLayerPanel = 105,
    kTagPointBezierPathPanel = 106,
    kTagTextAdvancedFeaturesPanel = 107,
    kTagImageFiltersNamePanel = 108,
    kTagBrushesBar = 201,
    kTagZoomBar = 202,
    kTagTextBar = 203,
    kTagEraserBar = 204,
    kTagPlayBar = 205,
    kTagImageFiltersBar = 206,
    kTagTransformBar = 207,
    kTagLayerPosBar = 208,
};

// The editor's panels and bars that the root layer can hold, one of each.
enum tagPanelKind {
    kPanelKindToolPanel,
    kPanelKindColorPanel,
    kPanelKindLayerPanel,
    kPanelKindBrushesBar,
    kPanelKindImageFiltersBar,
    kPanelKindBackgroundPanel,
    kPanelKindAddBrushPanel,
    kPanelKindLayerPosBar,
    kPanelKindTransformBar,
    kPanelKindTextBar,
    kPanelKindZoomBar,
    kPanelKindEraserBar,
    kPanelKindPointBezierPathPanel,
    kPanelKindImageFiltersNamePanel,
    kPanelKindPlayBar,
    kPanelKindPlayView,
    kPanelKindTextAdvancedFeaturesPanel,
    kPanelKindCount
};

// Who made a panel the root layer holds: the program, which handed it in, or the root layer itself (the
// favourite-brush panel on first use, the playback view while a playback is open).
enum class PanelOwner { Program, RootLayer };

// An entry of the root layer's registry of panels.
struct HeldPanel {
    tagPanelKind kind;
    cocos2d::CCNode* node = nullptr;      // null while the root layer holds none of the kind
    int tag = cocos2d::kCCNodeTagInvalid; // its tag among the root layer's children (none: invalid)
    PanelOwner owner = PanelOwner::Program;
};

// The mouse tracking area of the property bar strip along the top of the view.
inline constexpr const char* kPropertyBarArea = "PropertyBar";
inline constexpr float kPropertyBarHeight = 50.0f;
// The sizes of the layer panel and the background panel that makeLayerPanels makes.
inline const cocos2d::CCSize kLayerPanelSize{200.0f, 300.0f};
inline const cocos2d::CCSize kBackgroundPanelSize{250.0f, 320.0f};
// The longest path an import copy may have, in bytes with its terminator.
inline constexpr size_t kImportCopyPathLimit = 1024;

class MainView : public cocos2d::CCLayer, public CIPanelDelegate, public DrawViewHost {
public:
    // A new root layer after init(), or nullptr; the caller owns the first reference.
    static MainView* create();
    ~MainView() override;
    // The canvas view as child (z 0) over the visible area, the 52 observers, the property bar's area.
    bool init() override;

    DrawView* getDrawView() const { return m_pDrawView; }

    // ---- the panels it holds ----
    // Hands in `panel` as the root layer's panel of `kind`, in place of one it held: the root layer keeps
    // a reference, gives it the kind's tag and registers the kind's observers of the notification table
    // for it. False, and nothing changes, when `panel` is null or not of the kind's class.
    bool handInPanel(tagPanelKind kind, cocos2d::CCNode* panel);
    // Lets go of the panel of `kind`: its observers become targetless again, a floating panel is hidden
    // (enable(false)), it leaves the root layer's children and the open panels, and its reference goes.
    // Nothing when none is held.
    void removePanel(tagPanelKind kind);
    const HeldPanel& heldPanel(tagPanelKind kind) const { return m_panels[kind]; }

    // ---- image filter bar and filter list ----
    // Makes the image filter bar (the property strip's size) and the filter list over the canvas view
    // and hands them in; the list starts hidden, with the root layer as its parent and delegate. False
    // when either cannot be held.
    bool makeImageFilterPanels();
    // ---- factories: brush and eraser bars ----
    // Makes the brush bar, respectively the eraser bar, over the root layer's canvas view and hands it in
    // (the property strip shows it for the drawing, respectively eraser, tool). False when none was made.
    bool makeBrushesBar();
    bool makeEraserBar();
    // The bars as the root layer makes them: sized for the property strip along the top of the visible
    // area, standing on it, with `canvas` as their brush delegate. Autoreleased.
    static BrushesBar* createBrushesBar(BrushDelegate* canvas);
    static EraserBar* createEraserBar(BrushDelegate* canvas);

    // ---- forwarded to the canvas view (nothing, false or null without it) ----
    void saveImage(unsigned char* buffer, int* width, int* height, const char** path);
    void newImage();
    void openImage(const char* path);
    // Copy the file into the documents folder, then import the copy as a layer, respectively make it the
    // canvas background. A file that is no readable picture is not copied; every failure is told to the
    // user once, with its reason.
    void importImage(const char* path);
    void importBackgroundImage(const char* path);
    void clearLayer();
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
    void applyTransform(bool apply);
    int registPlugin(DW_PLUGIN_MODULE* table, void* userData);
    int runPlugin(DW_PLUGIN_ID id);

    // ---- the tool panel's tools (nothing without it) ----
    void toolSelection();
    void toolBrush() override;
    void toolEraser();
    void toolText() override;
    void toolImage();
    void toolPlay();
    void toolPickColor();
    void toolCanvasZoom();

    // ---- the canvas view's requests ----
    void setColor(int r, int g, int b) override;
    void addFocusOnCanvas(const cocos2d::CCPoint& point) override;
    void removeFocusOnCanvas() override;

    // ---- panels ----
    void showToolPanel(bool show);
    void showColorPanel(bool show);
    void showLayerPanel(bool show);
    // Hide: every bar goes and the strip's area is removed. Show: the bar of the canvas view's tool state,
    // then the strip's area is announced.
    void showPropertyPanel(bool show);
    bool isToolPanelShow() const { return m_bToolPanelShow; }
    bool isColorPanelShow() const { return m_bColorPanelShow; }
    bool isLayerPanelShow() const { return m_bLayerPanelShow; }
    bool isPropertyPanelShow() const { return m_bPropertyPanelShow; }
    void showToolPanel();
    void showColorPanel();
    void allBarDisappear();

    // ---- the panels' delegate ----
    void closePanel(cocos2d::CCNode* panel) override;
    void minimizePanel(cocos2d::CCNode* panel) override;
    void resizePanel(cocos2d::CCNode* panel) override;
    void donePanel(cocos2d::CCNode* panel) override;

    // ---- notification handlers (the posted object, or null) ----
    void colorPickerValueChanged(cocos2d::CCObject* object);
    void openBgImagPanel(cocos2d::CCObject* object);
    void openAddBrushPanel(cocos2d::CCObject* object);
    void CloseAddBrushPanel();
    void CloseAddBrushNow();
    void textBarAppear(cocos2d::CCObject* object);
    void imageFiltersBarAppear(cocos2d::CCObject* object);
    void appearLayerPosBar(cocos2d::CCObject* object);
    void transformBarAppear(cocos2d::CCObject* object);
    void brushBarAppear(cocos2d::CCObject* object);
    void zoomBarAppear(cocos2d::CCObject* object);
    void eraserBarAppear(cocos2d::CCObject* object);
    void playBarAppear(cocos2d::CCObject* object);
    void onUndo(cocos2d::CCObject* object);
    void onRedo(cocos2d::CCObject* object);
    void openImageFiltersNamePanel(cocos2d::CCObject* object);
    void openPointBezierPathPanel(cocos2d::CCObject* object);
    void openAdvancedFeaturesPanel(cocos2d::CCObject* object);
    void openPlayPanel(cocos2d::CCObject* object);
    void playEdit(cocos2d::CCObject* object);
    void playExit(cocos2d::CCObject* object);
    void setStateSelection(cocos2d::CCObject* object);
    void setStateLayerPos(cocos2d::CCObject* object);
    void setStateTransform(cocos2d::CCObject* object);
    void setStateDraw(cocos2d::CCObject* object);
    void setStateEraser(cocos2d::CCObject* object);
    void setStateText(cocos2d::CCObject* object);
    void setStateCanvasZoom(cocos2d::CCObject* object);
    void setStateLayerZoom(cocos2d::CCObject* object);
    void setStatePickColor(cocos2d::CCObject* object);
    void setStateImage(cocos2d::CCObject* object);
    // A touch began on the canvas: the floating panels that are open close.
    void setPopUpPanelDisapper(cocos2d::CCObject* object);
    // "notificationBackgroundPanelDone": the panel node.
    void donePanel(cocos2d::CCObject* panel);
    // {"MousePositionX", "MousePositionY" (bottom-left), "WheelDeltaX", "WheelDeltaY"}.
    void scrollWheel(cocos2d::CCObject* object);

    // The import copy's path: documents + "/" + `now` with six decimals + the extension (from the last "."
    // of `path`, unless a "/" follows it). "" when it would not be shorter than kImportCopyPathLimit.
    static std::string importCopyPath(const std::string& documents, double now, const std::string& path);

    // ---- the text bar, the text advanced features panel and the text path panel ----
    // Makes the three for the canvas view and hands them in (the program itself makes none): the bar
    // kPropertyBarHeight high across the visible width for the top strip, each panel hidden, with the root
    // layer as its parent layer and delegate, below the strip at the right edge (path panel) and under the
    // bar's advanced button (advanced features panel). False when one cannot be made; the others are kept.
    bool makeTextPanels();

    // ---- the layer panel and the background panel ----
    // Makes the two for the canvas view and hands them in (the program itself makes none), each hidden with
    // the root layer as its parent layer and delegate: the layer panel kLayerPanelSize at the visible
    // area's right edge below the strip, its rows of the canvas view's cell size (showLayerPanel shows it);
    // the background panel kBackgroundPanelSize to its left (its background row opens it).
    void makeLayerPanels();

private:
    static std::array<HeldPanel, kPanelKindCount> emptyRegistry();
    static bool validKind(tagPanelKind kind) { return int(kind) >= 0 && int(kind) < kPanelKindCount; }

    // A row of the notification table: the name, who observes it (the root layer, the canvas view or the
    // panel of a kind) and the observer's handler.
    struct Observer {
        const char* name;
        int observer; // kObserverRoot, kObserverCanvas or a tagPanelKind
        cocos2d::SEL_CallFuncO selector;
    };
    static constexpr int kObserverRoot = -1;
    static constexpr int kObserverCanvas = -2;
    static constexpr size_t kObserverCount = 52;
    // The editor's engine notification names with their observers and handlers, in registration order.
    static const std::array<Observer, kObserverCount>& observerTable();
    // The observer of a row: the root layer, the canvas view, or the held panel (null when absent).
    cocos2d::CCObject* targetOf(int observer) const;
    void addObservers();
    void removeObservers();
    // Moves the observers of `kind`'s rows from the target `from` to `to` (either may be null).
    void rebindObservers(tagPanelKind kind, cocos2d::CCObject* from, cocos2d::CCObject* to);
    // Makes `node` the panel of `kind`: adopts the caller's reference (the root layer's own panels) or
    // takes one (a panel handed in), tags it and binds its observers.
    void holdPanel(tagPanelKind kind, cocos2d::CCNode* node, PanelOwner owner);
    // The held panel of Panel's kind, or null.
    template <class Panel> Panel* held() const;
    // The canvas view's state, then the bridge's name for it; `before` and `after` run around the first.
    void setState(tagDaubworkState state, const char* name, void (MainView::*before)(),
                  void (MainView::*after)());
    // allBarDisappear, then the bar of `kind` as child (z 1, its tag), while the property strip is shown
    // (or always).
    bool barAppear(tagPanelKind kind, bool whateverTheStrip);
    // The file copied for an import as a layer or as the background; "" (and reported) when it is no
    // readable picture or cannot be copied.
    std::string copyForImport(const char* path, bool asBackground);
    void setBrushBarCurrentBrush();
    void setEraserBarCurrentEraser();

    DrawView* m_pDrawView = nullptr;
    std::array<HeldPanel, kPanelKindCount> m_panels = emptyRegistry(); // indexed by kind
    bool m_bPropertyPanelShow = false;
    bool m_bToolPanelShow = false;
    bool m_bColorPanelShow = false;
    bool m_bLayerPanelShow = false;
    std::map<std::string, cocos2d::CCNode*> m_mapOpenPanels;
    cocos2d::CCSprite* m_pCaret = nullptr;
    bool m_bObserving = false;
};
