// The canvas's refresh: its render targets rebuilt for the view, one layer at a time from the bottom of the
// stack. Each paint layer loads its cells on a thread of its own (CPaintLayerRefresh.cpp); the pump, run
// once per host tick on the main thread, draws what the loading layer has handed over and composes it.
//
// Design note.
//  1. Canvas states (m_nRefreshStatus): 4 refreshed and 6 view moved are idle, and the pump does nothing
//     in them. StartRefreshing moves to 1; the pump moves to 3 when the real active layer is complete and
//     to 4 when every layer is, rebuilding the composite and telling the host (1, 0).
//  2. Layer states: 4 refreshed -> SetNeedRefresh -> 0 due -> StartRefresh -> 1 loading -> end item drawn
//     by the pump -> 4. A thread that sees a cancel request ends leaving 0; CancelRefreshing leaves 4.
//  3. One loading layer at a time: a layer's thread is started when the layer below it is complete, and
//     the pump restarts the lowest incomplete layer when it is due with no thread running (its refresh
//     was cancelled, or redrawn by WaitRefreshed): without that such a refresh would never end.
//  4. Groups: layer i is composed into the below target when it lies under the real active layer a, into
//     the active target when i = a, into the above target otherwise. Until a refresh completes the
//     composite keeps the last complete picture, which the display shows meanwhile.
//  5. Paint and selection layers draw their cells "over" straight into their group: a cell drawn over a
//     cleared scratch target and that composed over the group gives the same bytes, at the price of a
//     clear and a compose of the whole target per pump step, which dominated a refresh. Other layers
//     (an image layer gives the scratch target its own filter and opacity) draw into the cleared scratch,
//     which is then composed through its filter into the group and given the default filter back.
//  6. Every wait is bounded: it ends with -1 when it cannot end (no real active layer, a layer left due
//     with no thread) or after kRefreshWaitLimit.
//  7. The refresh threads never free cells: releases they post are carried out here, at every pump step,
//     where no cell pointer lent by a cache is held.
//  8. Everything here runs on the main thread; the host callback (1, 0) too.
//  9. Targets get their storage when first drawn into, which for the large ones costs the software
//     renderer tens of milliseconds each. An idle pump step makes one target's storage ahead of use, so
//     that the first refresh after an import or the first stroke does not wait for it.
#include <chrono>
#include <cstdio>

#include "canvas/CPaintCanvas.h"
#include "layers/CPaintLayer.h"

namespace {

constexpr std::chrono::seconds kRefreshWaitLimit{60};

// The layer's thread runs (only paint layers have threads).
bool RefreshRunning(CVirtualLayer* layer) {
    auto* paint = dynamic_cast<CPaintLayer*>(layer);
    return paint && paint->IsRefreshRunning();
}

// Draws the whole of `source` over `destination` through the source's filter, which then becomes the
// default filter at opacity 1 again.
void Compose(CDisplayTexture* destination, CDisplayTexture* source) {
    destination->UpdateTextureToFBOInRect(source, 0, 0, static_cast<float>(source->GetValidWidth()),
                                          static_cast<float>(source->GetValidHeight()), 1, 1, true, nullptr);
    source->SetImageFilter(nullptr, 1.0f);
}

// Layers whose refresh draws cells, each over what is there (see the design note, 5).
bool DrawsCellsOver(CVirtualLayer* layer) {
    const int type = layer->GetLayerType();
    return type == PAINT_LAYER || type == SELECTION_LAYER;
}

} // namespace

int CPaintCanvas::NotifyRefreshCB(int, int code, int arg) {
    if (m_pfnNotifyRefresh) m_pfnNotifyRefresh(code, arg);
    return 0;
}

int CPaintCanvas::StartRefreshing(bool activeOnly) {
    if (!HasDocument()) return -1;
    if (activeOnly) {
        if (PumpUntilIdle(0.005) != 0) return -1;
        CVirtualLayer* active = GetRealActiveLayer();
        if (!active) return 0;
        m_nRefreshStatus = CANVAS_REFRESHING;
        m_pActiveTexture->ClearFBO(0, 0, 0, 0);
        active->SetNeedRefresh();
        active->StartRefresh(true);
        return 0;
    }
    // Stops a refresh that still loads layers above a complete active layer (status 3) as well.
    CancelRefreshing();
    m_nRefreshStatus = CANVAS_REFRESHING;
    for (CDisplayTexture* target : {m_pActiveTexture.get(), m_pAboveTexture.get(), m_pBelowTexture.get()})
        target->ClearFBO(0, 0, 0, 0);
    for (CVirtualLayer* layer : m_vectorPaintLayer) layer->SetNeedRefresh();
    if (!m_vectorPaintLayer.empty()) m_vectorPaintLayer.front()->StartRefresh(true);
    return 0;
}

int CPaintCanvas::PumpUntilIdle(double pollSeconds) {
    const auto deadline = std::chrono::steady_clock::now() + kRefreshWaitLimit;
    while (m_nRefreshStatus != CANVAS_REFRESHED && m_nRefreshStatus != CANVAS_VIEW_MOVED) {
        // Without a real active layer the pump cannot complete a refresh.
        if (!GetRealActiveLayer()) return -1;
        ContinueRefresh();
        if (m_nRefreshStatus == CANVAS_REFRESHED || m_nRefreshStatus == CANVAS_VIEW_MOVED) break;
        if (std::chrono::steady_clock::now() > deadline) return -1;
        MySleep(pollSeconds);
    }
    return 0;
}

