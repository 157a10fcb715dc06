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
#include <filesystem>
#include <system_error>

using namespace cocos2d;

namespace {

// Keys of m_mapOpenPanels. The background and layer panels are entered under them while open, and
// scrollWheel sends the wheel to one of them only while its key is in the map and the pointer lies
// over it.
constexpr const char* kBackgroundPanelKey = "BackgroundPanel";
constexpr const char* kLayerPanelKey = "LayerPanel";
// The picture of the blinking text caret that addFocusOnCanvas puts on the canvas. When it cannot
// be made, there is no caret and the text bar's edit box is not touched.
constexpr const char* kCaretPicture = "text_spacing.png";
constexpr int kTextBarEditBoxTag = 201;
// The favourite-brush panel: its size, where it slides in from and to, and how fast.
constexpr float kAddBrushPanelWidth = 300.0f;
// The panel keeps its height while it slides. It starts at y = visible.height and ends at
// visible.height − 480 − kPropertyBarHeight. With an 800-high visible area and a strip of height
// h, it goes from 800 to 320 − h.
constexpr float kAddBrushPanelHeight = 480.0f;
// Only y moves when the panel opens and closes. x stays at 400 both ways.
constexpr float kAddBrushPanelX = 400.0f;
// The same half second is used for sliding in (openAddBrushPanel) and sliding out
// (CloseAddBrushPanel).
constexpr float kPanelSlideSeconds = 0.5f;
// One cell size is given both to the canvas view's table and to the layer panel's table.
constexpr float kTableCellWidth = 200.0f;
constexpr float kTableCellHeight = 50.0f;
// The filter list hangs under the filter bar's combo box, tall enough for most of the catalogue.
constexpr float kFilterListX = 75.0f;
// The list is placed with its top at the strip's lower edge: y = visible.height −
// kPropertyBarHeight − 330, with x at 75.
constexpr float kFilterListWidth = 200.0f;
constexpr float kFilterListHeight = 330.0f;

// The engine's shared notification centre, which every observer row is added to and removed from.
CCNotificationCenter* centre() { return CCNotificationCenter::sharedNotificationCenter(); }

// Reads a CCFloat stored under `key`. It gives 0 when the key is absent or holds another type, so
// a wheel event without a delta changes nothing.
float floatForKey(const CCDictionary* dictionary, const char* key) {
    const auto* value = dynamic_cast<const CCFloat*>(dictionary->objectForKey(key));
    return value ? value->getValue() : 0.0f;
}

// Tests in the parent's coordinates, taking the node's position as its lower left corner and
// ignoring anchor, scale and rotation. A node at (100, 50) with size 200×300 contains (150, 60)
// but not (350, 60).
bool rectContains(const CCNode* node, const CCPoint& point) {
    const CCPoint& at = node->getPosition();
    const CCSize& size = node->getContentSize();
    return CCRect(at.x, at.y, size.width, size.height).containsPoint(point);
}

// Nodes the root layer holds as children or in its open-panel map, compared by identity.
bool same(const CCNode* a, const CCNode* b) { return a != nullptr && a == b; }

// What the registry knows of each kind: the class of its panels and its tag among the root layer's
// children.
template <class Panel> bool isA(const CCNode* node) { return dynamic_cast<const Panel*>(node) != nullptr; }

// One row per panel kind. isKind accepts a node only when it is of the kind's class, and tag is
// the tag holdPanel gives the node. kCCNodeTagInvalid means the node's own tag is left as it is.
struct PanelKindInfo {
    bool (*isKind)(const CCNode* node);
    int tag;
};

// In tagPanelKind's order.
constexpr PanelKindInfo kPanelKinds[kPanelKindCount] = {
    {&isA<ToolPanel>, kTagToolPanel},
    {&isA<ColorPanel>, kTagColorPanel},
    {&isA<LayerPanel>, kTagLayerPanel},
    {&isA<BrushesBar>, kTagBrushesBar},
    {&isA<ImageFiltersBar>, kTagImageFiltersBar},
    {&isA<BackgroundPanel>, kTagBackgroundPanel},
    {&isA<AddBrushPanel>, kTagAddBrushPanel},
    {&isA<LayerPosBar>, kTagLayerPosBar},
    {&isA<TransformBar>, kTagTransformBar},
    {&isA<TextBar>, kTagTextBar},
    {&isA<ZoomBar>, kTagZoomBar},
    {&isA<EraserBar>, kTagEraserBar},
    {&isA<PointBezierPathPanel>, kTagPointBezierPathPanel},
    {&isA<ImageFiltersNamePanel>, kTagImageFiltersNamePanel},
    {&isA<PlayBar>, kTagPlayBar},
    {&isA<PlayView>, kCCNodeTagInvalid}, // added and removed by itself, never looked up by tag
    {&isA<TextAdvancedFeaturesPanel>, kTagTextAdvancedFeaturesPanel},
};

// The kind whose panels are of class Panel, from the table above.
template <class Panel> constexpr tagPanelKind kindOf() {
    // Runs at compile time, comparing the address of each row's isA instantiation with isA<Panel>.
    // Each class has its own instantiation, so the first row whose test is for Panel wins.
    for (int kind = 0; kind < kPanelKindCount; ++kind)
        if (kPanelKinds[kind].isKind == &isA<Panel>) return tagPanelKind(kind);
    // Not found. held() turns this value into a compile error through its static_assert.
    return kPanelKindCount;
}

} // namespace

// Gives the held panel of class Panel, or null when none is held. The kind is found at compile
// time from kPanelKinds, so asking for a class that is not in the table does not compile.
template <class Panel> Panel* MainView::held() const {
    constexpr tagPanelKind kind = kindOf<Panel>();
    // Stops held<SomeNode>() from indexing m_panels at kPanelKindCount, which is one past the end.
    static_assert(kind != kPanelKindCount, "not a panel the root layer holds");
    // The registry takes a node of a kind only when it is of the kind's class.
    return static_cast<Panel*>(m_panels[kind].node);
}

// Two-phase creation: the object is constructed, then init() runs. A failed init deletes the
// object and returns null, so callers only ever get a fully set-up layer.
MainView* MainView::create() {
    auto* view = new MainView;
    if (!view->init()) {
        delete view;
        return nullptr;
    }
    return view;
}

