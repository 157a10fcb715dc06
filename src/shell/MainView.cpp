// The root layer. Its handlers run on the main thread, called by the engine's notification centre, the
// application facade or the canvas view; the editor's panels they would reach are null in this program,
// so each panel step is guarded and left out.
#include "MainView.h"

#include "editor/host/bridge.h"
#include "editor/host/editor_notifications.h"
#include "editor/host/file_utils.h"
#include "editor/panels/AddBrushPanel.h"
#include "editor/panels/BackgroundPanel.h"
#include "editor/panels/BrushesBar.h"
#include "editor/panels/ColorPanel.h"
#include "editor/panels/EraserBar.h"
#include "editor/panels/ImageFiltersBar.h"
#include "editor/panels/ImageFiltersNamePanel.h"
#include "editor/panels/LayerPanel.h"
#include "editor/panels/LayerPosBar.h"
#include "editor/panels/PlayBar.h"
#include "editor/panels/PlayView.h"
#include "editor/panels/PointBezierPathPanel.h"
#include "editor/panels/TextAdvancedFeaturesPanel.h"
#include "editor/panels/TextBar.h"
#include "editor/panels/ToolPanel.h"
#include "editor/panels/TransformBar.h"
#include "editor/panels/ZoomBar.h"
#include "platform/scene/CCBlink.h"
#include "platform/scene/CCCallFunc.h"
#include "platform/scene/CCDictionary.h"
#include "platform/scene/CCDirector.h"
#include "platform/scene/CCFloat.h"
#include "platform/scene/CCMoveTo.h"
#include "platform/scene/CCNotificationCenter.h"
#include "platform/scene/CCRepeatForever.h"
#include "platform/scene/CCSequence.h"
#include "platform/scene/CCSprite.h"
#include "platform/scene/CCString.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <system_error>

using namespace cocos2d;

namespace {

// Keys of m_mapOpenPanels. scrollWheel sends the wheel to a panel only while that panel's key is
// in the map, so every show or open path adds the key and every hide or close path erases it.
constexpr const char* kBackgroundPanelKey = "BackgroundPanel";
constexpr const char* kLayerPanelKey = "LayerPanel";
// The sprite addFocusOnCanvas blinks as the text caret. If the picture cannot be loaded, no caret
// is shown and the text bar's edit box is not touched.
constexpr const char* kCaretPicture = "text_spacing.png";
constexpr int kTextBarEditBoxTag = 201;
// The favourite-brush panel: its size, where it slides in from and to, and how fast.
constexpr float kAddBrushPanelWidth = 300.0f;
constexpr float kAddBrushPanelHeight = 480.0f;
// The panel keeps this x on both slides; only its y moves.
constexpr float kAddBrushPanelX = 400.0f;
constexpr float kPanelSlideSeconds = 0.5f;
// Given to the canvas view in init as the size of every layer-list cell.
constexpr float kTableCellWidth = 200.0f;
constexpr float kTableCellHeight = 50.0f;

// The engine's single notification centre; both addObservers and removeObservers go through it.
CCNotificationCenter* centre() { return CCNotificationCenter::sharedNotificationCenter(); }

// Gives 0 when the key is missing or holds something other than a CCFloat. A wheel dictionary
// without "WheelDeltaY" therefore gives dy 0 and leaves the zoom where it is.
float floatForKey(const CCDictionary* dictionary, const char* key) {
    const auto* value = dynamic_cast<const CCFloat*>(dictionary->objectForKey(key));
    return value ? value->getValue() : 0.0f;
}

// Takes the node's position as the lower-left corner of a box of its content size; anchor point
// and scale are not applied. The point must be in the same coordinates as the node's position.
bool rectContains(const CCNode* node, const CCPoint& point) {
    const CCPoint& at = node->getPosition();
    const CCSize& size = node->getContentSize();
    return CCRect(at.x, at.y, size.width, size.height).containsPoint(point);
}

// Nodes the root layer holds as children or in its open-panel map, compared by identity.
bool same(const CCNode* a, const CCNode* b) { return a != nullptr && a == b; }

} // namespace

// Two-phase construction: when init fails, the half-built view is deleted and the caller gets
// null.
MainView* MainView::create() {
    auto* view = new MainView;
    if (!view->init()) {
        delete view;
        return nullptr;
    }
    return view;
}

// Builds the canvas view, then registers the notifications, then marks the property bar's strip
// for mouse tracking. Returns false if the base layer or the canvas view cannot be made.
bool MainView::init() {
    if (!CCLayer::init()) return false;
    CCDirector* director = CCDirector::sharedDirector();
    const CCSize visible = director->getVisibleSize();
    const CCPoint origin = director->getVisibleOrigin();

    // This must come before addObservers. observerTable reads m_pDrawView as the target of the
    // canvas rows, so registering earlier would give those rows a null target.
    m_pDrawView = DrawView::create();
    if (!m_pDrawView) return false;
    m_pDrawView->setPosition(origin);
    m_pDrawView->setContentSize(visible);
    m_pDrawView->setTableViewCellSize(CCSize(kTableCellWidth, kTableCellHeight));
    addChild(m_pDrawView, 0);

    addObservers();
    // The strip runs along the top of the visible area. Its bottom is at visible.height -
    // kPropertyBarHeight and it spans the full width; for example, with a 768-high view its bottom
    // is at 768 minus the bar height.
    addMouseTrackingArea(kPropertyBarArea, 0, visible.height - kPropertyBarHeight, visible.width,
                         kPropertyBarHeight);
    return true;
}

