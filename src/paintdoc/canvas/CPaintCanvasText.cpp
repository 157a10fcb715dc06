// The canvas's text-layer operations and the events they log (classes 60, 61 and 62). A change enters
// painting status (BeginChange) only once the layer is found and the change will happen.
#include "canvas/CPaintCanvas.h"
#include "layers/CPaintLayer.h"
#include "layers/CTextLayer.h"

namespace {

// The text layer of `id` in `canvas`, or the refusal code: -1 no layer, -2 another type.
CTextLayer* FindTextLayer(const CPaintCanvas& canvas, int id, int& code) {
    CVirtualLayer* layer = canvas.GetLayerFromLayerID(id);
    code = !layer ? -1 : layer->GetLayerType() != TEXT_LAYER ? -2 : 0;
    return code == 0 ? static_cast<CTextLayer*>(layer) : nullptr;
}

} // namespace

int CPaintCanvas::LayerText_SetText(int layerID, const char* text) {
    int code = 0;
    CTextLayer* layer = FindTextLayer(*this, layerID, code);
    if (!layer) return code;
    if (!text) return -1;
    const std::string old = layer->GetText();
    BeginChange();
    layer->SetText(text);
    MeasureTextLayer(*layer);
    EventSave_SetText(text, old, layerID);
    return 0;
}

int CPaintCanvas::LayerText_SetFont(int layerID, const char* path, int size, int charMap) {
    int code = 0;
    CTextLayer* layer = FindTextLayer(*this, layerID, code);
    if (!layer) return code;
    if (!path) return -1;
    std::unique_ptr<CRenderFont> font = CTextLayer::LoadFont(path, size, charMap);
    if (!font) return -1;
    std::string oldPath;
    int oldSize = 0, oldCharMap = 0;
    layer->GetFont(oldPath, oldSize, oldCharMap);
    BeginChange();
    layer->AdoptFont(std::move(font));
    MeasureTextLayer(*layer);
    // The requested path is logged even when the fallback font was loaded: reopening tries it again.
    EventSave_SetFontInfo(path, size, charMap, oldPath, oldSize, oldCharMap, layerID);
    return 0;
}

int CPaintCanvas::LayerText_SetDrawingTextFormat(int layerID, const DRAWING_TEXT_FORMAT* format, bool save) {
    int code = 0;
    CTextLayer* layer = FindTextLayer(*this, layerID, code);
    if (!layer) return code;
    if (!format) return -1;
    const DRAWING_TEXT_FORMAT lastSaved = *layer->GetLastSavedDrawngTextFormat();
    BeginChange();
    layer->SetDrawingTextFormat(format, save);
    MeasureTextLayer(*layer);
    if (save) EventSave_SetFormat(*format, lastSaved, layerID);
    return 0;
}

int CPaintCanvas::LayerText_SetShowBezier(int layerID, bool show) {
    int code = 0;
    CTextLayer* layer = FindTextLayer(*this, layerID, code);
    if (!layer) return code;
    return layer->SetShowBezier(show);
}

int CPaintCanvas::LayerText_GetFont(int layerID, std::string& path, int& size, int& charMap) {
    int code = 0;
    CTextLayer* layer = FindTextLayer(*this, layerID, code);
    if (!layer) return 0;
    return layer->GetFont(path, size, charMap);
}

std::string CPaintCanvas::LayerText_GetText(int layerID) {
    int code = 0;
    CTextLayer* layer = FindTextLayer(*this, layerID, code);
    return layer ? layer->GetText() : std::to_string(code);
}

DRAWING_TEXT_FORMAT* CPaintCanvas::LayerText_GetDrawingTextFormat(int layerID) {
    int code = 0;
    CTextLayer* layer = FindTextLayer(*this, layerID, code);
    return layer ? layer->GetDrawngTextFormat() : nullptr;
}

void CPaintCanvas::MeasureTextLayer(CVirtualLayer& layer) {
    if (layer.GetLayerType() != TEXT_LAYER) return;
    // A small target: measuring needs where the glyphs go, not their pixels.
    CDisplayTexture scratch(64, 64);
    static_cast<CTextLayer&>(layer).MeasureBound(scratch);
}

int CPaintCanvas::EventSave_SetText(const std::string& newText, const std::string& oldText, int layerID) {
    myeventinfo event;
    event.EventClass = EVENT_TEXT;
    event.Para1 = static_cast<float>(layerID);
    event.FileName = newText;
    event.FileNameFrom = oldText;
    RecordCanvasEvent(event);
    return 0;
}

int CPaintCanvas::EventSave_SetFontInfo(const std::string& newPath, int newSize, int newCharMap,
                                        const std::string& oldPath, int oldSize, int oldCharMap,
                                        int layerID) {
    myeventinfo event;
    event.EventClass = EVENT_TEXT_FONT;
    event.Para1 = static_cast<float>(layerID);
    event.Para2 = static_cast<float>(newSize);
    event.Para3 = static_cast<float>(newCharMap);
    event.Para4 = static_cast<float>(oldSize);
    event.Para5 = static_cast<float>(oldCharMap);
    event.FileName = newPath;
    event.FileNameFrom = oldPath;
    RecordCanvasEvent(event);
    return 0;
}

