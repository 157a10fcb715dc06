// The canvas view's services for the editor's panels and bars: layers, the layer list, text layers,
// filters, background, import, colour and brush. Each acts on the active layer unless it says otherwise
// and answers by posting the values to show; the panels keep no copy of them.
#include "DrawView.h"

#include "TransformGeometry.h"
#include "post_notification.h"

#include "brush/vl.h"
#include "editor/host/bridge.h"
#include "editor/host/editor_notifications.h"
#include "editor/kit/BrushConfig.h"
#include "editor/kit/CITableViewCell.h"
#include "editor/panels/ImageFilterCatalogue.h"
#include "platform/imaging/imaging.h"
#include "platform/scene/CCBool.h"
#include "platform/scene/CCControlButton.h"
#include "platform/scene/CCDictionary.h"
#include "platform/scene/CCDirector.h"
#include "platform/scene/CCFloat.h"
#include "platform/scene/CCInteger.h"
#include "platform/scene/CCMessageBox.h"
#include "platform/scene/CCNotificationCenter.h"
#include "platform/scene/CCScale9Sprite.h"
#include "platform/scene/CCSprite.h"
#include "platform/scene/CCString.h"
#include "platform/scene/CCTexture2D.h"
#include "platform/scene/CCTextureCache.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <string>

using cocos2d::CCPoint;
using cocos2d::CCSize;
using cocos2d::extension::CCControlButton;
using cocos2d::extension::CCScale9Sprite;
using cocos2d::extension::CCTableView;
using cocos2d::extension::CCTableViewCell;

namespace {

// The children of a layer-list row, found again by tag when the row is reused.
constexpr int kEyeButtonTag = 456;
constexpr int kTextIconTag = 12345;
constexpr int kThumbnailTag = 123456;
// The normal background of the eye button shows a visible layer and the highlighted one a hidden
// layer. The selected pair is used only on the active layer's row.
constexpr const char* kVisiblePicture = "layer_cell_visible.png";
constexpr const char* kInvisiblePicture = "layer_cell_invisible.png";
constexpr const char* kVisibleSelectedPicture = "layer_cell_visible_selected.png";
constexpr const char* kInvisibleSelectedPicture = "layer_cell_invisible_selected.png";
constexpr const char* kFramePicture = "Layer_cell_thumbNail.png";
// Besides marking text layers, this picture is the first image of every row's thumbnail sprite,
// until showThumbnail gives that sprite a texture of its own.
constexpr const char* kTextIconPicture = "layer_cell_thumbNali_text.png";
// In cocos2d's touch dispatcher a lower priority value is served first, so the eye button gets a
// tap on it before the table row does.
constexpr int kEyeTouchPriority = -10;

// The size of each name buffer handed to VLD_Layer_GetFilterName, which is given no length.
constexpr int kFilterNameSize = 512;

// Both helpers box plain numbers as cocos2d objects, so they can be stored in the CCDictionary
// values posted to the panels.
cocos2d::CCInteger* boxed(int value) { return cocos2d::CCInteger::create(value); }
cocos2d::CCFloat* boxedFloat(float value) { return cocos2d::CCFloat::create(value); }

// Byte 0 is the lowest eight bits, and this file reads red there. For 0x00336699, byte 0 gives
// 0x99 (153) and byte 2 gives 0x33 (51).
int colourByte(uint32_t colour, int byte) { return static_cast<int>((colour >> (8 * byte)) & 0xFF); }

// The text bar's general values; `format` null gives the values for no text layer.
cocos2d::CCDictionary* generalTextValues(const DRAWING_TEXT_FORMAT* format) {
    auto* values = cocos2d::CCDictionary::create();
    // With no format, font and edge colours are all zero, alignment and style index are 0 and
    // spacing is 1.0.
    const uint32_t font = format ? format->FontColor : 0;
    const uint32_t edge = format ? format->EdgeColor : 0;
    values->setObject(boxed(colourByte(font, 0)), kTextFontRedKey);
    values->setObject(boxed(colourByte(font, 1)), kTextFontGreenKey);
    values->setObject(boxed(colourByte(font, 2)), kTextFontBlueKey);
    values->setObject(boxed(colourByte(edge, 0)), kTextEdgeRedKey);
    values->setObject(boxed(colourByte(edge, 1)), kTextEdgeGreenKey);
    values->setObject(boxed(colourByte(edge, 2)), kTextEdgeBlueKey);
    values->setObject(boxed(format ? format->Align : 0), kTextAlignmentKey);
    values->setObject(boxedFloat(format ? format->Spacing : 1.0f), kTextSpacingKey);
    values->setObject(boxed(format ? format->TextStyleIndex : 0), kTextStyleIndexKey);
    return values;
}

// The edge panel's values, with the engine's integer flags bEdge and bEFilled turned into booleans
// (any nonzero value is true).
cocos2d::CCDictionary* advancedTextValues(const DRAWING_TEXT_FORMAT& format) {
    auto* values = cocos2d::CCDictionary::create();
    values->setObject(boxedFloat(format.EScale), kTextEdgeScaleKey);
    values->setObject(boxedFloat(format.EWidth), kTextEdgeLineWidthKey);
    values->setObject(cocos2d::CCBool::create(format.bEdge != 0), kTextEdgeEnabledKey);
    values->setObject(cocos2d::CCBool::create(format.bEFilled != 0), kTextEdgeFilledKey);
    values->setObject(boxed(format.TxtMode), kTextModeKey);
    values->setObject(boxedFloat(format.LineS), kTextLineSpacingKey);
    values->setObject(boxed(format.LineW), kTextLineWidthKey);
    return values;
}

// An index of -1 under the same "index" key that layerGetFilterParam fills tells the filter bar
// that no filter is shown.
void postNoFilter() {
    auto* values = cocos2d::CCDictionary::create();
    values->setObject(boxed(-1), "index");
    post(kNotificationSetImageFilterBar, values);
}

// Each call makes a new sprite, because a node can have only one parent and each button state
// needs its own background.
CCScale9Sprite* picture(const char* name) { return CCScale9Sprite::create(name); }

} // namespace