// Observers go first, so no handler runs on a half-dismantled layer; the canvas view goes last, after it
// left the scene graph, and takes the plug-in and the document with it.
MainView::~MainView() {
    removeObservers();
    removeAllChildrenWithCleanup(true);
    // The caret was held only as a child, so after the children are removed this pointer would
    // refer to a freed sprite.
    m_pCaret = nullptr;
    CC_SAFE_RELEASE_NULL(m_pDrawView);
    CC_SAFE_RELEASE_NULL(m_pPlayView);
    // The map's panels are all children or panel members, so the map is emptied last and no entry
    // outlives the nodes it names.
    m_mapOpenPanels.clear();
}

// ---- observers -------------------------------------------------------------------------------------------

std::array<MainView::Observer, MainView::kObserverCount> MainView::observerTable() {
    // Both pointers are taken as CCObject* so that rows aimed at the root layer, the canvas view
    // and the panels fit one row type.
    CCObject* root = this;
    CCObject* canvas = m_pDrawView;
    // The table is rebuilt on each call from the members as they are at that moment.
    // removeObservers only undoes addObservers when the canvas and panel pointers have not changed
    // in between. Panels that are null here give rows with a null target.
    return {{
        {"notificationColorPickerValueChanged", root, callfuncO_selector(MainView::colorPickerValueChanged)},
        {"notificationBackgroundPanelOpen", root, callfuncO_selector(MainView::openBgImagPanel)},
        {"notificationActiveAddBrushPanel", root, callfuncO_selector(MainView::openAddBrushPanel)},
        {"notificationBarTextAppear", root, callfuncO_selector(MainView::textBarAppear)},
        {"notificationBarImageAppear", root, callfuncO_selector(MainView::imageFiltersBarAppear)},
        {"notificationBarLayerPosAppear", root, callfuncO_selector(MainView::appearLayerPosBar)},
        {"notificationBarTransformAppear", root, callfuncO_selector(MainView::transformBarAppear)},
        {"notificationBarBrushAppear", root, callfuncO_selector(MainView::brushBarAppear)},
        {"notificationBarZoomAppear", root, callfuncO_selector(MainView::zoomBarAppear)},
        {kNotificationUndo, root, callfuncO_selector(MainView::onUndo)},
        {kNotificationRedo, root, callfuncO_selector(MainView::onRedo)},
        {"notificationBarEraserAppear", root, callfuncO_selector(MainView::eraserBarAppear)},
        {"notificationOpenImageFiltersPanel", root, callfuncO_selector(MainView::openImageFiltersNamePanel)},
        {"notificationTextOpenPointBezierPathPanel", root,
         callfuncO_selector(MainView::openPointBezierPathPanel)},
        {kNotificationTextFontChanged, canvas, callfuncO_selector(DrawView::setLayerTextFont)},
        {"notificationTextEdgeColorChanged", m_pTextBar, callfuncO_selector(TextBar::setEdgeColor)},
        {"notificationTextFontColorChanged", m_pTextBar, callfuncO_selector(TextBar::setFontColor)},
        {kNotificationZoomValue, canvas, callfuncO_selector(DrawView::zoom)},
        {"notificationPlay", root, callfuncO_selector(MainView::openPlayPanel)},
        {"notificationBarPlayAppear", root, callfuncO_selector(MainView::playBarAppear)},
        {"notificationPlayEdit", root, callfuncO_selector(MainView::playEdit)},
        {"notificationPlayExit", root, callfuncO_selector(MainView::playExit)},
        {"notificationTextOpenAdvancedFeaturesPanel", root,
         callfuncO_selector(MainView::openAdvancedFeaturesPanel)},
        {"notificationStateSelection", root, callfuncO_selector(MainView::setStateSelection)},
        {"notificationStateLayerPos", root, callfuncO_selector(MainView::setStateLayerPos)},
        {"notificationStateTransformLayer", root, callfuncO_selector(MainView::setStateTransform)},
        {"notificationStateDraw", root, callfuncO_selector(MainView::setStateDraw)},
        {"notificationStateEraser", root, callfuncO_selector(MainView::setStateEraser)},
        {"notificationStateText", root, callfuncO_selector(MainView::setStateText)},
        {"notificationStateCanvasZoom", root, callfuncO_selector(MainView::setStateCanvasZoom)},
        {"notificationStateLayerZoom", root, callfuncO_selector(MainView::setStateLayerZoom)},
        {"notificationStatePickColor", root, callfuncO_selector(MainView::setStatePickColor)},
        {"notificationStateImage", root, callfuncO_selector(MainView::setStateImage)},
        {"notificationSetTextBarFont", m_pTextBar, callfuncO_selector(TextBar::setFontColor)},
        {kNotificationTabletPressure, canvas, callfuncO_selector(DrawView::pushPressure)},
        {kNotificationSetTextBarEditbox, m_pTextBar, callfuncO_selector(TextBar::setText)},
        {kNotificationSetTextBarGeneralDrawingFormat, m_pTextBar,
         callfuncO_selector(TextBar::setDrawingFormat)},
        {kNotificationSetEdgePanelAdvanceDrawingFormat, m_pTextAdvancedFeaturesPanel,
         callfuncO_selector(TextAdvancedFeaturesPanel::setAdvancedDrawingFormat)},
        {kNotificationLayerPosSetLayerAlpha, m_pLayerPosBar,
         callfuncO_selector(LayerPosBar::refreshLayerAlpha)},
        {kNotificationSetPointBezierPathPanel, m_pPointBezierPathPanel,
         callfuncO_selector(PointBezierPathPanel::setPathType)},
        {kNotificationPopUpPanelDisappear, root, callfuncO_selector(MainView::setPopUpPanelDisapper)},
        {kNotificationSetBackgroundCell, m_pLayerPanel, callfuncO_selector(LayerPanel::setBackgroundCell)},
        {kNotificationTableViewReloadCell, m_pLayerPanel, callfuncO_selector(LayerPanel::updateCell)},
        {kNotificationSetImageFilterBar, m_pImageFiltersBar,
         callfuncO_selector(ImageFiltersBar::setImageFiltersBar)},
        {"notificationSetImageFilterBarColorBtn", m_pImageFiltersBar,
         callfuncO_selector(ImageFiltersBar::setImageFiltersBarColorBtn)},
        {"notificationBackgroundPanelDone", root,
         static_cast<SEL_CallFuncO>(static_cast<void (MainView::*)(CCObject*)>(&MainView::donePanel))},
        {kNotificationRightMouseDown, canvas, callfuncO_selector(DrawView::rightMouseDown)},
        {kNotificationRightMouseMove, canvas, callfuncO_selector(DrawView::rightMouseMove)},
        {kNotificationRightMouseUp, canvas, callfuncO_selector(DrawView::rightMouseUp)},
        {"notificationScrollWheel", root, callfuncO_selector(MainView::scrollWheel)},
        {kNotificationSetZoomBar, m_pZoomBar, callfuncO_selector(ZoomBar::setUIValue)},
        {kNotificationSetTransformBar, m_pTransformBar, callfuncO_selector(TransformBar::setUIValue)},
    }};
}

