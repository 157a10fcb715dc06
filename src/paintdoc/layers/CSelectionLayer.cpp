// The selection layer's display: the mask's cells with their empty pixels as overlay, and the overlay over
// every cell of the view that the mask leaves empty, drawn only once a refresh is complete.
#include "layers/CSelectionLayer.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "platform/base/fatal_assert.h"

namespace {

constexpr int32_t kStartItem = -1;
constexpr int32_t kEndItem = -2;

bool HasContent(const CELL_ITEM& item) {
    return std::any_of(item.data, item.data + CELL_DATA_SIZE, [](unsigned char byte) { return byte != 0; });
}

} // namespace

CSelectionLayer::CSelectionLayer(const dw_layer_info* row, VL_RECT view, CDatabase* database,
                                 LAYER_REFRESH_CB callback, void* param, int stroke)
    : CPaintLayer(row, view, database, callback, param, stroke) {}

CSelectionLayer::~CSelectionLayer() = default;

int CSelectionLayer::Clear(CDisplayTexture* target, int stroke) {
    if (CPaintLayer::Clear(nullptr, stroke) != 0) return -1;
    if (target != nullptr) target->ClearFBO(0, 0, 0, 0);
    SetNeedRefresh();
    StartRefresh(true);
    return 0;
}

int CSelectionLayer::UpdateCellToDisplay(CDisplayTexture* target, int cx, int cy, bool blend,
                                         unsigned char* source) {
    unsigned char copy[CELL_DATA_SIZE];
    std::memcpy(copy, source != nullptr ? source : GetCellBuffer(cx, cy, 1), CELL_DATA_SIZE);
    for (int i = 0; i < CELL_DATA_SIZE; i += 4) {
        unsigned char* pixel = copy + i;
        if ((pixel[0] | pixel[1] | pixel[2] | pixel[3]) == 0) std::memcpy(pixel, SELECTION_OVERLAY, 4);
    }
    if (target != nullptr) UpdateCell(target, cx, cy, copy, blend);
    return 0;
}

bool CSelectionLayer::bEffect() { return !m_bHasMask || !bVisible(); }

int CSelectionLayer::UpdateInfoToTexture(CDisplayTexture* target, bool) {
    if (m_nStatus == LAYER_STATUS_REFRESHED) return -1;
    std::vector<CELL_ITEM> batch;
    {
        std::lock_guard<std::mutex> lock(m_mutexLayer);
        batch.swap(m_vectorCellItem);
    }
    // Taking the list lets the thread go on past its batch limit.
    m_condDrained.notify_all();
    if (m_nStatus == LAYER_STATUS_DUE) {
        m_vectorCollected.clear();
        return LAYER_STATUS_DUE;
    }
    if (batch.empty()) return m_nStatus;
    // A refresh starts with its start item; whatever was collected before belongs to one superseded.
    if (batch.front().stroke == kStartItem) m_vectorCollected.clear();
    const bool ended = batch.back().stroke == kEndItem;
    m_vectorCollected.push_back(std::move(batch));
    if (!ended) return m_nStatus;
    DrawCollected(target);
    return 5;
}

void CSelectionLayer::DrawCollected(CDisplayTexture* target) {
    m_bHasMask = false;
    for (const auto& items : m_vectorCollected)
        for (const CELL_ITEM& item : items)
            if (item.stroke >= 0 && HasContent(item)) m_bHasMask = true;
    std::set<std::pair<int, int>> drawn;
    for (auto& items : m_vectorCollected) {
        for (CELL_ITEM& item : items) {
            if (item.stroke >= 0) {
                if (!m_bHasMask) continue;
                UpdateCellToDisplay(target, item.posX, item.posY, true, item.data);
                drawn.insert({item.posX, item.posY});
            } else if (item.stroke == kStartItem) {
                m_pThumbTexture->ClearFBO(0, 0, 0, 0);
            } else {
                FATAL_ASSERT_MSG(item.stroke == kEndItem, "false");
            }
        }
    }
    if (m_bHasMask) {
        // The overlay over the view's cells the mask leaves empty: cells.x .. cells.x + width - 1 (one
        // column and row fewer than the refresh loads).
        VL_RECT view;
        int offsetX = 0, offsetY = 0;
        GetRefreshGeometry(view, offsetX, offsetY);
        const VL_RECT cells = CellRectOfView(view, offsetX, offsetY);
        unsigned char overlay[CELL_DATA_SIZE];
        for (int i = 0; i < CELL_DATA_SIZE; i += 4) std::memcpy(overlay + i, SELECTION_OVERLAY, 4);
        for (int cy = cells.y; cy < cells.y + cells.height; ++cy)
            for (int cx = cells.x; cx < cells.x + cells.width; ++cx)
                if (drawn.count({cx, cy}) == 0) UpdateCell(target, cx, cy, overlay, true);
    }
    m_vectorCollected.clear();
    m_nStatus = LAYER_STATUS_REFRESHED;
    SetRenderedViewToView();
    if (m_pfnNotify) m_pfnNotify(m_nLayerID, 2, 2, m_pNotifyParam);
}