// Static helpers nested in DrawView, so they can read its private members. Each is given the view
// it works on.
struct DrawView::ServiceSteps {
    // The engine's id of the active layer. The callers below treat a negative id as "no active
    // layer".
    static int active(const DrawView& view) { return VLD_Layer_GetActive(view.m_pContext); }
    // Starts redrawing the active layer, so that a change to it shows on the canvas.
    static void refreshActive(const DrawView& view) { VLD_StartRefreshingActiveLayer(view.m_pContext); }
    // The stack position shown on `row` of the layer list.
    static int positionOfRow(const DrawView& view, int row) { return view.m_nLayerCount - 1 - row; }
    static CCTableViewCell* makeCell(DrawView& view);
    static void showThumbnail(DrawView& view, CCTableViewCell* cell, int layer);
    static void setEyePictures(CCControlButton* eye, bool selected);
    static void placeTextLayerAtCaret(DrawView& view, cocos2d::CCString* text);
    // The index of the first filter of the active layer named `name`, or -1.
    static int filterIndex(const DrawView& view, const std::string& name);
};

// ---- layers ----

int DrawView::getPos(int* x, int* y, int* w, int* h) { return VLD_GetPos(m_pContext, x, y, w, h); }

int DrawView::getBoundsRect(int* x, int* y, int* w, int* h) {
    return VLD_GetBoundRect(m_pContext, -1, x, y, w, h);
}

int DrawView::getLayerCount() { return VLD_Layer_GetCount(m_pContext); }

// The stack position of the active layer. addLayer, addLayer2 and importImage insert their new
// layer at this position plus one, just above it.
int DrawView::getActiveLayerOrder() { return VLD_Layer_GetOrder(m_pContext, ServiceSteps::active(*this)); }

void DrawView::addLayer() {
    // While a transform waits to be applied, no layer is added; the user is asked to apply it
    // first.
    if (m_bTransformPending) {
        alertApplyTransform();
        return;
    }
    VLD_Layer_Add(m_pContext, getActiveLayerOrder() + 1);
    // The layer switch is handled before the list reloads, so the rows are built against the new
    // layer set.
    cbLayerswitched();
    post(kNotificationTableViewReload);
}

void DrawView::addLayer2() {
    // The table is told of the new row before the engine adds the text layer. refreshLayerCaches
    // then brings the cached count and order up to date before the reload.
    post(kNotificationTableViewAddLayer);
    VLD_Layer_Add2(m_pContext, getActiveLayerOrder() + 1, TEXT_LAYER);
    refreshLayerCaches();
    post(kNotificationTableViewReload);
}

void DrawView::deleteLayer() {
    // The count is read fresh, so the last remaining layer is never deleted. cbLayerswitched still
    // runs, but the list reloads only after a deletion.
    m_nLayerCount = VLD_Layer_GetCount(m_pContext);
    const bool deleting = m_nLayerCount > 1;
    if (deleting) {
        VLD_Layer_Delete(m_pContext, ServiceSteps::active(*this), false);
        refreshLayerCaches();
    }
    cbLayerswitched();
    if (deleting) post(kNotificationTableViewReload);
}

void DrawView::clearLayer() {
    const int layer = ServiceSteps::active(*this);
    // A text layer is emptied by setting its text to "" and a paint layer is cleared. Any other
    // type is left as it is, though it is still redrawn and the switch callback still runs.
    switch (VLD_Layer_GetType(m_pContext, layer)) {
    case TEXT_LAYER:
        VLD_LayerText_SetText(m_pContext, layer, "");
        break;
    case PAINT_LAYER:
        VLD_Layer_Clear(m_pContext, layer);
        break;
    default:
        break;
    }
    ServiceSteps::refreshActive(*this);
    cbLayerswitched();
}

int DrawView::setLayerPreviewOffset(int dx, int dy) {
    const int layer = ServiceSteps::active(*this);
    // With no active layer the preview is not moved and -1 is returned; otherwise the engine's
    // result is passed on.
    if (layer < 0) return -1;
    return VLD_Layer_PreviewMovingOffset(m_pContext, layer, dx, dy);
}

void DrawView::setLayerOffset(int x, int y) {
    const int layer = ServiceSteps::active(*this);
    if (layer < 0) return;
    VLD_Layer_SetOffset(m_pContext, layer, x, y);
    ServiceSteps::refreshActive(*this);
}

void DrawView::LayerPos_EnableAutoSlectLayer(bool enable) { m_bAutoSelectLayer = enable; }

void DrawView::LayerPos_SetAlpha(int alpha, bool commit) {
    const int layer = ServiceSteps::active(*this);
    if (layer < 0) return;
    // commit is passed to the engine unchanged.
    VLD_Layer_SetAlpha(m_pContext, layer, alpha, commit);
}

int DrawView::LayerPos_GetAlpha() {
    const int layer = ServiceSteps::active(*this);
    // -1 stands for "no active layer". It is the same value callers would see from any layer id
    // below zero.
    return layer < 0 ? -1 : VLD_Layer_GetAlpha(m_pContext, layer);
}