// Every row is registered with a null sender filter, so each handler runs whoever posts the
// notification.
void MainView::addObservers() {
    for (const Observer& row : observerTable())
        centre()->addObserver(row.target, row.selector, row.name, nullptr);
    // Marks the registration, so that removeObservers undoes it once.
    m_bObserving = true;
}

void MainView::removeObservers() {
    // The destructor calls this, so a second call, or a call without a prior addObservers, does
    // nothing.
    if (!m_bObserving) return;
    m_bObserving = false;
    // By (target, name): the rows of absent panels were registered without a target.
    for (const Observer& row : observerTable()) centre()->removeObserver(row.target, row.name);
}

// ---- forwarded to the canvas view -----------------------------------------------------------------------

void MainView::saveImage(unsigned char* buffer, int* width, int* height, const char** path) {
    if (m_pDrawView) m_pDrawView->saveImage(buffer, width, height, path);
}

// After a new document the brush bar shows the canvas view's current brush. openImage below does
// the same.
void MainView::newImage() {
    if (!m_pDrawView) return;
    m_pDrawView->newImage();
    setBrushBarCurrentBrush();
}

void MainView::openImage(const char* path) {
    if (!m_pDrawView) return;
    m_pDrawView->openImage(path);
    setBrushBarCurrentBrush();
    // The background panel is told a zoom ratio of -1 after each opened image.
    if (m_pBackgroundPanel) m_pBackgroundPanel->setZoomRatio(-1);
}

// The canvas never sees the user's file, only a copy in the documents folder. An empty copy path
// means the import was refused or the copy failed, and copyForImport has already written the
// reason to stderr.
void MainView::importImage(const char* path) {
    const std::string copy = copyForImport(path);
    if (!copy.empty() && m_pDrawView) m_pDrawView->importImage(copy.c_str(), false);
}

// The same copy-first path as importImage, but the copy becomes the canvas background.
void MainView::importBackgroundImage(const char* path) {
    const std::string copy = copyForImport(path);
    if (!copy.empty() && m_pDrawView) m_pDrawView->setBackgroundImage(copy.c_str(), false, false);
}

void MainView::clearLayer() {
    if (m_pDrawView) m_pDrawView->clearLayer();
}

// False while there is no canvas view, so no save is asked for.
bool MainView::doesNeedSave() const { return m_pDrawView && m_pDrawView->doesNeedSave(); }

void MainView::setNeedSave(bool needSave) {
    if (m_pDrawView) m_pDrawView->setNeedSave(needSave);
}