// Order matters here. The canvas view must exist before addObservers, because the canvas rows take
// m_pDrawView as their target. The tracking area for the top strip comes last.
bool MainView::init() {
    if (!CCLayer::init()) return false;
    CCDirector* director = CCDirector::sharedDirector();
    const CCSize visible = director->getVisibleSize();
    const CCPoint origin = director->getVisibleOrigin();

    // When the canvas view cannot be made, init fails and create() deletes the layer.
    m_pDrawView = DrawView::create();
    if (!m_pDrawView) return false;
    m_pDrawView->setPosition(origin);
    m_pDrawView->setContentSize(visible);
    // The same cell size the layer panel's table gets in makeLayerPanels.
    m_pDrawView->setTableViewCellSize(CCSize(kTableCellWidth, kTableCellHeight));
    addChild(m_pDrawView, 0);

    addObservers();
    // Covers the property strip along the top: x 0, y visible.height − kPropertyBarHeight, the
    // full width, strip height. showPropertyPanel(true) adds the same rectangle again after
    // showPropertyPanel(false) removed it.
    addMouseTrackingArea(kPropertyBarArea, 0, visible.height - kPropertyBarHeight, visible.width,
                         kPropertyBarHeight);
    return true;
}

// Observers go first, so no handler runs on a half-dismantled layer; the canvas view goes after it left the
// scene graph, and takes the plug-in and the document with it; the panels held go last.
MainView::~MainView() {
    removeObservers();
    removeAllChildrenWithCleanup(true);
    // The caret sprite was a child and went with removeAllChildrenWithCleanup, so the pointer is
    // only cleared here.
    m_pCaret = nullptr;
    CC_SAFE_RELEASE_NULL(m_pDrawView);
    // Each registry slot holds one reference, whichever owner it has, so a single release balances
    // it.
    for (HeldPanel& entry : m_panels) CC_SAFE_RELEASE_NULL(entry.node);
    // The map only points at panels, and those panels have just been released.
    m_mapOpenPanels.clear();
}

// ---- observers -------------------------------------------------------------------------------------------

std::array<HeldPanel, kPanelKindCount> MainView::emptyRegistry() {
    // Every slot starts empty, with its tag from kPanelKinds and Program as owner. holdPanel sets
    // the real owner when a panel arrives.
    std::array<HeldPanel, kPanelKindCount> panels;
    for (int kind = 0; kind < kPanelKindCount; ++kind)
        panels[kind] = HeldPanel{tagPanelKind(kind), nullptr, kPanelKinds[kind].tag, PanelOwner::Program};
    return panels;
}

// Each row is a notification name, the receiver (the root layer, the canvas view, or a panel kind
// used as an index into m_panels) and a selector. targetOf reads any value other than the two
// fixed receivers as an index into m_panels. The table is built once and shared by add, remove and
// rebind. The donePanel row needs explicit casts to pick the CCObject* overload.
const std::array<MainView::Observer, MainView::kObserverCount>& MainView::observerTable() {
    constexpr int root = kObserverRoot;
    constexpr int canvas = kObserverCanvas;
    static const std::array<Observer, kObserverCount> table = {{
        {kNotificationColorPickerValueChanged, root, callfuncO_selector(MainView::colorPickerValueChanged)},
        {kNotificationBackgroundPanelOpen, root, callfuncO_selector(MainView::openBgImagPanel)},
        {kNotificationActiveAddBrushPanel, root, callfuncO_selector(MainView::openAddBrushPanel)},
        {kNotificationBarTextAppear, root, callfuncO_selector(MainView::textBarAppear)},
        {kNotificationBarImageAppear, root, callfuncO_selector(MainView::imageFiltersBarAppear)},
        {kNotificationBarLayerPosAppear, root, callfuncO_selector(MainView::appearLayerPosBar)},
        {kNotificationBarTransformAppear, root, callfuncO_selector(MainView::transformBarAppear)},
        {kNotificationBarBrushAppear, root, callfuncO_selector(MainView::brushBarAppear)},
        {kNotificationBarZoomAppear, root, callfuncO_selector(MainView::zoomBarAppear)},
        {kNotificationUndo, root, callfuncO_selector(MainView::onUndo)},
        {kNotificationRedo, root, callfuncO_selector(MainView::onRedo)},
        {kNotificationBarEraserAppear, root, callfuncO_selector(MainView::eraserBarAppear)},
        {kNotificationOpenImageFiltersPanel, root, callfuncO_selector(MainView::openImageFiltersNamePanel)},
        {kNotificationTextOpenPointBezierPathPanel, root,
         callfuncO_selector(MainView::openPointBezierPathPanel)},
        {kNotificationTextFontChanged, canvas, callfuncO_selector(DrawView::setLayerTextFont)},
        {kNotificationTextEdgeColorChanged, kPanelKindTextBar, callfuncO_selector(TextBar::setEdgeColor)},
        {kNotificationTextFontColorChanged, kPanelKindTextBar, callfuncO_selector(TextBar::setFontColor)},
        {kNotificationZoomValue, canvas, callfuncO_selector(DrawView::zoom)},
        {kNotificationPlay, root, callfuncO_selector(MainView::openPlayPanel)},
        {kNotificationBarPlayAppear, root, callfuncO_selector(MainView::playBarAppear)},
        {kNotificationPlayEdit, root, callfuncO_selector(MainView::playEdit)},
        {kNotificationPlayExit, root, callfuncO_selector(MainView::playExit)},
        {kNotificationTextOpenAdvancedFeaturesPanel, root,
         callfuncO_selector(MainView::openAdvancedFeaturesPanel)},
        {kNotificationStateSelection, root, callfuncO_selector(MainView::setStateSelection)},
        {kNotificationStateLayerPos, root, callfuncO_selector(MainView::setStateLayerPos)},
        {kNotificationStateTransformLayer, root, callfuncO_selector(MainView::setStateTransform)},
        {kNotificationStateDraw, root, callfuncO_selector(MainView::setStateDraw)},
        {kNotificationStateEraser, root, callfuncO_selector(MainView::setStateEraser)},
        {kNotificationStateText, root, callfuncO_selector(MainView::setStateText)},
        {kNotificationStateCanvasZoom, root, callfuncO_selector(MainView::setStateCanvasZoom)},
        {kNotificationStateLayerZoom, root, callfuncO_selector(MainView::setStateLayerZoom)},
        {kNotificationStatePickColor, root, callfuncO_selector(MainView::setStatePickColor)},
        {kNotificationStateImage, root, callfuncO_selector(MainView::setStateImage)},
        {kNotificationSetTextBarFont, kPanelKindTextBar, callfuncO_selector(TextBar::setFontColor)},
        {kNotificationTabletPressure, canvas, callfuncO_selector(DrawView::pushPressure)},
        {kNotificationSetTextBarEditbox, kPanelKindTextBar, callfuncO_selector(TextBar::setText)},
        {kNotificationSetTextBarGeneralDrawingFormat, kPanelKindTextBar,
         callfuncO_selector(TextBar::setDrawingFormat)},
        {kNotificationSetEdgePanelAdvanceDrawingFormat, kPanelKindTextAdvancedFeaturesPanel,
         callfuncO_selector(TextAdvancedFeaturesPanel::setAdvancedDrawingFormat)},
        {kNotificationLayerPosSetLayerAlpha, kPanelKindLayerPosBar,
         callfuncO_selector(LayerPosBar::refreshLayerAlpha)},
        {kNotificationSetPointBezierPathPanel, kPanelKindPointBezierPathPanel,
         callfuncO_selector(PointBezierPathPanel::setPathType)},
        {kNotificationPopUpPanelDisappear, root, callfuncO_selector(MainView::setPopUpPanelDisapper)},
        {kNotificationSetBackgroundCell, kPanelKindLayerPanel,
         callfuncO_selector(LayerPanel::setBackgroundCell)},
        {kNotificationTableViewReloadCell, kPanelKindLayerPanel, callfuncO_selector(LayerPanel::updateCell)},
        {kNotificationSetImageFilterBar, kPanelKindImageFiltersBar,
         callfuncO_selector(ImageFiltersBar::setImageFiltersBar)},
        {kNotificationSetImageFilterBarColorBtn, kPanelKindImageFiltersBar,
         callfuncO_selector(ImageFiltersBar::setImageFiltersBarColorBtn)},
        {kNotificationBackgroundPanelDone, root,
         static_cast<SEL_CallFuncO>(static_cast<void (MainView::*)(CCObject*)>(&MainView::donePanel))},
        {kNotificationRightMouseDown, canvas, callfuncO_selector(DrawView::rightMouseDown)},
        {kNotificationRightMouseMove, canvas, callfuncO_selector(DrawView::rightMouseMove)},
        {kNotificationRightMouseUp, canvas, callfuncO_selector(DrawView::rightMouseUp)},
        {kNotificationScrollWheel, root, callfuncO_selector(MainView::scrollWheel)},
        {kNotificationSetZoomBar, kPanelKindZoomBar, callfuncO_selector(ZoomBar::setUIValue)},
        {kNotificationSetTransformBar, kPanelKindTransformBar, callfuncO_selector(TransformBar::setUIValue)},
    }};
    // The same table object on every call, so add, remove and rebind walk the same rows in the
    // same order.
    return table;
}