// Works on the layer id it is given, not on the active layer, and posts its alpha under the key
// "Alpha".
void DrawView::LayerPos_refreshBarInfo(int layer) {
    auto* values = cocos2d::CCDictionary::create();
    values->setObject(boxed(VLD_Layer_GetAlpha(m_pContext, layer)), "Alpha");
    post(kNotificationLayerPosSetLayerAlpha, values);
}

// ---- the layer list: row r shows stack position count - 1 - r, so row 0 is the top layer ----

void DrawView::setTableViewCellSize(const CCSize& size) { m_sizeTableCell = size; }

CCSize DrawView::cellSizeForTable(CCTableView*) { return m_sizeTableCell; }

unsigned DrawView::numberOfCellsInTableView(CCTableView*) {
    // The count is cached here as well, because positionOfRow and the touch and move handlers
    // convert rows to positions with it. A negative count gives an empty list.
    m_nLayerCount = VLD_Layer_GetCount(m_pContext);
    return static_cast<unsigned>(std::max(m_nLayerCount, 0));
}

// These scroll-view delegate hooks are required by the table's delegate interface and do nothing
// here.
void DrawView::scrollViewDidScroll(cocos2d::extension::CCScrollView*) {}
void DrawView::scrollViewDidZoom(cocos2d::extension::CCScrollView*) {}

// Builds a row's children once. tableCellAtIndex refills them each time a reused row is shown,
// finding them again by their tags.
CCTableViewCell* DrawView::ServiceSteps::makeCell(DrawView& view) {
    CITableViewCell* cell = CITableViewCell::create();
    cell->setCellDragEnabled(true);
    cell->setContentSize(view.m_sizeTableCell);
    const CCSize size = view.m_sizeTableCell;
    // The centre point used by the frame, the text icon and the thumbnail, 5 points left of the
    // row's middle.
    const CCPoint middle(size.width / 2 - 5, size.height / 2);

    if (CCControlButton* eye = CCControlButton::create(picture(kVisiblePicture))) {
        eye->setPreferredSize(CCSize(18, 12));
        eye->setPosition(CCPoint(28, size.height / 2));
        eye->setTouchPriority(kEyeTouchPriority);
        eye->addTargetWithActionForControlEvents(&view, cccontrol_selector(DrawView::onLayerVisible),
                                                 cocos2d::extension::CCControlEventTouchUpInside);
        cell->addChild(eye, 1, kEyeButtonTag);
    }
    cocos2d::CCSprite* frame = cocos2d::CCSprite::create(kFramePicture);
    if (frame) {
        // The frame is scaled to the row height less 10. For a 60-point row and a 100-point
        // picture the scale is 0.5.
        frame->setScale((size.height - 10) / frame->getContentSize().height);
        frame->setPosition(middle);
        cell->addChild(frame, 1);
    }
    if (cocos2d::CCSprite* icon = cocos2d::CCSprite::create(kTextIconPicture)) {
        icon->setPosition(middle);
        cell->addChild(icon, 1, kTextIconTag);
    }
    // The thumbnail sprite starts with the text icon picture; showThumbnail replaces its texture
    // for layers that are not text layers.
    if (cocos2d::CCSprite* thumbnail = cocos2d::CCSprite::create(kTextIconPicture)) {
        thumbnail->setPosition(middle);
        cell->addChild(thumbnail, 1, kThumbnailTag);
    }
    return cell;
}

// The part of the layer's thumbnail inside the visible area (the thumbnail covers the 2048 x 2048
// composite of which the visible area shows the middle), on the row's thumbnail sprite.
void DrawView::ServiceSteps::showThumbnail(DrawView& view, CCTableViewCell* cell, int layer) {
    // The child with this tag is always the sprite makeCell added, hence the static cast.
    auto* sprite = static_cast<cocos2d::CCSprite*>(cell->getChildByTag(kThumbnailTag));
    if (!sprite) return;
    int tw = 0, th = 0;
    // If the engine reports an error or an empty thumbnail, the row keeps whatever its sprite
    // showed before.
    if (VLD_Layer_GetThumbSize(view.m_pContext, layer, &tw, &th) != 0 || tw <= 0 || th <= 0) return;
    std::vector<unsigned char> thumb(static_cast<size_t>(tw) * th * 4);
    if (VLD_Layer_GetThumbData(view.m_pContext, layer, thumb.data()) != 0) return;
    const CCSize v = cocos2d::CCDirector::sharedDirector()->getVisibleSize();
    // The block is the visible size as a share of kCanvasTextureSize, applied to 256, and kept
    // between 1 and the thumbnail's size. A visible width half of kCanvasTextureSize gives bw =
    // 128.
    const int bw = std::clamp(static_cast<int>(256 * v.width / kCanvasTextureSize), 1, tw);
    const int bh = std::clamp(static_cast<int>(256 * v.height / kCanvasTextureSize), 1, th);
    // The block is centred. With tw = 256 and bw = 128, bx is 64.
    const int bx = (tw - bw) / 2, by = (th - bh) / 2;
    std::vector<unsigned char> block(static_cast<size_t>(bw) * bh * 4);
    // Each of the block's bh rows copies bw * 4 bytes, starting at column bx of thumbnail row by +
    // row.
    for (int row = 0; row < bh; ++row)
        std::copy_n(&thumb[(static_cast<size_t>(by + row) * tw + bx) * 4], static_cast<size_t>(bw) * 4,
                    &block[static_cast<size_t>(row) * bw * 4]);
    // The texture starts with one reference held here. The sprite's setTexture takes its own
    // reference, and the release below drops ours; if init fails, the release frees the texture.
    auto* texture = new cocos2d::CCTexture2D;
    if (texture->initWithData(block.data(), cocos2d::kCCTexture2DPixelFormat_RGBA8888, bw, bh,
                              CCSize(bw, bh))) {
        // The engine's thumbnail holds its bottom row first and a sprite shows a texture's first row at
        // its top: flipped vertically, the block shows upright.
        sprite->setTexture(texture);
        sprite->setTextureRect(cocos2d::CCRect(0, 0, bw, bh));
        sprite->setFlipY(true);
        // Inside the frame, which is scaled to the row's height less 10, with 2 points to spare each side.
        const float rowHeight = view.m_sizeTableCell.height - 10;
        const cocos2d::CCTexture2D* frame =
            cocos2d::CCTextureCache::sharedTextureCache()->addImage(kFramePicture);
        const CCSize frameSize = frame ? frame->getContentSize() : CCSize(bw, bh);
        // Width is the frame's width at row height, less 4. For a 80 x 100 frame and a 50-point
        // row height, that is 40 - 4 = 36 points, divided by bw.
        sprite->setScaleX((frameSize.width * rowHeight / frameSize.height - 4) / bw);
        sprite->setScaleY((rowHeight - 4) / bh);
    }
    texture->release();
}