// Null while there is no canvas view; callers must check before using the path.
const char* MainView::getTempFilePath() const {
    return m_pDrawView ? m_pDrawView->getTempFilePath() : nullptr;
}

void MainView::setSaveFilePath(const char* path) {
    if (m_pDrawView) m_pDrawView->setSaveFilePath(path);
}

const char* MainView::getSaveFilePath() const {
    return m_pDrawView ? m_pDrawView->getSaveFilePath() : nullptr;
}

// The canvas view's zoom steps, each forwarded when the view exists.
#define MAIN_VIEW_FORWARD(operation)                                                                         \
    void MainView::operation() {                                                                             \
        if (m_pDrawView) m_pDrawView->operation();                                                           \
    }
// Expands to one MainView method per zoom step; each does nothing without a canvas view.
MAIN_VIEW_FORWARD(canvasZoomLeft)
MAIN_VIEW_FORWARD(canvasZoomRight)
MAIN_VIEW_FORWARD(canvasZoomUp)
MAIN_VIEW_FORWARD(canvasZoomDown)
MAIN_VIEW_FORWARD(layerZoomLeft)
MAIN_VIEW_FORWARD(layerZoomRight)
MAIN_VIEW_FORWARD(layerZoomUp)
MAIN_VIEW_FORWARD(layerZoomDown)
#undef MAIN_VIEW_FORWARD

void MainView::applyTransform(bool apply) {
    if (m_pDrawView) m_pDrawView->applyTransform(apply);
}

// -1 without a canvas view, otherwise the canvas view's own result.
int MainView::registPlugin(DW_PLUGIN_MODULE* table, void* userData) {
    return m_pDrawView ? m_pDrawView->registPlugin(table, userData) : -1;
}

int MainView::runPlugin(DW_PLUGIN_ID id) { return m_pDrawView ? m_pDrawView->runPlugin(id) : -1; }

// ---- tools -----------------------------------------------------------------------------------------------

// The tool panel's buttons, each pressed when the panel exists.
#define MAIN_VIEW_TOOL(operation)                                                                            \
    void MainView::operation() {                                                                             \
        if (m_pToolPanel) m_pToolPanel->operation();                                                         \
    }
// Expands to one method per tool; each presses the matching tool-panel method and is silent while
// the panel is null.
MAIN_VIEW_TOOL(toolSelection)
MAIN_VIEW_TOOL(toolBrush)
MAIN_VIEW_TOOL(toolEraser)
MAIN_VIEW_TOOL(toolText)
MAIN_VIEW_TOOL(toolImage)
MAIN_VIEW_TOOL(toolPlay)
MAIN_VIEW_TOOL(toolPickColor)
MAIN_VIEW_TOOL(toolCanvasZoom)
#undef MAIN_VIEW_TOOL

void MainView::setColor(int r, int g, int b) {
    // Only the colour panel is set here. The canvas colour follows only if the panel posts
    // notificationColorPickerValueChanged, which colorPickerValueChanged then forwards.
    if (m_pColorPanel) m_pColorPanel->setRGBColor(r, g, b);
}

// Removes any earlier caret first, so at most one child carries kTextCaretTag. With anchor (0, 0),
// `point` is the caret's lower-left corner. The caret blinks once per second until it is removed.
void MainView::addFocusOnCanvas(const CCPoint& point) {
    removeFocusOnCanvas();
    m_pCaret = CCSprite::create(kCaretPicture);
    if (!m_pCaret) return;
    m_pCaret->setAnchorPoint(CCPoint(0, 0));
    m_pCaret->setPosition(point);
    addChild(m_pCaret, 0, kTextCaretTag);
    m_pCaret->runAction(CCRepeatForever::create(CCBlink::create(1.0f, 1)));
    if (m_pTextBar) m_pTextBar->touchEditBox();
}

void MainView::removeFocusOnCanvas() {
    // Cleanup is true, so the endless blink action stops together with the sprite.
    removeChildByTag(kTextCaretTag, true);
    m_pCaret = nullptr;
}

void MainView::setBrushBarCurrentBrush() {
    if (m_pBrushesBar) m_pBrushesBar->setCurrentBrush();
}

void MainView::setEraserBarCurrentEraser() {
    if (m_pEraserBar) m_pEraserBar->setCurrentEraser();
}

// ---- tool states -----------------------------------------------------------------------------------------

void MainView::setState(tagDaubworkState state, const char* name, void (MainView::*before)(),
                        void (MainView::*after)()) {
    if (!m_pDrawView) return;
    if (before) (this->*before)();
    m_pDrawView->setDaubworkState(state);
    if (after) (this->*after)();
    setDaubworkState(name);
}