// Resolves a row's receiver. For a panel kind with no panel held it gives null, so that row is
// registered without a target until holdPanel rebinds it.
CCObject* MainView::targetOf(int observer) const {
    if (observer == kObserverRoot) return const_cast<MainView*>(this);
    if (observer == kObserverCanvas) return m_pDrawView;
    return m_panels[observer].node;
}

// Registers every row, including rows of panels not yet held. rebindObservers later moves those
// rows onto the panel once it is handed in.
void MainView::addObservers() {
    for (const Observer& row : observerTable())
        centre()->addObserver(targetOf(row.observer), row.selector, row.name, nullptr);
    // Set after registration. removeObservers and rebindObservers do nothing until it is set.
    m_bObserving = true;
}

void MainView::removeObservers() {
    // Makes a second call do nothing. The destructor calls this, and so may code before it.
    if (!m_bObserving) return;
    m_bObserving = false;
    // By (target, name): the rows of absent panels were registered without a target.
    for (const Observer& row : observerTable()) centre()->removeObserver(targetOf(row.observer), row.name);
}

// Moves only the rows of `kind` from one target to another. holdPanel moves them from null to the
// new node, and removePanel moves them from the node back to null. Before addObservers has run
// this does nothing, since addObservers registers each row with whatever targetOf gives at that
// time.
void MainView::rebindObservers(tagPanelKind kind, CCObject* from, CCObject* to) {
    if (!m_bObserving) return;
    for (const Observer& row : observerTable()) {
        if (row.observer != kind) continue;
        // Removal is by target and name, so the rows of other kinds that share the name stay
        // registered.
        centre()->removeObserver(from, row.name);
        centre()->addObserver(to, row.selector, row.name, nullptr);
    }
}

// ---- the panels it holds ---------------------------------------------------------------------------------

bool MainView::handInPanel(tagPanelKind kind, CCNode* panel) {
    // Refuses an out-of-range kind, a null panel, or a panel of another class. The class check is
    // what lets held() use static_cast.
    if (!validKind(kind) || !panel || !kPanelKinds[kind].isKind(panel)) return false;
    // Handing in the panel already held is accepted without a second retain.
    if (m_panels[kind].node == panel) return true;
    // The previous panel, if any, is unbound, taken out of the children and released before the
    // new one takes its slot.
    removePanel(kind);
    holdPanel(kind, panel, PanelOwner::Program);
    return true;
}

// Puts a node in the registry slot of `kind`, tags it and points the kind's observer rows at it.
void MainView::holdPanel(tagPanelKind kind, CCNode* node, PanelOwner owner) {
    HeldPanel& entry = m_panels[kind];
    entry.node = node;
    entry.owner = owner;
    // Either way the slot ends up holding exactly one reference, which removePanel's single
    // release gives back.
    if (owner == PanelOwner::Program) node->retain(); // the root layer's own panels come with theirs
    // The tag lets getChildByTag, allBarDisappear and barAppear find the panel once it is a child.
    // PlayView keeps its own tag.
    if (entry.tag != kCCNodeTagInvalid) node->setTag(entry.tag);
    rebindObservers(kind, nullptr, node);
}

// Undoes holdPanel. The observers are unbound first, so no notification reaches a panel that is
// being taken down. Then the panel is hidden, removed from the children with clean-up, dropped
// from the open-panel map, and released.
void MainView::removePanel(tagPanelKind kind) {
    if (!validKind(kind) || !m_panels[kind].node) return;
    CCNode* node = m_panels[kind].node;
    rebindObservers(kind, node, nullptr);
    if (auto* panel = dynamic_cast<CIPanel*>(node)) panel->enable(false);
    // A hidden panel may not be a child at this point; removeChild is called only when it is one.
    if (node->getParent() == this) removeChild(node, true);
    // Drops every open-panel entry that points at this node, whatever its key.
    std::erase_if(m_mapOpenPanels, [node](const auto& open) { return open.second == node; });
    // The slot is emptied before the release, so the registry never points at a node whose last
    // reference has been given back.
    m_panels[kind].node = nullptr;
    node->release();
}