void DrawView::ServiceSteps::setEyePictures(CCControlButton* eye, bool selected) {
    // Normal shows the visible picture and highlighted the invisible one. tableCellAtIndex and
    // onLayerVisible keep the button highlighted exactly while its layer is hidden.
    eye->setBackgroundSpriteForState(picture(selected ? kVisibleSelectedPicture : kVisiblePicture),
                                     cocos2d::extension::CCControlStateNormal);
    eye->setBackgroundSpriteForState(picture(selected ? kInvisibleSelectedPicture : kInvisiblePicture),
                                     cocos2d::extension::CCControlStateHighlighted);
}

// Maps the row to a stack position and the position to a layer id. With 5 layers, row 0 is
// position 4, the top layer.
CCTableViewCell* DrawView::tableCellAtIndex(CCTableView* table, unsigned row) {
    m_nLayerCount = VLD_Layer_GetCount(m_pContext);
    const int position = ServiceSteps::positionOfRow(*this, static_cast<int>(row));
    const int layer = VLD_Layer_GetIDWithOrder(m_pContext, position);
    // Without a table there is nothing to reuse, so a new row is built.
    CCTableViewCell* cell = table ? table->dequeueCell() : nullptr;
    if (!cell) cell = ServiceSteps::makeCell(*this);
    // The tag is the layer's stack position. tableCellTouched and onLayerVisible read it back to
    // find the layer, so it must be set on every reuse.
    cell->setTag(position);

    const int type = VLD_Layer_GetType(m_pContext, layer);
    cocos2d::CCNode* icon = cell->getChildByTag(kTextIconTag);
    cocos2d::CCNode* thumbnail = cell->getChildByTag(kThumbnailTag);
    // Text layers show the text icon; every other type shows its thumbnail, which is refreshed on
    // each showing.
    if (icon) icon->setVisible(type == TEXT_LAYER);
    if (thumbnail) thumbnail->setVisible(type != TEXT_LAYER);
    if (type != TEXT_LAYER) ServiceSteps::showThumbnail(*this, cell, layer);

    auto* eye = static_cast<CCControlButton*>(cell->getChildByTag(kEyeButtonTag));
    const bool isActive = layer == ServiceSteps::active(*this);
    if (eye) {
        ServiceSteps::setEyePictures(eye, isActive);
        eye->setHighlighted(!VLD_Layer_IsVisible(m_pContext, layer));
    }
    // Only CITableViewCell rows have a highlight to set.
    if (auto* row = dynamic_cast<CITableViewCell*>(cell)) row->setHighlight(isActive);
    if (isActive) {
        // The row of the active layer keeps the tool fitting its kind.
        DrawViewHost* root = host();
        // If the active layer is a text layer while the user draws or erases, the text tool is
        // chosen. If it is a paint layer while the text tool is in use, the brush is chosen.
        const bool drawing = m_nState == kDaubworkStateDraw || m_nState == kDaubworkStateEraser;
        if (root && type == TEXT_LAYER && drawing) root->toolText();
        if (root && type == PAINT_LAYER && m_nState == kDaubworkStateText) root->toolBrush();
    }
    return cell;
}

void DrawView::tableCellTouched(CCTableView*, CCTableViewCell* cell) {
    if (m_bTransformPending) {
        alertApplyTransform();
        return;
    }
    if (!cell) return;
    // The caches are refreshed first, so oldRow is computed from the layer that was active before
    // the touch. With 5 layers and an active order of 1, oldRow is 3.
    refreshLayerCaches();
    const int oldRow = m_nLayerCount - m_nActiveLayerOrder - 1;
    // The row's cell carries its layer's stack position (count - 1 - row) as its tag.
    const int layer = VLD_Layer_GetIDWithOrder(m_pContext, cell->getTag());
    VLD_Layer_SetActive(m_pContext, layer);
    // The caches are refreshed again after the switch, so the second reload names the new active
    // layer's row.
    refreshLayerCaches();
    cbLayerswitched();
    post(kNotificationTableViewReloadCell, boxed(oldRow));
    post(kNotificationTableViewReloadCell, boxed(m_nLayerCount - m_nActiveLayerOrder - 1));
    // The filter bar follows the new layer only while the image state is on.
    if (m_nState == kDaubworkStateImage) refreshImageFiltersBar();
}