void MainView::setStateSelection(CCObject*) {
    // Selection hides the bars before the canvas switches; pick-colour, further down, hides them
    // after it.
    setState(kDaubworkStateSelection, "kDaubworkStateSelection", &MainView::allBarDisappear, nullptr);
}
void MainView::setStateLayerPos(CCObject*) {
    setState(kDaubworkStateLayerPos, "kDaubworkStateLayerPos", nullptr, nullptr);
}
void MainView::setStateTransform(CCObject*) {
    setState(kDaubworkStateTransform, "kDaubworkStateTransform", nullptr, nullptr);
}
void MainView::setStateDraw(CCObject*) {
    setState(kDaubworkStateDraw, "kDaubworkStateDraw", nullptr, &MainView::setBrushBarCurrentBrush);
}
void MainView::setStateEraser(CCObject*) {
    setState(kDaubworkStateEraser, "kDaubworkStateEraser", nullptr, &MainView::setEraserBarCurrentEraser);
}
void MainView::setStateText(CCObject*) {
    setState(kDaubworkStateText, "kDaubworkStateText", nullptr, nullptr);
}
void MainView::setStateCanvasZoom(CCObject*) {
    setState(kDaubworkStateCanvasZoom, "kDaubworkStateCanvasZoom", nullptr, nullptr);
}
void MainView::setStateLayerZoom(CCObject*) {
    setState(kDaubworkStateLayerZoom, "kDaubworkStateLayerZoom", nullptr, nullptr);
}
void MainView::setStatePickColor(CCObject*) {
    setState(kDaubworkStatePickColor, "kDaubworkStatePickColor", nullptr, &MainView::allBarDisappear);
}
void MainView::setStateImage(CCObject*) {
    setState(kDaubworkStateImage, "kDaubworkStateImage", nullptr, nullptr);
}

// ---- panels and bars -------------------------------------------------------------------------------------

void MainView::showToolPanel(bool show) {
    // The flag is recorded even when the panel is null, so the shown state reads back the same
    // either way.
    m_bToolPanelShow = show;
    if (!m_pToolPanel) return;
    m_pToolPanel->enable(show);
    if (!show) m_pToolPanel->removeMouseTrackingArea();
}

void MainView::showColorPanel(bool show) {
    m_bColorPanelShow = show;
    if (!m_pColorPanel) return;
    if (show) {
        m_pColorPanel->enable(true);
        return;
    }
    // Cleanup is false, so the colour panel keeps its actions and can be shown again with
    // enable(true).
    removeChild(m_pColorPanel, false);
    m_pColorPanel->removeMouseTrackingArea();
}

void MainView::showLayerPanel(bool show) {
    m_bLayerPanelShow = show;
    if (!m_pLayerPanel) return;
    if (show) {
        m_pLayerPanel->enable(true);
        // Recorded so that scrollWheel can send the wheel to the layer panel while it is open.
        m_mapOpenPanels[kLayerPanelKey] = m_pLayerPanel;
        return;
    }
    removeChild(m_pLayerPanel, false);
    m_pLayerPanel->removeMouseTrackingArea();
    m_mapOpenPanels.erase(kLayerPanelKey);
}

// Hiding removes every bar and the strip's mouse tracking. Showing brings up the bar of the
// canvas's present state and tracks the strip again. Without a canvas view the state is taken as
// selection, which has no bar.
void MainView::showPropertyPanel(bool show) {
    // Set first because barAppear refuses to add a bar while this flag is false; the switch below
    // depends on it.
    m_bPropertyPanelShow = show;
    if (!show) {
        allBarDisappear();
        removeMouseTrackingArea(kPropertyBarArea);
        return;
    }
    switch (m_pDrawView ? m_pDrawView->getDaubworkState() : kDaubworkStateSelection) {
    case kDaubworkStateDraw:
        brushBarAppear(nullptr);
        break;
    case kDaubworkStateEraser:
        eraserBarAppear(nullptr);
        break;
    case kDaubworkStateText:
        textBarAppear(nullptr);
        break;
    case kDaubworkStateCanvasZoom:
        zoomBarAppear(nullptr);
        break;
    case kDaubworkStateImage:
        imageFiltersBarAppear(nullptr);
        break;
    default:
        break;
    }
    const CCSize visible = CCDirector::sharedDirector()->getVisibleSize();
    addMouseTrackingArea(kPropertyBarArea, 0, visible.height - kPropertyBarHeight, visible.width,
                         kPropertyBarHeight);
}

void MainView::showToolPanel() {
    if (m_pToolPanel) m_pToolPanel->enable(true);
}

void MainView::showColorPanel() {
    if (m_pColorPanel) m_pColorPanel->enable(true);
}

// Each removal is guarded by getChildByTag, so bars that are absent are skipped and the call can
// be repeated safely.
void MainView::allBarDisappear() {
    // Removal keeps each bar alive (the root layer holds it) and its actions with it.
    if (getChildByTag(kTagLayerPosBar)) removeChildByTag(kTagLayerPosBar, false);
    if (getChildByTag(kTagTransformBar)) {
        removeChildByTag(kTagTransformBar, false);
        if (m_pTransformBar) m_pTransformBar->setVisible(false);
    }
    if (getChildByTag(kTagBrushesBar)) removeChildByTag(kTagBrushesBar, false);
    if (getChildByTag(kTagZoomBar)) removeChildByTag(kTagZoomBar, false);
    if (getChildByTag(kTagTextBar)) {
        if (m_pTextBar) m_pTextBar->setTextBarVisible(false);
        removeChildByTag(kTagTextBar, false);
    }
    if (getChildByTag(kTagEraserBar)) removeChildByTag(kTagEraserBar, false);
    if (getChildByTag(kTagPlayBar)) removeChildByTag(kTagPlayBar, false);
    if (getChildByTag(kTagImageFiltersBar)) removeChildByTag(kTagImageFiltersBar, false);
}