// ---- image filter bar and filter list -------------------------------------------------------------------

bool MainView::makeImageFilterPanels() {
    // Makes the filter bar across the strip and the filter list under the bar's combo box, both
    // tied to the canvas view. Without a canvas view nothing is made and false is returned.
    if (!m_pDrawView) return false;
    const CCSize visible = CCDirector::sharedDirector()->getVisibleSize();
    ImageFiltersBar* bar = ImageFiltersBar::create();
    bar->setContentSize(CCSize(visible.width, kPropertyBarHeight));
    bar->setPosition(CCPoint(0, visible.height - kPropertyBarHeight));
    bar->SetView(m_pDrawView);
    ImageFiltersNamePanel* list = ImageFiltersNamePanel::create();
    list->setContentSize(CCSize(kFilterListWidth, kFilterListHeight));
    list->setPosition(CCPoint(kFilterListX, visible.height - kPropertyBarHeight - kFilterListHeight));
    list->SetView(m_pDrawView);
    list->setPanelDelegate(this);
    // When the bar is refused, the list is not handed in at all; the || skips it.
    if (!handInPanel(kPanelKindImageFiltersBar, bar) || !handInPanel(kPanelKindImageFiltersNamePanel, list))
        return false;
    // Known to the root layer as its parent, so that hiding it (enable(false)) takes it out again.
    list->setParentLayer(this);
    // The list starts hidden. openImageFiltersNamePanel adds it as a child when the filter
    // notification comes.
    list->enable(false);
    return true;
}

// ---- factories: brush and eraser bars --------------------------------------------------------------------

namespace {

// The property strip: the bars' size and place, along the top of the visible area.
template <class Bar> Bar* sizedForTheStrip(Bar* bar, BrushDelegate* canvas) {
    // Uses the visible origin as well as the visible size. With a 1280×800 visible area at origin
    // (0, 0) and strip height h, the bar gets size 1280×h at (0, 800 − h).
    CCDirector* director = CCDirector::sharedDirector();
    const CCSize visible = director->getVisibleSize();
    const CCPoint origin = director->getVisibleOrigin();
    bar->setContentSize(CCSize(visible.width, kPropertyBarHeight));
    bar->setPosition(CCPoint(origin.x, origin.y + visible.height - kPropertyBarHeight));
    bar->setBrushDelegate(canvas);
    return bar;
}

} // namespace

// Makes a brush bar placed and sized for the strip and bound to `canvas`. It is not put in the
// registry here.
BrushesBar* MainView::createBrushesBar(BrushDelegate* canvas) {
    return sizedForTheStrip(BrushesBar::create(), canvas);
}

EraserBar* MainView::createEraserBar(BrushDelegate* canvas) {
    return sizedForTheStrip(EraserBar::create(), canvas);
}

// False without a canvas view. The && keeps createBrushesBar from running in that case.
bool MainView::makeBrushesBar() {
    return m_pDrawView && handInPanel(kPanelKindBrushesBar, createBrushesBar(m_pDrawView));
}

bool MainView::makeEraserBar() {
    return m_pDrawView && handInPanel(kPanelKindEraserBar, createEraserBar(m_pDrawView));
}

// ---- forwarded to the canvas view -----------------------------------------------------------------------

void MainView::saveImage(unsigned char* buffer, int* width, int* height, const char** path) {
    // Without a canvas view the out-parameters are left as the caller passed them.
    if (m_pDrawView) m_pDrawView->saveImage(buffer, width, height, path);
}

void MainView::newImage() {
    if (!m_pDrawView) return;
    // A new document may change the current brush, so the brush bar is refreshed after it.
    m_pDrawView->newImage();
    setBrushBarCurrentBrush();
}

void MainView::openImage(const char* path) {
    if (!m_pDrawView) return;
    // Opening a file also refreshes the brush bar and resets the background panel's zoom, when
    // those panels are held.
    m_pDrawView->openImage(path);
    setBrushBarCurrentBrush();
    if (auto* panel = held<BackgroundPanel>()) panel->setZoomRatio(-1);
}

void MainView::importImage(const char* path) {
    // The canvas reads the copy in the documents folder and is also given the user's original
    // path. An empty copy path means the picture was refused and already reported, so nothing
    // reaches the canvas.
    const std::string copy = copyForImport(path, false);
    if (!copy.empty() && m_pDrawView) m_pDrawView->importImage(copy.c_str(), false, path);
}

void MainView::importBackgroundImage(const char* path) {
    // Same as importImage, but the copy goes to the canvas as its background picture.
    const std::string copy = copyForImport(path, true);
    if (!copy.empty() && m_pDrawView)
        m_pDrawView->setBackgroundImageShownAs(copy.c_str(), false, false, path);
}

void MainView::clearLayer() {
    if (m_pDrawView) m_pDrawView->clearLayer();
}

// False without a canvas view, so a program with no canvas never asks to save.
bool MainView::doesNeedSave() const { return m_pDrawView && m_pDrawView->doesNeedSave(); }

void MainView::setNeedSave(bool needSave) {
    if (m_pDrawView) m_pDrawView->setNeedSave(needSave);
}

const char* MainView::getTempFilePath() const {
    // Null without a canvas view, as getSaveFilePath gives too.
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
// Each expansion defines a member function that calls the canvas view's function of the same name
// when the view exists, and does nothing otherwise.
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

// -1 without a canvas view, as runPlugin gives too.
int MainView::registPlugin(DW_PLUGIN_MODULE* table, void* userData) {
    return m_pDrawView ? m_pDrawView->registPlugin(table, userData) : -1;
}

int MainView::runPlugin(DW_PLUGIN_ID id) { return m_pDrawView ? m_pDrawView->runPlugin(id) : -1; }

// ---- tools -----------------------------------------------------------------------------------------------

// The tool panel's buttons, each pressed when the panel exists.
#define MAIN_VIEW_TOOL(operation)                                                                            \
    void MainView::operation() {                                                                             \
        if (ToolPanel* tools = held<ToolPanel>()) tools->operation();                                        \
    }
// Each expansion defines a member function that calls the tool panel's button handler of the same
// name when the panel is held.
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
    // Sets the colour panel's colour when that panel is held.
    if (auto* panel = held<ColorPanel>()) panel->setRGBColor(r, g, b);
}