int CPaintCanvas::WaitRefreshedOnly() { return HasDocument() ? PumpUntilIdle(0.01) : -1; }

int CPaintCanvas::ContinueRefresh() {
    for (CVirtualLayer* layer : m_vectorPaintLayer)
        if (auto* paint = dynamic_cast<CPaintLayer*>(layer)) paint->GetCellCache()->ReleaseCacheIfPosted();
    if (m_nRefreshStatus == CANVAS_REFRESHED || m_nRefreshStatus == CANVAS_VIEW_MOVED) {
        PrepareNextTarget();
        return 6;
    }
    CVirtualLayer* active = GetRealActiveLayer();
    if (!active) return 0;
    int index = 0;
    while (m_vectorPaintLayer[index] != active) ++index;
    int result = 0;
    if (PumpLayers(index, result)) return result;
    for (CVirtualLayer* layer : m_vectorPaintLayer)
        if (layer->GetStatus() != LAYER_STATUS_REFRESHED) return layer->GetStatus();
    ComposeComplete();
    return 0;
}

bool CPaintCanvas::PumpLayers(int active, int& result) {
    for (int i = 0; i < static_cast<int>(m_vectorPaintLayer.size()); ++i) {
        CVirtualLayer* layer = m_vectorPaintLayer[i];
        CDisplayTexture* group = i < active    ? m_pBelowTexture.get()
                                 : i == active ? m_pActiveTexture.get()
                                               : m_pAboveTexture.get();
        int rc;
        if (DrawsCellsOver(layer)) {
            rc = layer->UpdateInfoToTexture(group, true);
        } else {
            // A refreshed layer draws nothing (its result is -1): no clear, no compose.
            if (layer->GetStatus() != LAYER_STATUS_REFRESHED) m_pLayerTexture->ClearFBO(0, 0, 0, 0);
            rc = layer->UpdateInfoToTexture(m_pLayerTexture.get(), true);
            if (rc != -1 && rc != LAYER_STATUS_DUE) Compose(group, m_pLayerTexture.get());
        }
        if (rc == -1) continue;
        if (rc == 5) {
            if (i == active) m_nRefreshStatus = CANVAS_ACTIVE_REFRESHED;
            if (i > 0 && i != s_nLastLayer + 1) std::printf("its not continuous refresh error!");
            std::printf("refreshed %d layer\n", i);
            s_nLastLayer = i;
            StartNextDueLayer(i);
            return false;
        }
        if (rc == LAYER_STATUS_DUE && !RefreshRunning(layer)) {
            std::printf("%d layers  to startRefresh\n", i);
            layer->StartRefresh(true);
            result = layer->GetStatus();
            return true;
        }
        result = rc;
        return true;
    }
    return false;
}

void CPaintCanvas::StartNextDueLayer(int index) {
    for (int j = index + 1; j < static_cast<int>(m_vectorPaintLayer.size()); ++j) {
        if (m_vectorPaintLayer[j]->GetStatus() != LAYER_STATUS_DUE) continue;
        std::printf("%d layers  to startRefresh\n", j);
        m_vectorPaintLayer[j]->StartRefresh(true);
        return;
    }
}

void CPaintCanvas::ComposeComplete() {
    m_rectRenderedView = m_rectView;
    std::printf("display prepare :refreshed\n");
    m_nRefreshStatus = CANVAS_REFRESHED;
    NotifyRefreshCB(-1, 1, 0);
    m_pCompositeTexture->ClearFBO(0, 0, 0, 0);
    m_pLayerTexture->ClearFBO(0, 0, 0, 0);
    for (CDisplayTexture* group : {m_pBelowTexture.get(), m_pActiveTexture.get(), m_pAboveTexture.get()}) {
        group->SetImageFilter(nullptr,
                              1.0f); // cell draws may have left the shared default at another opacity
        Compose(m_pCompositeTexture.get(), group);
    }
    m_pLayerTexture->ClearFBO(0, 0, 0, 0);
}

void CPaintCanvas::PrepareNextTarget() {
    for (CDisplayTexture* target : {m_pLayerTexture.get(), m_pBelowTexture.get(), m_pCompositeTexture.get(),
                                    m_pActiveTexture.get(), m_pAboveTexture.get()})
        if (target && target->Prepare()) return;
}

int CPaintCanvas::WaitRefreshed(CDisplayTexture* target) {
    if (!HasDocument()) return -1;
    CDisplayTexture* into = target ? target : m_pActiveTexture.get();
    int result = 0;
    for (CVirtualLayer* layer : m_vectorPaintLayer) {
        if (!layer->bVisible() || layer->GetLayerType() == SELECTION_LAYER) continue;
        layer->SetNeedRefresh();
        layer->StartRefresh(true);
        m_pLayerTexture->ClearFBO(0, 0, 0, 0);
        if (layer->WaitForRefreshed(m_pLayerTexture.get()) != 0) result = -1;
        Compose(into, m_pLayerTexture.get());
    }
    m_pLayerTexture->ClearFBO(0, 0, 0, 0);
    return result;
}

int CPaintCanvas::CancelRefreshing() {
    for (CVirtualLayer* layer : m_vectorPaintLayer) layer->CancelRefreshing();
    return 0;
}