// Rows are converted to stack positions before the engine moves the layer. With 4 layers, moving
// row 0 to row 2 takes position 3 to position 1.
void DrawView::tableCellMoved(int from, int to) {
    std::printf("%d,%d\n", from, to);
    m_nLayerCount = VLD_Layer_GetCount(m_pContext);
    // The table reports a drop below the last row as -1: the row goes to the bottom of the list.
    if (to < 0) to = m_nLayerCount - 1;
    const int layer = VLD_Layer_GetIDWithOrder(m_pContext, ServiceSteps::positionOfRow(*this, from));
    VLD_Layer_ChangeOrder(m_pContext, layer, ServiceSteps::positionOfRow(*this, to));
    // The whole document is redrawn rather than only the active layer, since a change of order
    // affects how all the layers combine.
    VLD_StartRefreshing(m_pContext);
    post(kNotificationTableViewReload);
}

void DrawView::onLayerVisible(cocos2d::CCObject* sender, cocos2d::extension::CCControlEvent) {
    auto* eye = dynamic_cast<CCControlButton*>(sender);
    if (!eye || !eye->getParent()) return;
    // The parent row's tag is its layer's stack position, as set in tableCellAtIndex.
    const int layer = VLD_Layer_GetIDWithOrder(m_pContext, eye->getParent()->getTag());
    const bool visible = VLD_Layer_IsVisible(m_pContext, layer) != 0;
    VLD_Layer_SetVisible(m_pContext, layer, !visible);
    // The button is highlighted when the layer was visible, that is, once it has just been hidden.
    eye->setHighlighted(visible); // highlighted while hidden
}

// ---- text layers ----

// A text typed after a click on empty canvas: a new text layer whose path starts at the caret.
void DrawView::ServiceSteps::placeTextLayerAtCaret(DrawView& view, cocos2d::CCString* text) {
    const cocos2d::CCNode* caret = view.getParent()->getChildByTag(kTextCaretTag);
    // The caret's screen position is read before the caret is removed, either by the host or
    // directly from the parent.
    const CCPoint p = caret->getPosition();
    if (DrawViewHost* root = view.host())
        root->removeFocusOnCanvas();
    else
        view.getParent()->removeChildByTag(kTextCaretTag);
    // The format read below is that of the layer active after addLayer2.
    view.addLayer2();
    int x = 0, y = 0, w = 0, h = 0;
    VLD_GetPos(view.m_pContext, &x, &y, &w, &h);
    // m_rcView is refreshed from the engine's position before the screen point is converted to
    // canvas coordinates.
    view.m_rcView = cocos2d::CCRect(x, y, w, h);
    const CCSize v = cocos2d::CCDirector::sharedDirector()->getVisibleSize();
    // y is flipped against the visible height. With a height of 768, a caret at y = 700 becomes
    // 68.
    const CCPoint c = view.screenToCanvas(CCPoint(p.x, v.height - p.y));
    const int tx = static_cast<int>(c.x), ty = static_cast<int>(c.y);
    const int layer = active(view);
    DRAWING_TEXT_FORMAT format = VLD_LayerText_GetDrawingTextFormat(view.m_pContext, layer);
    // All four path points move by the same whole-number shift, so the path keeps its shape. If
    // BPx0 is 100 and tx is 250, dx is 150 and a BPx1 of 200 becomes 350.
    const int dx = static_cast<int>(tx - format.BPx0), dy = static_cast<int>(ty - format.BPy0);
    format.BPx0 = static_cast<float>(tx);
    format.BPy0 = static_cast<float>(ty);
    for (float* px : {&format.BPx1, &format.BPx2, &format.BPx3}) *px += dx;
    for (float* py : {&format.BPy1, &format.BPy2, &format.BPy3}) *py += dy;
    // The moved path is committed, and the typed text is set on the same layer afterwards.
    VLD_LayerText_SetDrawingTextFormat(view.m_pContext, layer, &format, true);
    VLD_LayerText_SetText(view.m_pContext, layer, text ? text->getCString() : "");
    refreshActive(view);
    view.getAndSetTextUIInfo(layer);
}

void DrawView::setLayerText(cocos2d::CCString* text) {
    // While the caret is shown, typed text makes a new text layer at the caret; otherwise it
    // replaces the active layer's text.
    if (isCaretShown()) {
        ServiceSteps::placeTextLayerAtCaret(*this, text);
        return;
    }
    // The layer is redrawn only when the engine accepts the text.
    if (VLD_LayerText_SetText(m_pContext, ServiceSteps::active(*this), text ? text->getCString() : "") == 0)
        ServiceSteps::refreshActive(*this);
}

void DrawView::setLayerTextFont(cocos2d::CCObject* dictionary) {
    auto* values = dynamic_cast<cocos2d::CCDictionary*>(dictionary);
    if (!values) return;
    // Both a "fontName" string and a "fontSize" float are needed, or nothing changes. The size is
    // truncated to a whole number before it is passed.
    auto* name = dynamic_cast<cocos2d::CCString*>(values->objectForKey("fontName"));
    auto* size = dynamic_cast<cocos2d::CCFloat*>(values->objectForKey("fontSize"));
    if (!name || !size) return;
    if (VLD_LayerText_SetFont(m_pContext, ServiceSteps::active(*this), name->getCString(),
                              static_cast<int>(size->getValue()), 0) == 0)
        ServiceSteps::refreshActive(*this);
}

void DrawView::setLayerTextDrawingFormat(DRAWING_TEXT_FORMAT* format, bool commit) {
    // The layer is redrawn only when the engine accepts the format.
    if (VLD_LayerText_SetDrawingTextFormat(m_pContext, ServiceSteps::active(*this), format, commit) == 0)
        ServiceSteps::refreshActive(*this);
}

// For a layer that is not a text layer the engine gives a new text layer's format.
DRAWING_TEXT_FORMAT DrawView::getLayerTextDrawingFormat(int layer) {
    // A layer of -1 means the active layer.
    return VLD_LayerText_GetDrawingTextFormat(m_pContext, layer == -1 ? ServiceSteps::active(*this) : layer);
}

