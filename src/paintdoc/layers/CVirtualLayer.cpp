// The layer base: the row fields and their saving, the base view and refresh behaviour, the thumbnail,
// the image-filter list with its text form, and the display-only preview state.
#include "layers/CVirtualLayer.h"

#include <cmath>
#include <cstdio>

CVirtualLayer::CVirtualLayer(const dw_layer_info* row, VL_RECT view, CDatabase* database,
                             LAYER_REFRESH_CB callback, void* param, int /*stroke*/)
    : m_pDatabase(database), m_nLayerID(row->layerID), m_nLayerType(row->layerType), m_dOrder(row->dOrder),
      m_bVisible(row->bVisible), m_nAlpha(row->nAlpha), m_nLastSavedAlpha(row->nAlpha),
      m_nMethod(row->nMethod), m_bActive(row->bActive), m_rectRenderedView(view), m_pfnNotify(callback),
      m_pNotifyParam(param), m_nOffsetX(row->nOffsetX),
      m_nOffsetY(row->nOffsetY), m_rectLimit{row->nLeft, row->nTop, row->nWidth, row->nHeight},
      m_rectView(view) {
    // Each layer owns a thumbnail LAYER_THUMB_SIZE pixels square, cleared to transparent so that a
    // layer that never draws reports an empty one.
    m_pThumbTexture = std::make_unique<CDisplayTexture>(LAYER_THUMB_SIZE, LAYER_THUMB_SIZE);
    m_pThumbTexture->ClearFBO(0, 0, 0, 0);
    // This runs after the initialiser list because it reads m_pDatabase and m_nLayerID.
    LoadFiltersFromLog();
}

CVirtualLayer::~CVirtualLayer() = default;

void CVirtualLayer::LoadFiltersFromLog(int lastIndex) {
    // A list the store cannot find, cannot read or that does not match the catalogue leaves the layer
    // without filters, as a layer that never had any.
    m_vectorImageFilter.clear();
    // Both are cleared first, so every early return below leaves no filters and an empty saved
    // string.
    m_sLastSavedFilters.clear();
    myeventinfo event;
    // This asks the store for the newest EVENT_LAYER_FILTERS event of this layer, passing
    // lastIndex on to it unchanged.
    if (m_pDatabase->GetMaxEventFromClass(&event, EVENT_LAYER_FILTERS, m_nLayerID, -1, lastIndex) != 0)
        return;
    std::vector<_structAlgorithmItem> items;
    if (CDatabase::DecodeStringToAlgorithms(event.FileName, items) != 0) return;
    for (const _structAlgorithmItem& item : items) {
        // An item that MakeFilter cannot build is skipped, so the layer can hold fewer filters
        // than the stored text while m_sLastSavedFilters still keeps that text in full.
        if (auto filter = MakeFilter(item)) m_vectorImageFilter.push_back(std::move(filter));
    }
    m_sLastSavedFilters = event.FileName;
}

// ---- slots ----

int CVirtualLayer::SetRecord(bool record) {
    m_bRecord = record;
    // The flag comes back as an int: 1 when recording, 0 when not.
    return record;
}

VL_RECT CVirtualLayer::GetViewPos() { return m_rectRenderedView; }

int CVirtualLayer::SetViewPos(VL_RECT view) {
    // The rendered view and the view to draw both take the new rectangle, and the layer becomes
    // due, so the next pump call draws it.
    m_rectRenderedView = view;
    SetViewToDraw(view);
    SetNeedRefresh();
    return 0;
}

int CVirtualLayer::GetLayerID() { return m_nLayerID; }

int CVirtualLayer::SetActive(bool active) {
    m_bActive = active ? 1 : 0;
    // Every field setter writes the whole row back through SaveLayerInfo, not just the one field.
    SaveLayerInfo();
    return 0;
}

bool CVirtualLayer::bActived() { return m_bActive != 0; }

int CVirtualLayer::SetOrderPara(double order) {
    m_dOrder = order;
    SaveLayerInfo();
    return 0;
}

double CVirtualLayer::GetOrderPara() { return m_dOrder; }

int CVirtualLayer::SetVisible(bool visible) {
    m_bVisible = visible ? 1 : 0;
    SaveLayerInfo();
    return 0;
}

bool CVirtualLayer::bVisible() { return m_bVisible != 0; }

int CVirtualLayer::SetAlpha(int alpha, bool save) {
    m_nAlpha = alpha;
    // With save false only the current opacity changes: the last saved opacity and the stored row
    // keep the old value.
    if (save) {
        m_nLastSavedAlpha = alpha;
        SaveLayerInfo();
    }
    return 0;
}