int CPaintCanvas::EventSave_SetFormat(const DRAWING_TEXT_FORMAT& newFormat,
                                      const DRAWING_TEXT_FORMAT& lastSaved, int layerID) {
    myeventinfo event;
    event.EventClass = EVENT_TEXT_FORMAT;
    event.Para1 = static_cast<float>(layerID);
    event.FileName = CDatabase::SerialStringDrawingTextFormat(&newFormat);
    event.FileNameFrom = CDatabase::SerialStringDrawingTextFormat(&lastSaved);
    RecordCanvasEvent(event);
    return 0;
}

int CPaintCanvas::ApplyTextEvent(const myeventinfo& event, bool forward) {
    const int layerID = static_cast<int>(event.Para1);
    const std::string& text = forward ? event.FileName : event.FileNameFrom;
    switch (event.EventClass) {
    case EVENT_TEXT_FONT: {
        // Sizes and char maps travel as floats: read back as in the store's font query.
        const float size = forward ? event.Para2 : event.Para4, charMap = forward ? event.Para3 : event.Para5;
        return LayerText_SetFont(layerID, text.c_str(), static_cast<int>(size + 0.001f),
                                 static_cast<int>(charMap + 0.001f));
    }
    case EVENT_TEXT:
        return LayerText_SetText(layerID, text.c_str());
    case EVENT_TEXT_FORMAT: {
        const DRAWING_TEXT_FORMAT* current = LayerText_GetDrawingTextFormat(layerID);
        DRAWING_TEXT_FORMAT format;
        if (current)
            format = *current;
        else
            CTextLayer::InitTextFormat(&format);
        CDatabase::DecodeStringToDrawingTextFormat(text, &format);
        return LayerText_SetDrawingTextFormat(layerID, &format, true);
    }
    default:
        return -1;
    }
}

int CPaintCanvas::RenderTextLayerToCells(int layerID, int newID, int stroke) {
    int code = 0;
    CTextLayer* layer = FindTextLayer(*this, layerID, code);
    if (!layer) return code;
    // A target of the tile's own size: the canvas's scratch target may be smaller than a tile.
    CDisplayTexture tile(TEXT_TILE_SIZE, TEXT_TILE_SIZE);
    // The cells cover the text itself, whether the layer was drawn before or not (a document just opened,
    // a replay that is not shown): a conversion gives the same layer every time it is made.
    const VL_RECT rect = layer->MeasureBound(tile);
    if (rect.width == 0 || rect.height == 0) return -3;
    return layer->RenderTiles(rect, tile,
                              [&](int x, int y, const unsigned char* pixels) {
                                  m_pDatabase->PasteImageDataToLayer(x, y, newID, pixels, TEXT_TILE_SIZE,
                                                                     TEXT_TILE_SIZE, stroke);
                              }) == 0
               ? 0
               : -3;
}

int CPaintCanvas::ConvertTextLayer(int layerID, int newID, int stroke) {
    int code = 0;
    CTextLayer* layer = FindTextLayer(*this, layerID, code);
    if (!layer) return code;
    const VL_RECT bound = layer->GetBoundRect();
    if (bound.width == 0 || bound.height == 0) return -3;
    if (newID == -1 && (newID = NewLayerID()) == -1) return -1;
    BeginChange();
    // The cells are stored under this change's own stroke number (the one its event carries), never
    // under -1: snapshots are keyed by stroke and cell, so a second conversion under one shared number
    // would take the first one's cells, and a layer whose cells sit below stroke 0 cannot be copied. A
    // redo finds the cells stored by the first conversion.
    if (m_bRecord) RenderTextLayerToCells(layerID, newID, stroke == -1 ? m_nStroke : stroke);
    DeactivateActiveLayer();
    dw_layer_info row{};
    row.layerID = newID;
    row.layerType = PAINT_LAYER;
    row.dOrder = GetInsertValueForNewLayer(StackIndexOf(layer) + 1);
    row.bVisible = layer->bVisible() ? 1 : 0;
    row.nAlpha = 255;
    row.nMethod = layer->GetMothodToCombine();
    row.bActive = 1; // offset (0, 0): the drawn pixels include the text layer's offset
    m_pDatabase->UpdateOrCreateLayer(&row);
    InsertLayer(
        std::make_unique<CPaintLayer>(&row, m_rectView, m_pDatabase.get(), MyNotifyRefreshCB, this, stroke));
    myeventinfo event;
    event.EventClass = EVENT_LAYER_CONVERT;
    event.Para1 = static_cast<float>(layerID);
    event.Para2 = static_cast<float>(newID);
    event.Para3 = 0;
    RecordCanvasEvent(event);
    ++m_nStroke;
    StartRefreshing(false);
    return 0;
}