void DrawView::setLayerTextShowBezier(bool show) {
    const int layer = ServiceSteps::active(*this);
    // Only a text layer has a Bezier path to show or hide.
    if (VLD_Layer_GetType(m_pContext, layer) != TEXT_LAYER) return;
    VLD_LayerText_SetShowBezier(m_pContext, layer, show);
    ServiceSteps::refreshActive(*this);
}

void DrawView::editBoxLostFocus() {
    // Only the caret's focus ends here. If the active layer is a text layer, its values are posted
    // again so the bars show it rather than the unfinished entry.
    if (!isCaretShown()) return;
    if (DrawViewHost* root = host())
        root->removeFocusOnCanvas();
    else
        getParent()->removeChildByTag(kTextCaretTag);
    const int layer = ServiceSteps::active(*this);
    if (VLD_Layer_GetType(m_pContext, layer) == TEXT_LAYER) getAndSetTextUIInfo(layer);
}

void DrawView::getAndSetTextUIInfo(int layer) {
    // The first call, with no buffer, gives the length; a negative answer counts as 0. The buffer
    // has one more zeroed byte, for a length of 5 six bytes, so the text stays terminated.
    const int length = std::max(VLD_LayerText_GetText(m_pContext, layer, nullptr, 0), 0);
    std::string text(static_cast<size_t>(length) + 1, '\0');
    VLD_LayerText_GetText(m_pContext, layer, text.data(), length);
    // The string is cut at its first NUL, so it holds no trailing zeros.
    text.resize(std::char_traits<char>::length(text.c_str()));
    post(kNotificationSetTextBarEditbox, cocos2d::CCString::create(text));
    const DRAWING_TEXT_FORMAT format = VLD_LayerText_GetDrawingTextFormat(m_pContext, layer);
    post(kNotificationSetTextBarGeneralDrawingFormat, generalTextValues(&format));
    post(kNotificationSetEdgePanelAdvanceDrawingFormat, advancedTextValues(format));
    // The path panel is refreshed last, after the text bar and the edge panel.
    getAndSetTextBPathUI(layer);
}

void DrawView::getAndSetTextBPathUI(int layer) {
    int x = 0, y = 0, w = 0, h = 0;
    // m_rcView is refreshed first, because the points below are converted to screen positions.
    VLD_GetPos(m_pContext, &x, &y, &w, &h);
    m_rcView = cocos2d::CCRect(x, y, w, h);
    const DRAWING_TEXT_FORMAT f = VLD_LayerText_GetDrawingTextFormat(m_pContext, layer);
    const CCPoint points[4] = {{f.BPx0, f.BPy0}, {f.BPx1, f.BPy1}, {f.BPx2, f.BPy2}, {f.BPx3, f.BPy3}};
    auto* values = cocos2d::CCDictionary::create();
    for (int i = 0; i < 4; ++i) {
        const CCPoint s = canvasToScreen(points[i]);
        // Keys run from "pointBezierPath_0_x" to "pointBezierPath_3_y". Each screen coordinate is
        // truncated to a whole number before it is boxed.
        const std::string key = "pointBezierPath_" + std::to_string(i) + "_";
        values->setObject(boxedFloat(static_cast<float>(static_cast<int>(s.x))), key + "x");
        values->setObject(boxedFloat(static_cast<float>(static_cast<int>(s.y))), key + "y");
    }
    post(kNotificationSetPointBezierPathPanel, values);
}

// Clears the text box and sends the general text defaults only; the edge panel and the path panel
// get nothing here.
void DrawView::setTextBarInitialDrawingFormat() {
    post(kNotificationSetTextBarEditbox, cocos2d::CCString::create(""));
    post(kNotificationSetTextBarGeneralDrawingFormat, generalTextValues(nullptr));
}

// ---- filters: the bar shows one filter per layer, its last ----

int DrawView::ServiceSteps::filterIndex(const DrawView& view, const std::string& name) {
    const int layer = active(view);
    // A count of -1 runs no loop and gives -1.
    const int count = VLD_Layer_GetImageFiltersCount(view.m_pContext, layer);
    for (int i = 0; i < count; ++i) {
        char present[kFilterNameSize] = {};
        VLD_Layer_GetFilterName(view.m_pContext, layer, i, present);
        if (name == present) return i;
    }
    return -1;
}

void DrawView::refreshImageFiltersBar() {
    const int layer = ServiceSteps::active(*this);
    const int count = VLD_Layer_GetImageFiltersCount(m_pContext, layer);
    // Any count of zero or less shows "no filter" on the bar.
    if (count <= 0) { // -1: no such layer, which has no filter either
        postNoFilter();
        return;
    }
    char name[kFilterNameSize] = {};
    // The last filter is shown and becomes the one layerSetFilterParam changes.
    VLD_Layer_GetFilterName(m_pContext, layer, count - 1, name);
    layerGetFilterParam(name, count - 1);
    m_nCurrentFilterIndex = count - 1;
}