int CVirtualLayer::GetAlpha() { return m_nAlpha; }

int CVirtualLayer::GetLastSavedAlpha() { return m_nLastSavedAlpha; }

int CVirtualLayer::SetMethodToCombine(int method) {
    m_nMethod = method;
    SaveLayerInfo();
    return 0;
}

int CVirtualLayer::GetMothodToCombine() { return m_nMethod; }

int CVirtualLayer::MoveOffsetPos(int x, int y) {
    SetOffsetUnsaved(x, y);
    SaveLayerInfo();
    // A committed move ends the offset preview, so GetPreviewMovingOffset returns -1 afterwards.
    m_bPreviewOffset = false;
    return 0;
}

int CVirtualLayer::GetOffsetPos(int& x, int& y) {
    std::lock_guard<std::mutex> lock(m_mutexFields);
    x = m_nOffsetX;
    y = m_nOffsetY;
    return 0;
}

int CVirtualLayer::GetThumbSize(int& w, int& h) {
    w = LAYER_THUMB_SIZE;
    h = LAYER_THUMB_SIZE;
    return 0;
}

int CVirtualLayer::GetThumbBuffer(unsigned char* buffer) {
    m_pThumbTexture->GetPixelData(buffer, nullptr);
    return 0;
}

int CVirtualLayer::SetNeedRefresh() {
    // This only marks the layer due; it cancels no refresh under way.
    m_nStatus = LAYER_STATUS_DUE;
    return 0;
}

int CVirtualLayer::StartRefresh(bool) {
    // CancelRefreshing does nothing in this base. The status from before the refresh is kept in
    // m_nLastStatus.
    CancelRefreshing();
    m_nLastStatus = m_nStatus;
    m_nStatus = LAYER_STATUS_REFRESHING;
    return 0;
}

// A base layer has nothing to hand over, so it only reports its status.
int CVirtualLayer::UpdateInfoToTexture(CDisplayTexture*, bool) { return m_nStatus; }

int CVirtualLayer::DrawingTempSignToTexture(CDisplayTexture*) { return 0; }

int CVirtualLayer::PostCancelRefreshing() { return 0; }

int CVirtualLayer::CancelRefreshing() { return 0; }

int CVirtualLayer::WaitForRefreshed(CDisplayTexture*) { return 0; }

int CVirtualLayer::RefreshInThread() { return 0; }

int CVirtualLayer::GetStatus() { return m_nStatus; }

int CVirtualLayer::GetLayerType() { return m_nLayerType; }

VL_RECT CVirtualLayer::GetLayerLimited() {
    // The limit and offsets share m_mutexFields because GetBoundRect, which reads them, may run on
    // any thread.
    std::lock_guard<std::mutex> lock(m_mutexFields);
    return m_rectLimit;
}

int CVirtualLayer::SetLayerLimited(VL_RECT rect) {
    {
        std::lock_guard<std::mutex> lock(m_mutexFields);
        m_rectLimit = rect;
    }
    SaveLayerInfo();
    return 0;
}

int CVirtualLayer::ApplyTransform(CDisplayTexture*, DWAffineTransform&, int) { return 0; }

void* CVirtualLayer::RefreshThread(void* layer) {
    // The argument must point to a CVirtualLayer; the void* in and out match a thread-entry
    // signature.
    static_cast<CVirtualLayer*>(layer)->RefreshInThread();
    return nullptr;
}

// ---- row and geometry ----

int CVirtualLayer::SaveLayerInfo() {
    // The row is value-initialised, so every field not set here is zero, and bDelete is written as
    // 0 so saving never marks the layer deleted.
    dw_layer_info row{};
    row.layerID = m_nLayerID;
    row.layerType = m_nLayerType;
    row.dOrder = m_dOrder;
    row.bVisible = m_bVisible;
    row.nAlpha = m_nAlpha;
    row.nMethod = m_nMethod;
    row.bActive = m_bActive;
    row.bDelete = 0;
    {
        // The offsets and limit are read under one lock so they are saved as one consistent set.
        std::lock_guard<std::mutex> lock(m_mutexFields);
        row.nOffsetX = m_nOffsetX;
        row.nOffsetY = m_nOffsetY;
        row.nLeft = m_rectLimit.x;
        row.nTop = m_rectLimit.y;
        row.nWidth = m_rectLimit.width;
        row.nHeight = m_rectLimit.height;
    }
    return m_pDatabase->UpdateOrCreateLayer(&row);
}