// Puts a blinking caret at `point`. Any earlier caret is removed first, so at most one child
// carries kTextCaretTag.
void MainView::addFocusOnCanvas(const CCPoint& point) {
    removeFocusOnCanvas();
    m_pCaret = CCSprite::create(kCaretPicture);
    // Without the caret picture, nothing more is done, not even touching the text bar.
    if (!m_pCaret) return;
    m_pCaret->setAnchorPoint(CCPoint(0, 0));
    m_pCaret->setPosition(point);
    addChild(m_pCaret, 0, kTextCaretTag);
    // A one-second blink with a single blink, repeated forever: the caret hides and shows once a
    // second until it is removed.
    m_pCaret->runAction(CCRepeatForever::create(CCBlink::create(1.0f, 1)));
    if (auto* panel = held<TextBar>()) panel->touchEditBox();
}

void MainView::removeFocusOnCanvas() {
    // Removal with clean-up also stops the repeating blink. m_pCaret is cleared because the sprite
    // is no longer a child.
    removeChildByTag(kTextCaretTag, true);
    m_pCaret = nullptr;
}

void MainView::setBrushBarCurrentBrush() {
    if (auto* panel = held<BrushesBar>()) panel->setCurrentBrush();
}

void MainView::setEraserBarCurrentEraser() {
    if (auto* panel = held<EraserBar>()) panel->setCurrentEraser();
}

// ---- tool states -----------------------------------------------------------------------------------------

void MainView::setState(tagDaubworkState state, const char* name, void (MainView::*before)(),
                        void (MainView::*after)()) {
    // Without a canvas view nothing happens, not even the call with the state's name. `before`
    // runs before the canvas changes state and `after` runs after it; the name goes to
    // setDaubworkState last.
    if (!m_pDrawView) return;
    if (before) (this->*before)();
    m_pDrawView->setDaubworkState(state);
    if (after) (this->*after)();
    setDaubworkState(name);
}

void MainView::setStateSelection(CCObject*) {
    // Selection hides every bar before the canvas changes state.
    setState(kDaubworkStateSelection, "kDaubworkStateSelection", &MainView::allBarDisappear, nullptr);
}
void MainView::setStateLayerPos(CCObject*) {
    setState(kDaubworkStateLayerPos, "kDaubworkStateLayerPos", nullptr, nullptr);
}
void MainView::setStateTransform(CCObject*) {
    setState(kDaubworkStateTransform, "kDaubworkStateTransform", nullptr, nullptr);
}
void MainView::setStateDraw(CCObject*) {
    // The brush bar is refreshed after the canvas is in draw state, so it shows the brush that
    // state uses.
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
    // Picking a colour hides the bars only after the canvas has changed state.
    setState(kDaubworkStatePickColor, "kDaubworkStatePickColor", nullptr, &MainView::allBarDisappear);
}
void MainView::setStateImage(CCObject*) {
    setState(kDaubworkStateImage, "kDaubworkStateImage", nullptr, nullptr);
}

// ---- panels and bars -------------------------------------------------------------------------------------

void MainView::showToolPanel(bool show) {
    // The flag records the request even when no tool panel is held.
    m_bToolPanelShow = show;
    ToolPanel* tools = held<ToolPanel>();
    if (!tools) return;
    tools->enable(show);
    // Hiding also drops the panel's mouse tracking area.
    if (!show) tools->removeMouseTrackingArea();
}

void MainView::showColorPanel(bool show) {
    m_bColorPanelShow = show;
    ColorPanel* colours = held<ColorPanel>();
    if (!colours) return;
    if (show) {
        colours->enable(true);
        return;
    }
    // The colour panel is hidden by taking it out of the children without clean-up, so it keeps
    // its actions. The registry still holds it.
    removeChild(colours, false);
    colours->removeMouseTrackingArea();
}

void MainView::showLayerPanel(bool show) {
    m_bLayerPanelShow = show;
    LayerPanel* layers = held<LayerPanel>();
    if (!layers) return;
    if (show) {
        layers->enable(true);
        // Entered in the map so that scrollWheel sends the wheel to the layer panel while it is
        // open.
        m_mapOpenPanels[kLayerPanelKey] = layers;
        return;
    }
    removeChild(layers, false);
    layers->removeMouseTrackingArea();
    m_mapOpenPanels.erase(kLayerPanelKey);
}

