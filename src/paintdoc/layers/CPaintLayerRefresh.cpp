// A paint layer's refresh: a thread of its own copies the cells of the view out of the layer's cell cache
// and hands them to the main thread in batches; the canvas's refresh pump draws them on the main thread.
//
// Design note.
//  1. The hand-over list (m_vectorCellItem, under m_mutexLayer) holds the start item, cells, then the end
//     item. The thread appends; the main thread takes the whole list at once, swapping it with the batch
//     it draws (m_vectorDrawing, main thread only), and draws without the lock.
//  2. Flow control: when the list holds a multiple of 256 items (the start item counts) the thread reports
//     (0, 2) and waits until the list is taken; so 256 items at most wait and 256 are being drawn.
//  3. Locks: m_mutexLayer is never held with the cache's lock (a cell is copied first, then appended),
//     nor with the layer's field lock (drawing happens after the list is taken); the layer callback runs
//     with no lock held.
//  4. Flags: m_bCancelRefresh asks the thread to stop (set under m_mutexLayer, so a waiting thread is
//     woken); m_bRefreshFinished is the thread's last write to the layer. m_nStatus is 1 while loading;
//     the thread writes 0 when it stops on a cancel; the main thread writes 4 when it draws the end item
//     or cancels, and 0 when a refresh is due (then whatever is still handed over is stale).
//  5. Lifetime: CancelRefreshing, which StartRefresh and the destructor call first, joins the thread; no
//     refresh thread outlives its layer, and at most one runs per layer.
//  6. A thread of a layer that is not active asks its cache to give the resident buffers back; the
//     refresh pump does it on the main thread (threads never free cells).
#include <pthread.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <system_error>

#include "layers/CPaintLayer.h"
#include "platform/base/fatal_assert.h"

namespace {

constexpr size_t kBatchItems = 256;
constexpr int32_t kStartItem = -1;
constexpr int32_t kEndItem = -2;
constexpr int32_t kSpecialPosition = 999999;
constexpr std::chrono::milliseconds kHandOverPoll{10};
// How often a synchronous wait looks at the list, and how long it waits at most.
constexpr double kWaitPollSeconds = 0.01;
constexpr std::chrono::seconds kWaitLimit{60};

unsigned ThreadHandle() { return static_cast<unsigned>(pthread_self()); }

} // namespace

std::atomic<bool> CPaintLayer::s_bRefuseRefreshThreads{false};

VL_RECT CPaintLayer::CellRectOfView(VL_RECT view, int offsetX, int offsetY) {
    const float a = static_cast<float>(int64_t(view.x) - offsetX);
    const float b = static_cast<float>(int64_t(view.y) - offsetY);
    return VL_RECT{static_cast<int32_t>(std::trunc((a - 63) / 64)),
                   static_cast<int32_t>(std::trunc((b - 63) / 64)),
                   static_cast<int32_t>(std::trunc((view.width + 65.0f) / 64 + 1)),
                   static_cast<int32_t>(std::trunc((view.height + 65.0f) / 64 + 1))};
}

int CPaintLayer::ConvertRectToCellRect(VL_RECT& view, VL_RECT& cells) {
    int offsetX = 0, offsetY = 0;
    GetOffsetPos(offsetX, offsetY);
    cells = CellRectOfView(view, offsetX, offsetY);
    return 0;
}

// ---- main thread ----

int CPaintLayer::StartRefresh(bool flag) {
    CVirtualLayer::StartRefresh(flag); // cancels through the slot; status refreshing
    m_bCancelRefresh = 0;
    m_bRefreshFinished = 0;
    m_bRefreshStarted = true;
    if (!s_bRefuseRefreshThreads) {
        try {
            m_threadRefresh = std::thread(&CVirtualLayer::RefreshThread, static_cast<void*>(this));
            return 0;
        } catch (const std::system_error& error) {
            std::printf("Refresh thread of layer %d not started: %s\n", m_nLayerID, error.what());
        }
    }
    // Nothing will be drawn; the layer counts as refreshed so that nobody waits for a thread.
    m_bRefreshFinished = 1;
    m_nStatus = LAYER_STATUS_REFRESHED;
    return 0;
}

int CPaintLayer::PostCancelRefreshing() {
    if (m_threadRefresh.joinable() && !m_bRefreshFinished) {
        std::lock_guard<std::mutex> lock(m_mutexLayer);
        m_bCancelRefresh = 1;
    }
    m_condDrained.notify_all();
    return 0;
}

int CPaintLayer::CancelRefreshing() {
    if (m_threadRefresh.joinable()) {
        PostCancelRefreshing();
        m_threadRefresh.join();
    }
    ReleaseHandOver();
    m_nStatus = LAYER_STATUS_REFRESHED;
    return 0;
}

void CPaintLayer::ReleaseHandOver() {
    {
        std::lock_guard<std::mutex> lock(m_mutexLayer);
        std::vector<CELL_ITEM>().swap(m_vectorCellItem);
    }
    m_condDrained.notify_all();
    std::vector<CELL_ITEM>().swap(m_vectorDrawing);
}

