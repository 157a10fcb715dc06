// The canvas view's services for the editor's panels and bars: layers, the layer list, text layers,
// filters, background, import, colour and brush.
#include "DrawView.h"

#include "platform/scene/CCTableViewCell.h"

// Reports -1 and leaves all four out-parameters as the caller set them, so a caller must
// initialise them before the call.
int DrawView::getPos(int*, int*, int*, int*) { return -1; }
// Same contract as getPos: -1 with the out-parameters untouched. MainView::openPlayPanel zeroes
// its own four first, so the play view it builds gets a 0, 0, 0, 0 rectangle.
int DrawView::getBoundsRect(int*, int*, int*, int*) { return -1; }
// No layers are reported, so the count and the active layer's order are both zero.
int DrawView::getLayerCount() { return 0; }
int DrawView::getActiveLayerOrder() { return 0; }
void DrawView::addLayer() {}
void DrawView::addLayer2() {}
void DrawView::deleteLayer() {}
void DrawView::clearLayer() {}
int DrawView::setLayerPreviewOffset(int, int) { return -1; }
void DrawView::setLayerOffset(int, int) {}
// The only layer-position setting kept here: the flag is stored, while the alpha and bar calls
// below keep nothing.
void DrawView::LayerPos_EnableAutoSlectLayer(bool enable) { m_bAutoSelectLayer = enable; }
void DrawView::LayerPos_SetAlpha(int, bool) {}
int DrawView::LayerPos_GetAlpha() { return -1; }
void DrawView::LayerPos_refreshBarInfo(int) {}

// MainView::init sets this once to 200 by 50, and cellSizeForTable returns that same size to every
// table that asks.
void DrawView::setTableViewCellSize(const cocos2d::CCSize& size) { m_sizeTableCell = size; }
cocos2d::CCSize DrawView::cellSizeForTable(cocos2d::extension::CCTableView*) { return m_sizeTableCell; }
cocos2d::extension::CCTableViewCell* DrawView::tableCellAtIndex(cocos2d::extension::CCTableView*, unsigned) {
    return nullptr;
}
// Zero cells for every table, which matches tableCellAtIndex having no cell to give.
unsigned DrawView::numberOfCellsInTableView(cocos2d::extension::CCTableView*) { return 0; }
void DrawView::scrollViewDidScroll(cocos2d::extension::CCScrollView*) {}
void DrawView::scrollViewDidZoom(cocos2d::extension::CCScrollView*) {}
void DrawView::tableCellTouched(cocos2d::extension::CCTableView*, cocos2d::extension::CCTableViewCell*) {}
void DrawView::tableCellMoved(int, int) {}
void DrawView::onLayerVisible(cocos2d::CCObject*, cocos2d::extension::CCControlEvent) {}

void DrawView::setLayerText(cocos2d::CCString*) {}
// MainView registers this as the observer of kNotificationTextFontChanged; the notification's
// object is accepted and dropped.
void DrawView::setLayerTextFont(cocos2d::CCObject*) {}
void DrawView::setLayerTextDrawingFormat(DRAWING_TEXT_FORMAT*, bool) {}
// A value-initialised format for any layer index.
DRAWING_TEXT_FORMAT DrawView::getLayerTextDrawingFormat(int) { return {}; }
void DrawView::setLayerTextShowBezier(bool) {}
void DrawView::editBoxLostFocus() {}
void DrawView::getAndSetTextUIInfo(int) {}
void DrawView::getAndSetTextBPathUI(int) {}
void DrawView::setTextBarInitialDrawingFormat() {}

void DrawView::refreshImageFiltersBar() {}
void DrawView::layerChangeFilter(std::string) {}
void DrawView::layerSetFilterParam(int, VARIABLE_VALUE, bool) {}
void DrawView::layerGetFilterParam(std::string, int) {}

void DrawView::setBackgroundImage(const char*, bool, bool) {}
void DrawView::setBackgroundRatio(float, bool) {}
float DrawView::getBackgroundRatio() { return 0.0f; }
// -1 for every path. MainView::importImage ignores the result, and by then it has already copied
// the file into the documents folder.
int DrawView::importImage(const char*, bool) { return -1; }
// Reached from MainView::colorPickerValueChanged with the colour panel's components; the colour is
// not kept.
void DrawView::setCurrentColor(int, int, int) {}
void DrawView::setBrush(const char*) {}
void DrawView::setBrushProperty(int, float) {}
// The observer of kNotificationTabletPressure; each pressure notification ends here.
void DrawView::pushPressure(cocos2d::CCObject*) {}