// Clears every bar, then adds `bar` at z-order 1, above the canvas at 0. whateverTheStrip skips
// the property-panel check; only the play bar passes true. Returns true only when the bar was
// added, so callers may then use the bar without a null check. A null bar still clears the others.
bool MainView::barAppear(CCNode* bar, int tag, bool whateverTheStrip) {
    if (!whateverTheStrip && !m_bPropertyPanelShow) return false;
    allBarDisappear();
    if (!bar) return false;
    addChild(bar, 1, tag);
    return true;
}

void MainView::textBarAppear(CCObject*) {
    // The text bar is made visible only after barAppear has added it, which also guarantees that
    // m_pTextBar is not null.
    if (barAppear(m_pTextBar, kTagTextBar, false)) m_pTextBar->setTextBarVisible(true);
}
void MainView::imageFiltersBarAppear(CCObject*) { barAppear(m_pImageFiltersBar, kTagImageFiltersBar, false); }
void MainView::appearLayerPosBar(CCObject*) { barAppear(m_pLayerPosBar, kTagLayerPosBar, false); }
void MainView::transformBarAppear(CCObject*) {
    if (barAppear(m_pTransformBar, kTagTransformBar, false)) m_pTransformBar->setVisible(true);
}
void MainView::brushBarAppear(CCObject*) { barAppear(m_pBrushesBar, kTagBrushesBar, false); }
void MainView::zoomBarAppear(CCObject*) { barAppear(m_pZoomBar, kTagZoomBar, false); }
void MainView::eraserBarAppear(CCObject*) { barAppear(m_pEraserBar, kTagEraserBar, false); }
void MainView::playBarAppear(CCObject*) {
    // The play bar is reset each time it appears, even while the property strip is hidden.
    if (barAppear(m_pPlayBar, kTagPlayBar, true)) m_pPlayBar->reset();
}

void MainView::colorPickerValueChanged(CCObject*) {
    if (!m_pColorPanel || !m_pDrawView) return;
    // Zeroed first, so an unchanged out-parameter sends black for that component.
    int r = 0, g = 0, b = 0;
    m_pColorPanel->getRGBColor(r, g, b);
    m_pDrawView->setCurrentColor(r, g, b);
}

void MainView::onUndo(CCObject*) {
    if (m_pDrawView) m_pDrawView->onUndo();
}

void MainView::onRedo(CCObject*) {
    if (m_pDrawView) m_pDrawView->onRedo();
}

void MainView::openBgImagPanel(CCObject*) {
    if (!m_pBackgroundPanel) return;
    m_pBackgroundPanel->enable(true);
    // Recorded so that scrollWheel can reach the background panel while it is open.
    m_mapOpenPanels[kBackgroundPanelKey] = m_pBackgroundPanel;
}

void MainView::openAddBrushPanel(CCObject*) {
    // If the panel is already a child, a second request does nothing, so repeated posts cannot
    // start overlapping slides.
    if (getChildByTag(kTagAddBrushPanel)) return;
    if (m_pAddBrushPanel) {
        m_pAddBrushPanel->enable(true);
    } else {
        // Created once, on the first request, and reused after that; this layer becomes its
        // delegate and parent layer.
        m_pAddBrushPanel = AddBrushPanel::create();
        if (!m_pAddBrushPanel) return;
        m_pAddBrushPanel->setContentSize(CCSize(kAddBrushPanelWidth, kAddBrushPanelHeight));
        m_pAddBrushPanel->setTag(kTagAddBrushPanel);
        m_pAddBrushPanel->setPanelDelegate(this);
        m_pAddBrushPanel->setTitle("Favorite Brushes Selector");
        m_pAddBrushPanel->setParentLayer(this);
    }
    const CCSize visible = CCDirector::sharedDirector()->getVisibleSize();
    m_pAddBrushPanel->setZOrder(0);
    // The panel starts at the top edge of the view and slides down in half a second. For a
    // 768-high view it goes from y 768 to y 288 minus kPropertyBarHeight, because its end point is
    // visible.height - 480 - kPropertyBarHeight.
    m_pAddBrushPanel->setPosition(CCPoint(kAddBrushPanelX, visible.height));
    m_pAddBrushPanel->runAction(CCMoveTo::create(
        kPanelSlideSeconds,
        CCPoint(kAddBrushPanelX, visible.height - kAddBrushPanelHeight - kPropertyBarHeight)));
}