void DrawView::layerChangeFilter(std::string name) {
    const int layer = ServiceSteps::active(*this);
    const int count = VLD_Layer_GetImageFiltersCount(m_pContext, layer);
    // Starts as the last filter's index, or -1 when the layer has none.
    m_nCurrentFilterIndex = count - 1;
    // kImageFilterNone removes the last filter, if there is one, and clears the current index.
    if (name == kImageFilterNone) {
        if (count <= 0) return;
        VLD_Layer_RemoveImageFilter(m_pContext, layer, count - 1);
        ServiceSteps::refreshActive(*this);
        m_nCurrentFilterIndex = -1;
        postNoFilter();
        return;
    }
    const int present = ServiceSteps::filterIndex(*this, name);
    // A filter already on the layer is chosen again, with its values kept, rather than added
    // twice.
    if (present >= 0) {
        m_nCurrentFilterIndex = present;
        layerGetFilterParam(name, present);
        return;
    }
    // One filter per layer: a new one takes the place of the last.
    if (count > 0) VLD_Layer_RemoveImageFilter(m_pContext, layer, count - 1);
    VLD_Layer_AddImageFilter(m_pContext, layer, name.c_str());
    m_nCurrentFilterIndex = VLD_Layer_GetImageFiltersCount(m_pContext, layer) - 1;
    ServiceSteps::refreshActive(*this);
    layerGetFilterParam(name, m_nCurrentFilterIndex);
}

void DrawView::layerSetFilterParam(int param, VARIABLE_VALUE value, bool commit) {
    // No filter chosen yet: there is nothing to set.
    if (m_nCurrentFilterIndex < 0) return;
    // param is the parameter's index within the current filter, as numbered in
    // layerGetFilterParam.
    VLD_Layer_SetFilterParam(m_pContext, ServiceSteps::active(*this), m_nCurrentFilterIndex, param, value,
                             commit);
    ServiceSteps::refreshActive(*this);
}

void DrawView::layerGetFilterParam(std::string name, int filter) {
    int index = -1;
    // The filter's name gives its algorithm index. If that index stays below zero, the bar gets -1
    // and no parameters.
    VLD_GetAlgorithmFromName(name.c_str(), index);
    auto* values = cocos2d::CCDictionary::create();
    values->setObject(boxed(index), "index");
    const int layer = ServiceSteps::active(*this);
    const int count = index < 0 ? 0 : VLD_GetParamCount(index);
    for (int i = 0; i < count; ++i) {
        const UNI_VARIABLE info = VLD_GetParamInfo(index, i);
        const VARIABLE_VALUE value = VLD_Layer_GetFilterParam(m_pContext, layer, filter, i);
        // Keys are "paramIndex<i>Name" for every parameter, plus "paramIndex<i>" for a float, or
        // "paramIndex<i>Red", "Green" and "Blue" for a colour.
        const std::string key = "paramIndex" + std::to_string(i);
        values->setObject(cocos2d::CCString::create(info.szName), key + "Name");
        if (info.nType == PARAM_TYPE_FLOAT) {
            values->setObject(boxedFloat(value.fValue), key);
        } else if (info.nType == PARAM_TYPE_RGBA || info.nType == PARAM_TYPE_RGB) {
            // Only the three colour bytes are posted, even for an RGBA parameter.
            values->setObject(boxed(colourByte(value.uColor, 0)), key + "Red");
            values->setObject(boxed(colourByte(value.uColor, 1)), key + "Green");
            values->setObject(boxed(colourByte(value.uColor, 2)), key + "Blue");
        } // other kinds, the reserved 7 among them, have no value the bar shows
    }
    post(kNotificationSetImageFilterBar, values);
}

// ---- background, import, colour and brush ----

void DrawView::reportRefusedPicture(bool asBackground, const std::string& path, const std::string& reason) {
    // With asBackground set and the path "sky.png" the message reads: The background "sky.png" was
    // not taken: followed by the reason and a full stop.
    const std::string message =
        (asBackground ? "The background \"" : "The picture \"") + path + "\" was not taken: " + reason + ".";
    cocos2d::CCMessageBox(message.c_str(), asBackground ? "Background not changed" : "Picture not imported");
}

// Returns an empty string when the picture reads without error; callers then give a general reason
// of their own. With wholePicture false, only the header is checked.
std::string DrawView::unreadablePictureReason(const std::string& path, bool fromResources,
                                              bool wholePicture) {
    // A resource name is first turned into a full path; an empty result means there is no such
    // picture.
    const std::string file = fromResources ? getFullPathForResource(path.c_str()) : path;
    if (file.empty()) return "the program has no such picture";
    cv::Size size;
    imaging::DecodeError why = imaging::DecodeError::None;
    // The header first: it tells most failures without a decode.
    if (imaging::readImageFileSize(file, size, &why) &&
        (!wholePicture || !imaging::decodeImageFile(file, imaging::DecodeChannels::AsStored, &why).empty()))
        return {};
    return imaging::describeDecodeError(why);
}

bool DrawView::setBackgroundImageShownAs(const char* name, bool fromResources, bool tiled,
                                         const char* shownAs) {
    // A null name changes nothing and returns false.
    if (!name) return false;
    // The panels are told only of a background the document took: one that cannot be read changes nothing.
    if (VLD_SetBackground(m_pContext, name, fromResources, tiled) != 0) {
        const std::string why = unreadablePictureReason(name, fromResources);
        reportRefusedPicture(true, shownAs ? shownAs : name,
                             why.empty() ? "the document could not take it" : why);
        return false;
    }
    // Only after the engine takes the picture are the background cell and m_sBackgroundName
    // updated.
    post(kNotificationSetBackgroundCell, cocos2d::CCString::create(name));
    m_sBackgroundName = name;
    return true;
}

void DrawView::setBackgroundRatio(float ratio, bool commit) {
    VLD_SetBackgroundRatio(m_pContext, ratio, commit);
}

float DrawView::getBackgroundRatio() { return VLD_GetBackgroundRatio(m_pContext); }