int CPaintLayer::UpdateInfoToTexture(CDisplayTexture* target, bool) {
    if (m_nStatus == LAYER_STATUS_REFRESHED) return -1;
    {
        std::lock_guard<std::mutex> lock(m_mutexLayer);
        m_vectorDrawing.clear();
        m_vectorDrawing.swap(m_vectorCellItem);
    }
    m_condDrained.notify_all();
    // Items of a refresh that was superseded (a refresh is due again) are not drawn.
    if (m_nStatus == LAYER_STATUS_DUE) {
        m_vectorDrawing.clear();
        return LAYER_STATUS_DUE;
    }
    bool ended = false;
    for (CELL_ITEM& item : m_vectorDrawing) {
        if (item.stroke >= 0) {
            UpdateCell(target, item.posX, item.posY, item.data, true);
        } else if (item.stroke == kStartItem) {
            m_pThumbTexture->ClearFBO(0, 0, 0, 0);
        } else {
            FATAL_ASSERT_MSG(item.stroke == kEndItem, "false");
            ended = true;
        }
    }
    m_vectorDrawing.clear();
    if (!ended) return m_nStatus;
    m_nStatus = LAYER_STATUS_REFRESHED;
    SetRenderedViewToView();
    ReleaseHandOver();
    NotifyRefresh(2, 2);
    return 5;
}

int CPaintLayer::WaitForRefreshed(CDisplayTexture* target) {
    if (!m_bRefreshStarted) return 0;
    const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
    while (m_nStatus != LAYER_STATUS_REFRESHED) {
        UpdateInfoToTexture(target, true);
        if (m_nStatus == LAYER_STATUS_REFRESHED) break;
        // A refresh stopped from the thread's side never hands over its end item.
        if (m_nStatus == LAYER_STATUS_DUE && !IsRefreshRunning()) return -1;
        if (std::chrono::steady_clock::now() > deadline) return -1;
        MySleep(kWaitPollSeconds);
    }
    return 0;
}

// ---- the refresh thread ----

int CPaintLayer::RefreshInThread() {
    std::printf("Thread Started %x\n", ThreadHandle());
    VL_RECT view;
    int offsetX = 0, offsetY = 0;
    GetRefreshGeometry(view, offsetX, offsetY);
    const bool cancelled = !LoadCells(CellRectOfView(view, offsetX, offsetY));
    FinishRefreshThread(cancelled);
    return 0;
}

bool CPaintLayer::LoadCells(VL_RECT cells) {
    auto item = std::make_unique<CELL_ITEM>();
    item->stroke = kStartItem;
    item->posX = item->posY = kSpecialPosition;
    {
        std::lock_guard<std::mutex> lock(m_mutexLayer);
        m_vectorCellItem.clear();
        m_vectorCellItem.reserve(kBatchItems);
        m_vectorCellItem.push_back(*item);
    }
    NewestSnapshotMap snapshots;
    m_pCellCache->GetMaxStrokesInfo(snapshots);
    for (const auto& [position, stroke] : snapshots) {
        if (m_bCancelRefresh) return false;
        if (position.posX < cells.x || position.posX > cells.x + cells.width || position.posY < cells.y ||
            position.posY > cells.y + cells.height)
            continue;
        if (m_pCellCache->GetCellBuffer(position.posX, position.posY, stroke, item->data) != 0) continue;
        item->stroke = stroke;
        item->posX = position.posX;
        item->posY = position.posY;
        if (!HandOver(*item)) return false;
    }
    item->stroke = kEndItem;
    item->posX = item->posY = kSpecialPosition;
    {
        std::lock_guard<std::mutex> lock(m_mutexLayer);
        m_vectorCellItem.push_back(*item);
    }
    NotifyRefresh(0, 100);
    return true;
}

bool CPaintLayer::HandOver(const CELL_ITEM& item) {
    std::unique_lock<std::mutex> lock(m_mutexLayer);
    m_vectorCellItem.push_back(item);
    if (m_vectorCellItem.size() % kBatchItems != 0) return true;
    lock.unlock();
    NotifyRefresh(0, 2);
    lock.lock();
    while (!m_vectorCellItem.empty()) {
        if (m_bCancelRefresh) return false;
        m_condDrained.wait_for(lock, kHandOverPoll);
    }
    return true;
}

void CPaintLayer::NotifyRefresh(int code, int arg) {
    if (m_pfnNotify) m_pfnNotify(m_nLayerID, code, arg, m_pNotifyParam);
}

void CPaintLayer::FinishRefreshThread(bool cancelled) {
    if (cancelled) {
        m_bCancelRefresh = 0;
        std::lock_guard<std::mutex> lock(m_mutexLayer);
        m_nStatus = LAYER_STATUS_DUE;
        std::vector<CELL_ITEM>().swap(m_vectorCellItem);
    }
    if (!bActived()) m_pCellCache->PostReleaseCache();
    std::printf("Thread Exited %x\n", ThreadHandle());
    m_bRefreshFinished = 1; // the thread's last access to the layer
}