// Hiding takes away every bar and the strip's tracking area. Showing brings back only the bar of
// the canvas's current state and restores the same tracking area as init.
void MainView::showPropertyPanel(bool show) {
    m_bPropertyPanelShow = show;
    if (!show) {
        allBarDisappear();
        removeMouseTrackingArea(kPropertyBarArea);
        return;
    }
    // Without a canvas view this is treated as selection state, which shows no bar. Layer
    // position, transform, layer zoom and pick colour show none either.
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

// Shows the tool panel without touching m_bToolPanelShow, unlike showToolPanel(bool).
void MainView::showToolPanel() {
    if (auto* panel = held<ToolPanel>()) panel->enable(true);
}

void MainView::showColorPanel() {
    if (auto* panel = held<ColorPanel>()) panel->enable(true);
}

// Each bar is taken out only while it is a child, meaning it is shown. Removal is without
// clean-up, so a bar can be added again later as it was.
void MainView::allBarDisappear() {
    // Removal keeps each bar alive (the root layer holds it) and its actions with it.
    if (getChildByTag(kTagLayerPosBar)) removeChildByTag(kTagLayerPosBar, false);
    if (getChildByTag(kTagTransformBar)) {
        removeChildByTag(kTagTransformBar, false);
        // The transform bar is also made invisible; transformBarAppear makes it visible again.
        if (auto* panel = held<TransformBar>()) panel->setVisible(false);
    }
    if (getChildByTag(kTagBrushesBar)) removeChildByTag(kTagBrushesBar, false);
    if (getChildByTag(kTagZoomBar)) removeChildByTag(kTagZoomBar, false);
    if (getChildByTag(kTagTextBar)) {
        // The text bar is told it is hidden before it leaves the children.
        if (auto* panel = held<TextBar>()) panel->setTextBarVisible(false);
        removeChildByTag(kTagTextBar, false);
    }
    if (getChildByTag(kTagEraserBar)) removeChildByTag(kTagEraserBar, false);
    if (getChildByTag(kTagPlayBar)) removeChildByTag(kTagPlayBar, false);
    if (getChildByTag(kTagImageFiltersBar)) removeChildByTag(kTagImageFiltersBar, false);
}

// Shows one bar in the strip. It is refused while the strip is hidden, unless whateverTheStrip is
// set. Every bar is hidden first, even when this kind has no panel, so a false result after that
// point leaves the strip empty.
bool MainView::barAppear(tagPanelKind kind, bool whateverTheStrip) {
    if (!whateverTheStrip && !m_bPropertyPanelShow) return false;
    allBarDisappear();
    const HeldPanel& bar = m_panels[kind];
    if (!bar.node) return false;
    // Added at z 1 with the registry's tag, which lets allBarDisappear find it again.
    addChild(bar.node, 1, bar.tag);
    return true;
}

void MainView::textBarAppear(CCObject*) {
    // held<TextBar>() is not null here: barAppear returns true only when the kind's node exists.
    if (barAppear(kPanelKindTextBar, false)) held<TextBar>()->setTextBarVisible(true);
}
void MainView::imageFiltersBarAppear(CCObject*) { barAppear(kPanelKindImageFiltersBar, false); }
void MainView::appearLayerPosBar(CCObject*) { barAppear(kPanelKindLayerPosBar, false); }
void MainView::transformBarAppear(CCObject*) {
    if (barAppear(kPanelKindTransformBar, false)) held<TransformBar>()->setVisible(true);
}
void MainView::brushBarAppear(CCObject*) { barAppear(kPanelKindBrushesBar, false); }
void MainView::zoomBarAppear(CCObject*) { barAppear(kPanelKindZoomBar, false); }
void MainView::eraserBarAppear(CCObject*) { barAppear(kPanelKindEraserBar, false); }
void MainView::playBarAppear(CCObject*) {
    // Only the play bar shows while the strip is hidden. It is reset each time it appears.
    if (barAppear(kPanelKindPlayBar, true)) held<PlayBar>()->reset();
}

// Copies the colour panel's colour to the canvas. Both the panel and the canvas view are needed.
void MainView::colorPickerValueChanged(CCObject*) {
    ColorPanel* colours = held<ColorPanel>();
    if (!colours || !m_pDrawView) return;
    int r = 0, g = 0, b = 0;
    colours->getRGBColor(r, g, b);
    m_pDrawView->setCurrentColor(r, g, b);
}

void MainView::onUndo(CCObject*) {
    if (m_pDrawView) m_pDrawView->onUndo();
}

void MainView::onRedo(CCObject*) {
    if (m_pDrawView) m_pDrawView->onRedo();
}

// Opens the background panel and enters it in the open-panel map for scrollWheel.
void MainView::openBgImagPanel(CCObject*) {
    BackgroundPanel* backgrounds = held<BackgroundPanel>();
    if (!backgrounds) return;
    backgrounds->enable(true);
    m_mapOpenPanels[kBackgroundPanelKey] = backgrounds;
}

// Does nothing while the panel is a child, whether it is open or still sliding. The first call
// makes the panel and holds it with the root layer as owner; later calls reuse it. Each opening
// starts at the top edge and slides down under the strip.
void MainView::openAddBrushPanel(CCObject*) {
    if (getChildByTag(kTagAddBrushPanel)) return;
    AddBrushPanel* brushes = held<AddBrushPanel>();
    if (brushes) {
        brushes->enable(true);
    } else {
        brushes = AddBrushPanel::create();
        if (!brushes) return;
        brushes->setContentSize(CCSize(kAddBrushPanelWidth, kAddBrushPanelHeight));
        holdPanel(kPanelKindAddBrushPanel, brushes, PanelOwner::RootLayer); // tag 102
        brushes->setPanelDelegate(this);
        brushes->setTitle("Favorite Brushes Selector");
        brushes->setParentLayer(this);
    }
    const CCSize visible = CCDirector::sharedDirector()->getVisibleSize();
    brushes->setZOrder(0);
    brushes->setPosition(CCPoint(kAddBrushPanelX, visible.height));
    brushes->runAction(CCMoveTo::create(
        kPanelSlideSeconds,
        CCPoint(kAddBrushPanelX, visible.height - kAddBrushPanelHeight - kPropertyBarHeight)));
}

// Only a panel that is a child is closed. It slides up to y = visible.height, and only then does
// CloseAddBrushNow hide it.
void MainView::CloseAddBrushPanel() {
    AddBrushPanel* brushes = held<AddBrushPanel>();
    if (!brushes || !brushes->getParent()) return;
    const CCSize visible = CCDirector::sharedDirector()->getVisibleSize();
    brushes->runAction(CCSequence::createWithTwoActions(
        CCMoveTo::create(kPanelSlideSeconds, CCPoint(kAddBrushPanelX, visible.height)),
        CCCallFunc::create(this, callfunc_selector(MainView::CloseAddBrushNow))));
}

// Runs at the end of the slide. The panel may already have left the children in the meantime, so
// its parent is checked again.
void MainView::CloseAddBrushNow() {
    AddBrushPanel* brushes = held<AddBrushPanel>();
    if (brushes && brushes->getParent()) brushes->enable(false);
}

// Adds the filter list at z 1 unless it is already a child. It carries the registry tag, so
// getChildByTag finds it here.
void MainView::openImageFiltersNamePanel(CCObject*) {
    ImageFiltersNamePanel* filters = held<ImageFiltersNamePanel>();
    if (filters && !getChildByTag(kTagImageFiltersNamePanel)) addChild(filters, 1);
}

void MainView::openPointBezierPathPanel(CCObject*) {
    // The panel and the canvas's text path display are handled apart: the canvas still shows the
    // path when no panel is held.
    if (auto* panel = held<PointBezierPathPanel>()) panel->enable(true);
    if (m_pDrawView) m_pDrawView->setLayerTextShowBezier(true);
}

void MainView::openAdvancedFeaturesPanel(CCObject*) {
    if (auto* panel = held<TextAdvancedFeaturesPanel>()) panel->enable(true);
    if (m_pDrawView) m_pDrawView->setLayerTextShowBezier(true);
}

// One playback at a time, and only with a canvas view. The playback reads the canvas's temporary
// file within the canvas's bounds. It is held with the root layer as owner and fills the visible
// area at z 1.
void MainView::openPlayPanel(CCObject*) {
    if (held<PlayView>() || !m_pDrawView) return;
    int x = 0, y = 0, w = 0, h = 0;
    m_pDrawView->getBoundsRect(&x, &y, &w, &h);
    PlayView* playback = PlayView::create(m_pDrawView->getTempFilePath(), VL_RECT{x, y, w, h});
    if (!playback) return;
    holdPanel(kPanelKindPlayView, playback, PanelOwner::RootLayer);
    playback->setPosition(CCPoint(0, 0));
    playback->setContentSize(CCDirector::sharedDirector()->getVisibleSize());
    addChild(playback, 1);
}

// Hands the document the playback has open to the canvas, then ends the playback. The path and
// rectangle are filled in by the playback itself.
void MainView::playEdit(CCObject*) {
    PlayView* playback = held<PlayView>();
    if (!playback) return;
    const char* path = nullptr;
    VL_RECT view{};
    playback->playEdit(&path, &view, nullptr);
    // A playback that never opened has nothing to hand over: the canvas keeps the live document.
    const bool handedOver = m_pDrawView && path && *path;
    if (handedOver) m_pDrawView->playEdit(path, &view);
    // Ends the playback in both cases. playExit also selects the brush tool.
    playExit(nullptr);
    if (handedOver) setWindowTitle("Untitled");
}

void MainView::playExit(CCObject*) {
    if (!held<PlayView>()) return;
    // Also selects the brush tool after the playback is gone.
    removePanel(kPanelKindPlayView); // out of the children with clean-up, and released
    toolBrush();
}

// Closes each pop-up that is both a child and visible. The two text panels also turn the canvas's
// text path display off. The favourite-brush panel slides out instead of being hidden at once.
void MainView::setPopUpPanelDisapper(CCObject*) {
    CCNode* background = getChildByTag(kTagBackgroundPanel);
    if (background && background->isVisible() && held<BackgroundPanel>()) {
        held<BackgroundPanel>()->enable(false);
        m_mapOpenPanels.erase(kBackgroundPanelKey);
    }
    CCNode* path = getChildByTag(kTagPointBezierPathPanel);
    if (path && path->isVisible() && held<PointBezierPathPanel>()) {
        held<PointBezierPathPanel>()->enable(false);
        if (m_pDrawView) m_pDrawView->setLayerTextShowBezier(false);
    }
    CCNode* brushes = getChildByTag(kTagAddBrushPanel);
    if (brushes && brushes->isVisible()) CloseAddBrushPanel();
    CCNode* advanced = getChildByTag(kTagTextAdvancedFeaturesPanel);
    if (advanced && advanced->isVisible() && held<TextAdvancedFeaturesPanel>()) {
        held<TextAdvancedFeaturesPanel>()->enable(false);
        if (m_pDrawView) m_pDrawView->setLayerTextShowBezier(false);
    }
    CCNode* filters = getChildByTag(kTagImageFiltersNamePanel);
    if (filters && filters->isVisible() && held<ImageFiltersNamePanel>())
        held<ImageFiltersNamePanel>()->enable(false);
}

// The notification carries a dictionary with the pointer position and the wheel deltas. An open
// layer panel under the pointer gets the wheel first, then an open background panel; otherwise the
// zoom ratio moves by dy/100, so dy 5 adds 0.05.
void MainView::scrollWheel(CCObject* object) {
    const auto* wheel = dynamic_cast<const CCDictionary*>(object);
    if (!wheel) return;
    const CCPoint point(floatForKey(wheel, kMousePositionXKey), floatForKey(wheel, kMousePositionYKey));
    const float dx = floatForKey(wheel, kWheelDeltaXKey), dy = floatForKey(wheel, kWheelDeltaYKey);
    LayerPanel* layers = held<LayerPanel>();
    if (m_mapOpenPanels.count(kLayerPanelKey) && layers && rectContains(layers, point)) {
        layers->scrollWheel(dx, dy);
        return;
    }
    BackgroundPanel* backgrounds = held<BackgroundPanel>();
    if (m_mapOpenPanels.count(kBackgroundPanelKey) && backgrounds && rectContains(backgrounds, point)) {
        backgrounds->scrollWheel(dx, dy);
        return;
    }
    // Without a zoom bar, a wheel turn over no open panel does nothing.
    if (ZoomBar* zoom = held<ZoomBar>()) zoom->setZoomRatio(zoom->getZoomRatio() + dy / 100);
}

// ---- the panels' delegate --------------------------------------------------------------------------------

void MainView::closePanel(CCNode* panel) {
    // Called by a panel that asks to close. The favourite-brush panel slides out and any other
    // panel is hidden. The bookkeeping for the background, tool, colour, layer and text panels
    // follows, and the :: calls reach the file-scope closePanel, not this member.
    if (!panel) return;
    if (same(panel, getChildByTag(kTagAddBrushPanel))) {
        CloseAddBrushPanel();
    } else if (auto* closing = dynamic_cast<CIPanel*>(panel)) {
        closing->enable(false);
    }
    if (same(panel, held<BackgroundPanel>())) m_mapOpenPanels.erase(kBackgroundPanelKey);
    if (same(panel, held<ToolPanel>())) {
        m_bToolPanelShow = false;
        ::closePanel(0);
    }
    if (same(panel, held<ColorPanel>())) {
        m_bColorPanelShow = false;
        ::closePanel(1);
    }
    if (same(panel, held<LayerPanel>())) {
        m_mapOpenPanels.erase(kLayerPanelKey);
        m_bLayerPanelShow = false;
        ::closePanel(2);
    }
    if ((same(panel, held<PointBezierPathPanel>()) || same(panel, held<TextAdvancedFeaturesPanel>())) &&
        m_pDrawView)
        m_pDrawView->setLayerTextShowBezier(false);
}

// Minimising and resizing are accepted and ignored.
void MainView::minimizePanel(CCNode*) {}

void MainView::resizePanel(CCNode*) {}

// A done background panel is closed. A done favourite-brush panel makes the brush bar reload its
// brushes.
void MainView::donePanel(CCNode* panel) {
    if (!panel) return;
    if (same(panel, held<BackgroundPanel>())) closePanel(panel);
    if (BrushesBar* brushes = held<BrushesBar>(); brushes && same(panel, held<AddBrushPanel>()))
        brushes->refreshBrushes();
}

// The overload the notification row calls. An object that is no node gives null, which the other
// overload ignores.
void MainView::donePanel(CCObject* panel) { donePanel(dynamic_cast<CCNode*>(panel)); }

// ---- import copies ---------------------------------------------------------------------------------------

std::string MainView::importCopyPath(const std::string& documents, double now, const std::string& path) {
    // The extension is kept only when the last dot comes after the last slash. "/a/pic.png" keeps
    // ".png", while "/a.d/pic" keeps none.
    std::string extension;
    const size_t dot = path.rfind('.');
    if (dot != std::string::npos && path.find('/', dot) == std::string::npos) extension = path.substr(dot);
    // Six decimals with a point whatever the user's locale.
    char stamp[64];
    // to_chars writes no terminator, so written.ptr marks the end. With documents "/d", now 12.5
    // and ".png", the copy is "/d/12.500000.png".
    const auto written = std::to_chars(stamp, stamp + sizeof stamp, now, std::chars_format::fixed, 6);
    std::string copy = documents + "/" + std::string(stamp, written.ptr) + extension;
    // The name comes from the user's file: a path the engine's buffers cannot hold is refused, not cut.
    if (copy.size() >= kImportCopyPathLimit) return {};
    return copy;
}

// Copies the picture at `path` into the documents folder and returns the copy's path. An empty
// result means the picture was refused and the refusal was already reported, so callers only test
// for empty.
std::string MainView::copyForImport(const char* path, bool asBackground) {
    if (!path || !*path) return {};
    // Checked before a copy is made: a file that is no picture leaves nothing in the documents folder. The
    // canvas reads the copy, but the user knows the file by its own name.
    if (const std::string why = DrawView::unreadablePictureReason(path, false, false); !why.empty()) {
        DrawView::reportRefusedPicture(asBackground, path, why);
        return {};
    }
    const std::string documents = getDocumentPath();
    std::error_code ec;
    // Errors are only collected in `ec`. If the folder could not be made, CopyFile fails below and
    // that failure is reported.
    std::filesystem::create_directories(documents, ec); // a new user may have no documents folder yet
    const std::string copy = importCopyPath(documents, getTimeSince1970(), path);
    if (copy.empty()) {
        DrawView::reportRefusedPicture(asBackground, path,
                                       "the name of its copy in \"" + documents + "\" would be too long");
        return {};
    }
    // The copy is made only after the picture has been checked and the name accepted.
    if (!CopyFile(path, copy.c_str())) {
        DrawView::reportRefusedPicture(asBackground, path, "it could not be copied to \"" + copy + "\"");
        return {};
    }
    return copy;
}

// ---- the text bar, the text advanced features panel and the text path panel ------------------------------

namespace {

// The text path panel sits at the right edge with its top at the strip's lower edge: x =
// visible.width − 470.
constexpr float kTextPathPanelWidth = 470.0f;
constexpr float kTextPathPanelHeight = 330.0f;
constexpr float kTextAdvancedPanelWidth = 260.0f;
constexpr float kTextAdvancedPanelHeight = 190.0f;
// The bar's advanced features button lies this far from its left edge.
constexpr float kTextAdvancedButtonX = 655.0f;

} // namespace

// Makes the text bar and the two floating text panels. A failed create makes the result false but
// does not stop the others from being made.
bool MainView::makeTextPanels() {
    const CCSize visible = CCDirector::sharedDirector()->getVisibleSize();
    const float below = visible.height - kPropertyBarHeight;
    bool made = true;
    if (TextBar* bar = TextBar::create()) {
        handInPanel(kPanelKindTextBar, bar);
        bar->SetView(m_pDrawView);
        bar->setPosition(CCPoint(0, below));
        bar->setContentSize(CCSize(visible.width, kPropertyBarHeight));
    } else {
        made = false;
    }
    // Holds a floating panel, sizes and places it, makes the root layer its delegate and parent,
    // and leaves it hidden until its notification opens it. A null panel only marks the result as
    // failed.
    const auto floating = [this, &made](tagPanelKind kind, CIPanel* panel, const CCSize& size,
                                        const CCPoint& at) {
        if (!panel) {
            made = false;
            return;
        }
        handInPanel(kind, panel);
        panel->setContentSize(size);
        panel->setPosition(at);
        panel->setPanelDelegate(this);
        panel->setParentLayer(this);
        panel->enable(false);
    };
    if (PointBezierPathPanel* path = PointBezierPathPanel::create()) {
        path->SetView(m_pDrawView);
        floating(kPanelKindPointBezierPathPanel, path, CCSize(kTextPathPanelWidth, kTextPathPanelHeight),
                 CCPoint(visible.width - kTextPathPanelWidth, below - kTextPathPanelHeight));
    } else {
        made = false;
    }
    if (TextAdvancedFeaturesPanel* advanced = TextAdvancedFeaturesPanel::create()) {
        advanced->SetView(m_pDrawView);
        // Centred under the bar's advanced features button: x = 655 − 260/2 = 525, with its top at
        // the strip's lower edge.
        floating(
            kPanelKindTextAdvancedFeaturesPanel, advanced,
            CCSize(kTextAdvancedPanelWidth, kTextAdvancedPanelHeight),
            CCPoint(kTextAdvancedButtonX - kTextAdvancedPanelWidth / 2, below - kTextAdvancedPanelHeight));
    } else {
        made = false;
    }
    return made;
}

// ---- the layer panel and the background panel ------------------------------------------------------------

void MainView::makeLayerPanels() {
    // The layer panel goes to the right edge under the strip, and the background panel goes just
    // left of it with the same top. For visible width W, layers start at x = W −
    // kLayerPanelSize.width and backgrounds at that minus kBackgroundPanelSize.width.
    const CCSize visible = CCDirector::sharedDirector()->getVisibleSize();
    const float below = visible.height - kPropertyBarHeight;
    // Unlike makeTextPanels' helper, this one sets no size. The layer panel gets its size from
    // create(), and the background panel's size is set before the helper is called.
    const auto floating = [this](tagPanelKind kind, CIPanel* panel, const CCPoint& at) {
        handInPanel(kind, panel);
        panel->setPosition(at);
        panel->setPanelDelegate(this);
        panel->setParentLayer(this);
        panel->enable(false);
    };
    const CCPoint layersAt(visible.width - kLayerPanelSize.width, below - kLayerPanelSize.height);
    floating(kPanelKindLayerPanel,
             LayerPanel::create(kLayerPanelSize, CCSize(kTableCellWidth, kTableCellHeight), m_pDrawView),
             layersAt);
    BackgroundPanel* backgrounds = BackgroundPanel::create();
    backgrounds->setView(m_pDrawView);
    backgrounds->setContentSize(kBackgroundPanelSize);
    floating(kPanelKindBackgroundPanel, backgrounds,
             CCPoint(layersAt.x - kBackgroundPanelSize.width, below - kBackgroundPanelSize.height));
}