// Runs only while the panel is in the scene. The panel slides back up to y visible.height, and
// only after the slide does CloseAddBrushNow disable it.
void MainView::CloseAddBrushPanel() {
    if (!m_pAddBrushPanel || !m_pAddBrushPanel->getParent()) return;
    const CCSize visible = CCDirector::sharedDirector()->getVisibleSize();
    m_pAddBrushPanel->runAction(CCSequence::createWithTwoActions(
        CCMoveTo::create(kPanelSlideSeconds, CCPoint(kAddBrushPanelX, visible.height)),
        CCCallFunc::create(this, callfunc_selector(MainView::CloseAddBrushNow))));
}

void MainView::CloseAddBrushNow() {
    // Checks the parent again because the panel may have left the scene during the half-second
    // slide.
    if (m_pAddBrushPanel && m_pAddBrushPanel->getParent()) m_pAddBrushPanel->enable(false);
}

void MainView::openImageFiltersNamePanel(CCObject*) {
    // addChild passes no tag here, so the guard only matches when the panel itself carries
    // kTagImageFiltersNamePanel.
    if (m_pImageFiltersNamePanel && !getChildByTag(kTagImageFiltersNamePanel))
        addChild(m_pImageFiltersNamePanel, 1);
}

// Opening either text path panel (this one or the advanced one below) turns on the text layer's
// Bezier display. closePanel and setPopUpPanelDisapper turn it off again.
void MainView::openPointBezierPathPanel(CCObject*) {
    if (m_pPointBezierPathPanel) m_pPointBezierPathPanel->enable(true);
    if (m_pDrawView) m_pDrawView->setLayerTextShowBezier(true);
}

void MainView::openAdvancedFeaturesPanel(CCObject*) {
    if (m_pTextAdvancedFeaturesPanel) m_pTextAdvancedFeaturesPanel->enable(true);
    if (m_pDrawView) m_pDrawView->setLayerTextShowBezier(true);
}

// One play view at a time, built from the canvas's temporary file and bounds. The bounds start at
// zero in case the canvas view leaves them unset. The play view covers the whole visible area at
// z-order 1.
void MainView::openPlayPanel(CCObject*) {
    if (m_pPlayView || !m_pDrawView) return;
    int x = 0, y = 0, w = 0, h = 0;
    m_pDrawView->getBoundsRect(&x, &y, &w, &h);
    m_pPlayView = PlayView::create(m_pDrawView->getTempFilePath(), VL_RECT{x, y, w, h});
    if (!m_pPlayView) return;
    m_pPlayView->setPosition(CCPoint(0, 0));
    m_pPlayView->setContentSize(CCDirector::sharedDirector()->getVisibleSize());
    addChild(m_pPlayView, 1);
}

void MainView::playEdit(CCObject*) {
    if (!m_pPlayView) return;
    const char* path = nullptr;
    VL_RECT view{};
    // The play view fills in the path and the view rectangle. Both go to the canvas before
    // playExit releases the play view.
    m_pPlayView->playEdit(&path, &view, nullptr);
    if (m_pDrawView) m_pDrawView->playEdit(path, &view);
    playExit(nullptr);
    // The edited play result is a new, unnamed document, so the window title resets.
    setWindowTitle("Untitled");
}

// The play view is removed with cleanup and then released, so its actions stop and the pointer is
// null for the next openPlayPanel. The brush tool is selected again afterwards.
void MainView::playExit(CCObject*) {
    if (!m_pPlayView) return;
    removeChild(m_pPlayView, true);
    CC_SAFE_RELEASE_NULL(m_pPlayView);
    toolBrush();
}

// Closes each pop-up that is both present and visible. The background panel also leaves the wheel
// map, the two text path panels turn off the Bezier display, and the add-brush panel slides away
// instead of vanishing at once.
void MainView::setPopUpPanelDisapper(CCObject*) {
    CCNode* background = getChildByTag(kTagBackgroundPanel);
    if (background && background->isVisible() && m_pBackgroundPanel) {
        m_pBackgroundPanel->enable(false);
        m_mapOpenPanels.erase(kBackgroundPanelKey);
    }
    CCNode* path = getChildByTag(kTagPointBezierPathPanel);
    if (path && path->isVisible() && m_pPointBezierPathPanel) {
        m_pPointBezierPathPanel->enable(false);
        if (m_pDrawView) m_pDrawView->setLayerTextShowBezier(false);
    }
    CCNode* brushes = getChildByTag(kTagAddBrushPanel);
    if (brushes && brushes->isVisible()) CloseAddBrushPanel();
    CCNode* advanced = getChildByTag(kTagTextAdvancedFeaturesPanel);
    if (advanced && advanced->isVisible() && m_pTextAdvancedFeaturesPanel) {
        m_pTextAdvancedFeaturesPanel->enable(false);
        if (m_pDrawView) m_pDrawView->setLayerTextShowBezier(false);
    }
    CCNode* filters = getChildByTag(kTagImageFiltersNamePanel);
    if (filters && filters->isVisible() && m_pImageFiltersNamePanel) m_pImageFiltersNamePanel->enable(false);
}