// The picture comes from a file the user chose: its size is checked before any buffer is made, and a
// picture that cannot be read adds nothing; the user is told why.
int DrawView::importImage(const char* path, bool fromResources, const char* shownAs) {
    // Each refusal shows a message that names shownAs, or the path when shownAs is null, and
    // returns -1; success returns 0.
    if (!path) return -1;
    const auto refuse = [shown = shownAs ? shownAs : path](const std::string& reason) {
        reportRefusedPicture(false, shown, reason);
        return -1;
    };
    int w = 0, h = 0;
    // The first call, with no buffer, reads only the picture's width and height.
    if (GetImageInfo(path, fromResources, &w, &h, nullptr, 1) != 0) {
        const std::string why = unreadablePictureReason(path, fromResources);
        return refuse(why.empty() ? "it cannot be read" : why);
    }
    const std::optional<std::size_t> bytes = shell::ImportBufferSize(w, h);
    // An empty result means the width and height give a buffer too large to make, and the user is
    // shown both numbers.
    if (!bytes)
        return refuse("at " + std::to_string(w) + " x " + std::to_string(h) + " pixels it is too large");
    std::vector<unsigned char> pixels;
    try {
        pixels.resize(*bytes);
    } catch (const std::bad_alloc&) {
        return refuse(imaging::describeDecodeError(imaging::DecodeError::OutOfMemory));
    }
    // Bottom row first, as the layer takes it, so the picture lands upright.
    int dw = w, dh = h;
    // The second call fills the buffer. dw and dh are copies, so the w and h checked above stay
    // the ones used to add the layer.
    if (GetImageInfo(path, fromResources, &dw, &dh, pixels.data(), 1) != 0) {
        const std::string why = unreadablePictureReason(path, fromResources);
        return refuse(why.empty() ? "it cannot be decoded" : why);
    }
    int x = 0, y = 0, W = 0, H = 0;
    VLD_GetPos(m_pContext, &x, &y, &W, &H);
    // The picture's offset in the document comes from the view's position and size together with
    // the picture's own size.
    const shell::ImportOffset at = shell::ImportOffsetInView(x, y, W, H, w, h);
    if (VLD_Layer_Add_ImageData(m_pContext, IMAGE_LAYER, getActiveLayerOrder() + 1, pixels.data(), w, h, at.x,
                                at.y) != 0)
        return refuse("the document could not take it as a layer");
    // The list is told of the added row before it reloads.
    post(kNotificationTableViewAddLayer);
    post(kNotificationTableViewReload);
    return 0;
}

void DrawView::setCurrentColor(int r, int g, int b) {
    const auto inByte = [](int v) { return v >= 0 && v <= 255; };
    // A component outside 0 to 255 leaves the current colour unchanged.
    if (!inByte(r) || !inByte(g) || !inByte(b)) return;
    // Red takes the lowest byte. (255, 128, 0) gives 255 + 32768 = 33023, that is 0x0080FF, which
    // colourByte reads back as 255, 128 and 0.
    m_nCurrentColor = static_cast<uint32_t>(r + g * 256 + b * 65536);
}

// The new brush is tried before the current one goes, so a name the package lacks keeps the brush the
// user had. The trial is made outside the document: the log keeps "destroy, then create", which a
// replay of the document follows to end with the new brush.
void DrawView::setBrush(const char* name) {
    if (!name || !m_pContext) return;
    // A name such as "soft" is looked up as the package entry "soft.bru".
    const std::string entry = std::string(name) + ".bru";
    void* trial = VL_CreateBrushFromPackage(nullptr, entry.c_str());
    if (!trial) {
        std::fprintf(stderr, "The brush \"%s\" is not in the brush package.\n", entry.c_str());
        return;
    }
    // The trial brush is destroyed at once; it only proves the entry exists.
    VL_DestroyBursh(nullptr, trial);
    VLD_DestroyBursh(m_pContext, m_pBrush);
    m_mPendingBrushParams.clear(); // they belonged to the brush that went
    m_pBrush = VLD_CreateBrushFromPackage(m_pContext, entry.c_str());
    if (!m_pBrush) return;
    BrushConfig* config = BrushConfig::sharedBrushConfig();
    // The first time a brush name is chosen, its radius, opacity, hardness and the view's current
    // pressure are recorded; any later choice keeps that record.
    if (config->doesHaveRecord(name)) return;
    config->recordBrushParam(name, VLD_GetBrushParam(m_pContext, m_pBrush, kBrushPropertyRadius),
                             VLD_GetBrushParam(m_pContext, m_pBrush, kBrushPropertyOpaque), m_fPressure,
                             VLD_GetBrushParam(m_pContext, m_pBrush, kBrushPropertyHardness));
}

void DrawView::setBrushProperty(int property, float value, bool commit) {
    // Pressure stays in the view and is never sent to the brush here.
    if (property == kBrushPropertyPressure) {
        m_fPressure = value;
        return;
    }
    // An uncommitted value is held until it is committed or brushForStroke applies it. A committed
    // value is applied at once and replaces any pending one.
    if (!commit) {
        m_mPendingBrushParams[property] = value;
        return;
    }
    m_mPendingBrushParams.erase(property);
    VLD_SetBrushParam(m_pContext, m_pBrush, property, value);
}

void* DrawView::brushForStroke() {
    // Pending values reach the brush before a stroke uses it. A radius set to 12 without commit
    // takes effect at the next stroke.
    for (const auto& [property, value] : m_mPendingBrushParams)
        VLD_SetBrushParam(m_pContext, m_pBrush, property, value);
    m_mPendingBrushParams.clear();
    return m_pBrush;
}

// Nothing reads the pressures yet, so only the latest is kept: a tablet sends one per motion event.
void DrawView::pushPressure(cocos2d::CCObject* pressure) {
    auto* value = dynamic_cast<cocos2d::CCFloat*>(pressure);
    if (!value) return;
    // The vector is replaced by a single element each time.
    m_vPressure.assign(1, value->getValue());
}