void CVirtualLayer::GetRefreshGeometry(VL_RECT& view, int& offsetX, int& offsetY) const {
    std::lock_guard<std::mutex> lock(m_mutexFields);
    view = m_rectView;
    offsetX = m_nOffsetX;
    offsetY = m_nOffsetY;
}

void CVirtualLayer::SetOffsetUnsaved(int x, int y) {
    std::lock_guard<std::mutex> lock(m_mutexFields);
    m_nOffsetX = x;
    m_nOffsetY = y;
}

VL_RECT CVirtualLayer::GetDrawingView() const {
    // A finished refresh reports the view it drew; while a refresh is due or under way, it reports
    // the view being drawn.
    if (m_nStatus == LAYER_STATUS_REFRESHED) return m_rectRenderedView;
    std::lock_guard<std::mutex> lock(m_mutexFields);
    return m_rectView;
}

void CVirtualLayer::SetRenderedViewToView() {
    std::lock_guard<std::mutex> lock(m_mutexFields);
    // This is called when a refresh completes, as in CSelectionLayer::DrawCollected, so that
    // GetViewPos then matches what was drawn.
    m_rectRenderedView = m_rectView;
}

void CVirtualLayer::SetViewToDraw(VL_RECT view) {
    std::lock_guard<std::mutex> lock(m_mutexFields);
    m_rectView = view;
}

// ---- image filters ----

std::unique_ptr<CImageFilter> CVirtualLayer::MakeFilter(const _structAlgorithmItem& item) {
    // The algorithm number is cast without any check, and IsValid then decides whether a filter
    // was built.
    auto filter = std::make_unique<CImageFilter>(0, static_cast<ENUM_IMAGE_ALGORITHM>(item.nAlgorithm));
    if (!filter->IsValid()) return nullptr;
    SetFilterValues(*filter, item);
    return filter;
}

void CVirtualLayer::SetFilterValues(CImageFilter& filter, const _structAlgorithmItem& item) {
    _structAlgorithmItem own;
    filter.GetAlgorithm(own);
    // Only the parameters both sides share are copied: a stored item with 5 parameters on a filter
    // with 3 sets parameters 0 to 2, and a shorter stored list leaves the rest at their current
    // values.
    const size_t count = std::min(own.vectorParam.size(), item.vectorParam.size());
    for (size_t j = 0; j < count; ++j) filter.SetValue(static_cast<int>(j), item.vectorParam[j].varValue);
}

int CVirtualLayer::GetImageFiltersCount() const { return static_cast<int>(m_vectorImageFilter.size()); }

int CVirtualLayer::AddImageFilter(const std::string& name) {
    auto filter = std::make_unique<CImageFilter>(0, name);
    if (!filter->IsValid()) return -1;
    filter->Use();
    m_vectorImageFilter.push_back(std::move(filter));
    // Adding or removing a filter counts as saved at once, so the saved string follows the new
    // list.
    m_sLastSavedFilters = GetImgFiltersSerialString();
    return 0;
}

int CVirtualLayer::RemoveImageFilter(int index) {
    if (index < 0 || index >= GetImageFiltersCount()) return -1;
    m_vectorImageFilter.erase(m_vectorImageFilter.begin() + index);
    m_sLastSavedFilters = GetImgFiltersSerialString();
    return 0;
}

std::string CVirtualLayer::GetFilterName(int index) const {
    if (index < 0 || index >= GetImageFiltersCount()) return "";
    return m_vectorImageFilter[index]->GetFilterName();
}

namespace {

int ParamCount(const CImageFilter& filter) {
    _structAlgorithmItem item;
    filter.GetAlgorithm(item);
    return static_cast<int>(item.vectorParam.size());
}

} // namespace

int CVirtualLayer::SetFilterParam(int index, int param, VARIABLE_VALUE value, bool save) {
    if (index < 0 || index >= GetImageFiltersCount()) return -1;
    CImageFilter& filter = *m_vectorImageFilter[index];
    if (param < 0 || param >= ParamCount(filter)) return -1;
    filter.SetValue(param, value);
    // With save false the change is a preview, and the saved string keeps the old values.
    if (save) m_sLastSavedFilters = GetImgFiltersSerialString();
    return 0;
}

