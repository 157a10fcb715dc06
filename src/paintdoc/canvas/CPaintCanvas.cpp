// The canvas's life: opening a document (the store, the counters, the render targets, the layers, the
// background) and tearing it down.
//
// Tear-down order matters: the refresh threads read the layers' cell caches and the store, so every
// layer's thread is stopped and joined before any layer goes, and the layers go before the store; the
// store writes everything still queued before it closes; the GL registry's objects of this canvas go
// last, after every target and texture that may use them.
#include "canvas/CPaintCanvas.h"

#include <algorithm>

#include "brush/vl.h"
#include "gpu/CDWContextInfo.h"
#include "layers/CImageLayer.h"
#include "layers/CPaintLayer.h"
#include "layers/CSelectionLayer.h"
#include "layers/CTextLayer.h"

int CPaintCanvas::s_nLastLayer = -1;

int MyNotifyRefreshCB(int layerID, int code, int arg, void* canvas) {
    return static_cast<CPaintCanvas*>(canvas)->NotifyRefreshCB(layerID, code, arg);
}

CPaintCanvas::CPaintCanvas() = default;

CPaintCanvas::CPaintCanvas(const char* path, VL_RECT& view, NOTIFY_REFRESH_CB callback, int width, int height,
                           int reserved) {
    OpenDatabase(path, view, callback, width, height, reserved);
}

CPaintCanvas::~CPaintCanvas() {
    m_pMovingBackgroundTexture.reset();
    m_pActiveTexture.reset();
    m_pAboveTexture.reset();
    m_pBelowTexture.reset();
    m_pCompositeTexture.reset();
    m_pLayerTexture.reset();
    DestroyLayers();
    m_pDatabase.reset();
    // Brushes the canvas made and nobody destroyed go with it (nothing is logged: the document is closed).
    for (const auto& [brush, name] : m_mapBrush) VL_DestroyBursh(nullptr, brush);
    m_mapBrush.clear();
    if (m_bContext) CDWContextInfo::GetCDWContextInfo()->FreeAll(this);
}

void CPaintCanvas::DestroyLayers() {
    CancelRefreshing();
    std::vector<CVirtualLayer*> layers;
    {
        const std::unique_lock lock(m_stackMutex);
        layers.swap(m_vectorPaintLayer);
    }
    for (CVirtualLayer* layer : layers) delete layer;
}

int CPaintCanvas::OpenDatabase(const char* path, VL_RECT& view, NOTIFY_REFRESH_CB callback, int width,
                               int height, int) {
    // One open per canvas: a second one (or a retry after a failure) is refused.
    if (m_bOpenTried || !path) return -1;
    m_bOpenTried = true;
    if (width <= 0 || height <= 0 || view.width <= 0 || view.height <= 0) return -1;
    CDWContextInfo::GetCDWContextInfo()->SetCurrentContext(this);
    m_bContext = true;
    auto database = std::make_unique<CDatabase>(path, CANVAS_STORE_CACHE_PAGES);
    if (!database->IsOpen()) return -1;
    m_nCanvasWidth = width;
    m_nCanvasHeight = height;
    m_pDatabase = std::move(database);
    m_nRefreshStatus = CANVAS_REFRESHED;
    m_ePaintingStatus = PAINTING_STATUS_PAINTING;
    ReadCounters();
    m_rectView = view;
    m_rectRenderedView = view;
    CreateTargets();
    m_bRecord = true;
    m_pfnNotifyRefresh = callback;
    LoadLayers();
    m_pMovingBackgroundTexture =
        std::make_unique<CMovingBackgroundTexture>(m_pDatabase.get(), width, height, view, -1);
    // The first stroke after opening gets a StrokeID above every stored one.
    ++m_nStroke;
    m_ePaintingStatus = PAINTING_STATUS_PAINTING;
    return 0;
}

void CPaintCanvas::ReadCounters() {
    m_nStroke = std::max(0, m_pDatabase->GetMaxStroke(-1));
    m_nEventIndex = m_nLastEventIndex = std::max(0, m_pDatabase->GetMaxEventIndex());
}

void CPaintCanvas::CreateTargets() {
    const int width = m_nCanvasWidth, height = m_nCanvasHeight;
    for (auto* target :
         {&m_pActiveTexture, &m_pAboveTexture, &m_pBelowTexture, &m_pCompositeTexture, &m_pLayerTexture}) {
        *target = std::make_unique<CDisplayTexture>(width, height);
        (*target)->ClearFBO(0, 0, 0, 0);
    }
}

void CPaintCanvas::LoadLayers() {
    std::vector<dw_layer_info> rows;
    m_pDatabase->GetLayerInfo(-1, rows);
    if (rows.empty()) {
        Layer_Add(0, PAINT_LAYER, -1, -1, -1);
        return;
    }
    std::vector<CVirtualLayer*> loaded;
    for (const dw_layer_info& row : rows) {
        // A row of a type this canvas cannot build is left in the document, unshown.
        if (std::unique_ptr<CVirtualLayer> layer = CreateLayer(row, -1)) loaded.push_back(layer.release());
    }
    const std::unique_lock lock(m_stackMutex);
    m_vectorPaintLayer.insert(m_vectorPaintLayer.end(), loaded.begin(), loaded.end());
    SortLayers();
}

std::unique_ptr<CVirtualLayer> CPaintCanvas::CreateLayer(const dw_layer_info& row, int stroke) {
    std::unique_ptr<CVirtualLayer> layer = MakeLayer(row, stroke);
    if (layer) MeasureTextLayer(*layer);
    return layer;
}

std::unique_ptr<CVirtualLayer> CPaintCanvas::MakeLayer(const dw_layer_info& row, int stroke) {
    switch (row.layerType) {
    case PAINT_LAYER:
        return std::make_unique<CPaintLayer>(&row, m_rectView, m_pDatabase.get(), MyNotifyRefreshCB, this,
                                             stroke);
    case IMAGE_LAYER:
        return std::make_unique<CImageLayer>(&row, m_rectView, m_pDatabase.get(), MyNotifyRefreshCB, this,
                                             stroke);
    case SELECTION_LAYER:
        return std::make_unique<CSelectionLayer>(&row, m_rectView, m_pDatabase.get(), MyNotifyRefreshCB, this,
                                                 stroke);
    case TEXT_LAYER:
        return std::make_unique<CTextLayer>(&row, m_rectView, m_pDatabase.get(), MyNotifyRefreshCB, this,
                                            stroke);
    default:
        return nullptr;
    }
}

void CPaintCanvas::SortLayers() {
    std::stable_sort(
        m_vectorPaintLayer.begin(), m_vectorPaintLayer.end(),
        [](CVirtualLayer* a, CVirtualLayer* b) { return a->GetOrderPara() < b->GetOrderPara(); });
}

int CPaintCanvas::GetCanvasSize(int* width, int* height) {
    if (width) *width = m_nCanvasWidth;
    if (height) *height = m_nCanvasHeight;
    return 0;
}