// Expects a CCDictionary of CCFloat values; any other object is ignored. An open layer panel under
// the pointer gets the wheel first, then an open background panel. Otherwise dy / 100 is added to
// the zoom ratio, so a dy of 5 raises a ratio of 1.0 to 1.05.
void MainView::scrollWheel(CCObject* object) {
    const auto* wheel = dynamic_cast<const CCDictionary*>(object);
    if (!wheel) return;
    const CCPoint point(floatForKey(wheel, "MousePositionX"), floatForKey(wheel, "MousePositionY"));
    const float dx = floatForKey(wheel, "WheelDeltaX"), dy = floatForKey(wheel, "WheelDeltaY");
    if (m_mapOpenPanels.count(kLayerPanelKey) && m_pLayerPanel && rectContains(m_pLayerPanel, point)) {
        m_pLayerPanel->scrollWheel(dx, dy);
        return;
    }
    if (m_mapOpenPanels.count(kBackgroundPanelKey) && m_pBackgroundPanel &&
        rectContains(m_pBackgroundPanel, point)) {
        m_pBackgroundPanel->scrollWheel(dx, dy);
        return;
    }
    if (m_pZoomBar) m_pZoomBar->setZoomRatio(m_pZoomBar->getZoomRatio() + dy / 100);
}

// ---- the panels' delegate --------------------------------------------------------------------------------

void MainView::closePanel(CCNode* panel) {
    // The add-brush panel slides out. Any other CIPanel is disabled at once. The checks below then
    // clear the matching shown flags and map entries and tell the host which panel closed: 0 for
    // tools, 1 for colour, 2 for layers.
    if (!panel) return;
    if (same(panel, getChildByTag(kTagAddBrushPanel))) {
        CloseAddBrushPanel();
    } else if (auto* closing = dynamic_cast<CIPanel*>(panel)) {
        closing->enable(false);
    }
    if (same(panel, m_pBackgroundPanel)) m_mapOpenPanels.erase(kBackgroundPanelKey);
    if (same(panel, m_pToolPanel)) {
        m_bToolPanelShow = false;
        ::closePanel(0);
    }
    if (same(panel, m_pColorPanel)) {
        m_bColorPanelShow = false;
        ::closePanel(1);
    }
    if (same(panel, m_pLayerPanel)) {
        m_mapOpenPanels.erase(kLayerPanelKey);
        m_bLayerPanelShow = false;
        ::closePanel(2);
    }
    if ((same(panel, m_pPointBezierPathPanel) || same(panel, m_pTextAdvancedFeaturesPanel)) && m_pDrawView)
        m_pDrawView->setLayerTextShowBezier(false);
}

// Minimising and resizing leave every panel as it is.
void MainView::minimizePanel(CCNode*) {}

void MainView::resizePanel(CCNode*) {}

// Done on the background panel closes it; done on the add-brush panel makes the brushes bar reload
// its brushes. Other panels are ignored.
void MainView::donePanel(CCNode* panel) {
    if (!panel) return;
    if (same(panel, m_pBackgroundPanel)) closePanel(panel);
    if (same(panel, m_pAddBrushPanel) && m_pBrushesBar) m_pBrushesBar->refreshBrushes();
}

// The notification's form of donePanel. An object that is not a node becomes null, and the call
// returns at once.
void MainView::donePanel(CCObject* panel) { donePanel(dynamic_cast<CCNode*>(panel)); }

// ---- import copies ---------------------------------------------------------------------------------------

std::string MainView::importCopyPath(const std::string& documents, double now, const std::string& path) {
    std::string extension;
    const size_t dot = path.rfind('.');
    if (dot != std::string::npos && path.find('/', dot) == std::string::npos) extension = path.substr(dot);
    // Six decimals with a point whatever the user's locale.
    char stamp[64];
    const auto written = std::to_chars(stamp, stamp + sizeof stamp, now, std::chars_format::fixed, 6);
    std::string copy = documents + "/" + std::string(stamp, written.ptr) + extension;
    // The name comes from the user's file: a path the engine's buffers cannot hold is refused, not cut.
    if (copy.size() >= kImportCopyPathLimit) return {};
    return copy;
}

std::string MainView::copyForImport(const char* path) {
    if (!path || !*path) return {};
    // The folder is made if missing and any error from that is ignored; a folder that still cannot
    // be written to makes the copy fail below, which is reported.
    const std::string documents = getDocumentPath();
    std::error_code ec;
    std::filesystem::create_directories(documents, ec); // a new user may have no documents folder yet
    // The time is read once, so the name built from it and the file written under it always match.
    const std::string copy = importCopyPath(documents, getTimeSince1970(), path);
    if (copy.empty()) {
        std::fprintf(stderr, "Import refused: the copy's path for %s is too long\n", path);
        return {};
    }
    // The copy keeps the user's file out of the editor's hands. A failed copy is reported and
    // gives the empty path that importImage and importBackgroundImage treat as no import.
    if (!CopyFile(path, copy.c_str())) {
        std::fprintf(stderr, "Import failed: %s could not be copied to %s\n", path, copy.c_str());
        return {};
    }
    return copy;
}