VARIABLE_VALUE CVirtualLayer::GetFilterParam(int index, int param) const {
    // An index or parameter out of range gives a value-initialised VARIABLE_VALUE rather than an
    // error code.
    VARIABLE_VALUE value{};
    if (index < 0 || index >= GetImageFiltersCount()) return value;
    const CImageFilter& filter = *m_vectorImageFilter[index];
    if (param < 0 || param >= ParamCount(filter)) return value;
    return filter.GetValue(param);
}

std::string CVirtualLayer::GetImgFiltersSerialString() const {
    std::vector<_structAlgorithmItem> items(m_vectorImageFilter.size());
    for (size_t i = 0; i < items.size(); ++i) m_vectorImageFilter[i]->GetAlgorithm(items[i]);
    return CDatabase::SerialStringAlgorithms(items);
}

std::string CVirtualLayer::GetLastSavedImgFiltersSerialString() const { return m_sLastSavedFilters; }

int CVirtualLayer::SetImageFiltersFromSerialString(const std::string& text) {
    std::vector<_structAlgorithmItem> target;
    if (CDatabase::DecodeStringToAlgorithms(text, target) != 0) return -1;
    // Equal lengths copy the values position by position, a longer list inserts exactly one
    // filter, and a shorter one erases exactly one.
    const size_t n = target.size(), m = m_vectorImageFilter.size();
    // The first position where the layer's filter differs from the list's.
    auto firstDifference = [&](size_t limit) {
        size_t i = 0;
        for (; i < limit; ++i) {
            _structAlgorithmItem own;
            m_vectorImageFilter[i]->GetAlgorithm(own);
            if (!IsAlgorithmEqual(own, target[i])) break;
        }
        return i;
    };
    if (n == m) {
        for (size_t i = 0; i < n; ++i) SetFilterValues(*m_vectorImageFilter[i], target[i]);
    } else if (n > m) {
        // Here i is the first position that differs, or m when every filter matches, so the new
        // filter goes at the end. Layer [A, C] with list [A, B, C] gives i = 1, and B is inserted
        // between A and C.
        const size_t i = firstDifference(m);
        if (auto filter = MakeFilter(target[i]))
            m_vectorImageFilter.insert(m_vectorImageFilter.begin() + i, std::move(filter));
    } else {
        // Here m > n, so index n exists whenever all n match. Layer [A, B, C] with list [A, C]
        // gives 1, and B is erased.
        m_vectorImageFilter.erase(m_vectorImageFilter.begin() + firstDifference(n));
    }
    // The saved string is rebuilt from the layer's filters, not copied from the text, so it
    // reflects any filter that MakeFilter skipped.
    m_sLastSavedFilters = GetImgFiltersSerialString();
    return 0;
}

CImageFilter* CVirtualLayer::GetFirstImageFilter() const {
    // Only this first filter reaches a drawing target, as in CTextLayer::UpdateInfoToTexture.
    return m_vectorImageFilter.empty() ? nullptr : m_vectorImageFilter.front().get();
}

// ---- preview state ----

int CVirtualLayer::PreviewMovingOffset(int dx, int dy) {
    m_bPreviewOffset = true;
    // The offset is stored as a float and read back truncated toward zero; the flag stays set
    // until MoveOffsetPos clears it.
    m_fPreviewOffsetX = static_cast<float>(dx);
    m_fPreviewOffsetY = static_cast<float>(dy);
    return 0;
}

int CVirtualLayer::GetPreviewMovingOffset(int& dx, int& dy) const {
    // With no preview set, dx and dy are left unchanged.
    if (!m_bPreviewOffset) return -1;
    dx = static_cast<int>(std::trunc(m_fPreviewOffsetX));
    dy = static_cast<int>(std::trunc(m_fPreviewOffsetY));
    return 0;
}

int CVirtualLayer::PreviewMovingTransform(const DWAffineTransform& transform) {
    m_bPreviewTransform = true;
    m_PreviewTransform = transform;
    return 0;
}

int CVirtualLayer::GetPreviewMovingTransform(DWAffineTransform& transform) const {
    if (!m_bPreviewTransform) return -1;
    transform = m_PreviewTransform;
    return 0;
}

int CVirtualLayer::CancelPreviewTransform() {
    // Only the flag is cleared: the stored transform stays, but GetPreviewMovingTransform returns
    // -1.
    m_bPreviewTransform = false;
    return 0;
}

int CVirtualLayer::SetMask(CSelectionLayer* mask) {
    // Only the pointer is kept; the layer does not own the mask.
    m_pMask = mask;
    return 0;
}
