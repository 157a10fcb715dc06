// CVirtualLayer: the abstract base of every layer of a canvas (paint, image, selection and text layers).
// It holds what every layer has: the fields of its Layer row (each change written at once), the view it
// is drawn for and the view its picture belongs to, its refresh status and callback, a 256 x 256
// thumbnail target, its GPU image filters with the filter list last saved, and the display-only preview
// offset and transform. Its virtual operations, in the order below, are how the canvas and the refresh
// machinery treat all layers alike.
//
// Coordinates are canvas pixels; a layer's cells and limit rectangle are in layer coordinates, which the
// offset moves onto the canvas.
//
// Thread: the main (GL) thread constructs, destroys and changes a layer. Other threads may call only
// what says so: GetRefreshGeometry, GetOffsetPos, GetLayerLimited, bActived, GetStatus, GetLayerID and
// GetLayerType (the refresh thread), and the bounds of a paint layer (the cut-out worker). The view, the
// offset and the limit rectangle are therefore written only under m_mutexFields, a lock taken alone.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "gpu/CDisplayTexture.h"
#include "gpu/CImageFilter.h"
#include "store/CDatabase.h"

class CSelectionLayer;

// A layer's refresh callback: (layerID, code, arg, param), the result ignored. Codes: 0 with arg 2 (a
// batch is handed over) or 100 (the last item is handed over), from a refresh thread; 2 with arg 2 (the
// layer is drawn), from the main thread.
using LAYER_REFRESH_CB = int (*)(int layerID, int code, int arg, void* param);

// Refresh status of a layer: a refresh is due, running, or done.
constexpr int LAYER_STATUS_DUE = 0;
constexpr int LAYER_STATUS_REFRESHING = 1;
constexpr int LAYER_STATUS_REFRESHED = 4;

// The side of the thumbnail target, in pixels.
constexpr int LAYER_THUMB_SIZE = 256;

class CVirtualLayer {
public:
    // From the Layer row `row` (copied; its alpha becomes both the alpha and the last saved alpha): both
    // views become `view`, status refreshed, recording on, a cleared 256 x 256 thumbnail target, and the
    // filter list of the layer's newest filter-list event in `database` (not owned), none when there is
    // no such event or its list is malformed (LoadFiltersFromLog). `callback` and `param` are kept for the
    // refresh; `stroke` is for the derived classes. Main thread (a render target is created).
    CVirtualLayer(const dw_layer_info* row, VL_RECT view, CDatabase* database, LAYER_REFRESH_CB callback,
                  void* param, int stroke);
    virtual ~CVirtualLayer();
    CVirtualLayer(const CVirtualLayer&) = delete;
    CVirtualLayer& operator=(const CVirtualLayer&) = delete;

    // ---- virtual operations, in slot order ----

    // The layer's bounds in canvas pixels.
    virtual VL_RECT GetBoundRect() = 0;
    // Sets the recording flag (cells and events are stored only while it is set); returns the flag.
    virtual int SetRecord(bool record);
    // Clears the layer's content under stroke `stroke`, drawing into `target` when not null. 0, or -1
    // when there was nothing to clear.
    virtual int Clear(CDisplayTexture* target, int stroke) = 0;
    // The view the layer's drawn picture belongs to.
    virtual VL_RECT GetViewPos();
    // Both views become `view`; a refresh is due (SetNeedRefresh). Returns 0.
    virtual int SetViewPos(VL_RECT view);
    virtual int GetLayerID();
    // Sets the active flag and writes the row. Returns 0.
    virtual int SetActive(bool active);
    virtual bool bActived();
    // Sets the order value and writes the row. Returns 0.
    virtual int SetOrderPara(double order);
    virtual double GetOrderPara();
    // Sets the visibility and writes the row. Returns 0.
    virtual int SetVisible(bool visible);
    virtual bool bVisible();
    // The opacity used for drawing becomes `alpha` (0 to 255); with `save` it also becomes the last saved
    // opacity and the row is written, without it only the display changes. Returns 0.
    virtual int SetAlpha(int alpha, bool save);
    virtual int GetAlpha();
    virtual int GetLastSavedAlpha();
    // Sets the combine method (kept and saved, not used for drawing) and writes the row. Returns 0.
    virtual int SetMethodToCombine(int method);
    virtual int GetMothodToCombine();
    // The offset becomes (x, y), the row is written and the preview offset dropped. Returns 0.
    virtual int MoveOffsetPos(int x, int y);
    // The offset (any thread). Returns 0.
    virtual int GetOffsetPos(int& x, int& y);
    // 256 and 256. Returns 0.
    virtual int GetThumbSize(int& w, int& h);
    // The thumbnail's RGBA8 pixels, bottom row first, into `buffer` (256 * 256 * 4 bytes). Returns 0.
    virtual int GetThumbBuffer(unsigned char* buffer);
    // Status due. Returns 0.
    virtual int SetNeedRefresh();
    // CancelRefreshing, then the status before becomes the last status and the status is refreshing.
    // The flag is not used. Returns 0.
    virtual int StartRefresh(bool flag);
    // Draws what is due into `target`; the base draws nothing and returns the status.
    virtual int UpdateInfoToTexture(CDisplayTexture* target, bool flag);
    // The base: nothing, 0.
    virtual int DrawingTempSignToTexture(CDisplayTexture* target);
    virtual int PostCancelRefreshing();
    virtual int CancelRefreshing();
    virtual int WaitForRefreshed(CDisplayTexture* target);
    virtual int RefreshInThread();
    // The refresh status (any thread).
    virtual int GetStatus();
    // LAYER_TYPE (any thread).
    virtual int GetLayerType();
    // The limit rectangle in layer coordinates; width or height 0 means none (any thread).
    virtual VL_RECT GetLayerLimited();
    // Sets the limit rectangle and writes the row. Returns 0.
    virtual int SetLayerLimited(VL_RECT rect);
    // Bakes an affine transform into the layer's cells as stroke `stroke`; the base does nothing, 0.
    virtual int ApplyTransform(CDisplayTexture* target, DWAffineTransform& transform, int stroke);

    // The thread entry of a refresh: `layer`'s RefreshInThread. Returns 0.
    static void* RefreshThread(void* layer);

    // ---- the row ----

    // Writes {id, type, order, visibility, offset, the current alpha, method, active, not deleted, limit}
    // with UpdateOrCreateLayer; the store's result.
    int SaveLayerInfo();
    // The view the layer is to be drawn for and its offset, read together (any thread).
    void GetRefreshGeometry(VL_RECT& view, int& offsetX, int& offsetY) const;

    // ---- image filters (drawing uses the first) ----

    int GetImageFiltersCount() const;
    // Appends a filter made by name and uses it once; the last saved list becomes the current list. 0,
    // or -1 (list unchanged) when no valid filter has that name.
    int AddImageFilter(const std::string& name);
    // Removes filter `index`; the last saved list becomes the current list. 0, or -1 out of range.
    int RemoveImageFilter(int index);
    // The filter's name, "" out of range.
    std::string GetFilterName(int index) const;
    // Sets parameter `param` of filter `index`; with `save` the last saved list becomes the current list.
    // 0, or -1 when either index is out of range.
    int SetFilterParam(int index, int param, VARIABLE_VALUE value, bool save);
    // Parameter `param` of filter `index`; 512 zero bytes when either index is out of range.
    VARIABLE_VALUE GetFilterParam(int index, int param) const;
    // The current list in the filter-list text form.
    std::string GetImgFiltersSerialString() const;
    std::string GetLastSavedImgFiltersSerialString() const;
    // Undoes or redoes one step of the list: `text` holds the same number of filters (their values are
    // taken by position), one more (inserted where the lists first differ) or one fewer (the first that
    // differs is removed); then the last saved list becomes the current list. 0, or -1 and nothing
    // changed when `text` is not a valid filter list.
    int SetImageFiltersFromSerialString(const std::string& text);
    // The list becomes that of the layer's newest filter-list event at or below the event index
    // `lastIndex` (-1: of all), and so does the last saved list: empty when there is no such event or its
    // list is malformed; a filter the catalogue cannot make is left out. Main thread.
    void LoadFiltersFromLog(int lastIndex = -1);
    // The first filter, nullptr when the list is empty.
    CImageFilter* GetFirstImageFilter() const;

    // ---- preview state (display only, never saved) ----

    int PreviewMovingOffset(int dx, int dy);
    // -1 when no preview offset is set; otherwise the offset truncated toward zero and 0.
    int GetPreviewMovingOffset(int& dx, int& dy) const;
    int PreviewMovingTransform(const DWAffineTransform& transform);
    // -1 when no preview transform is set; otherwise the transform and 0.
    int GetPreviewMovingTransform(DWAffineTransform& transform) const;
    int CancelPreviewTransform();

    // The selection layer (not owned, may be null) that masks strokes. Returns 0.
    int SetMask(CSelectionLayer* mask);

protected:
    // The offset without writing the row (a transform bake saves it later).
    void SetOffsetUnsaved(int x, int y);
    // The view a paint layer draws its cells for: the rendered view once refreshed, else the view to be
    // drawn. Main thread.
    VL_RECT GetDrawingView() const;
    // After a complete refresh: the rendered view becomes the view to be drawn. Main thread.
    void SetRenderedViewToView();
    // The view to be drawn becomes `view`, the rendered view stays. Main thread.
    void SetViewToDraw(VL_RECT view);

    CDatabase* m_pDatabase;
    int m_nLayerID;
    int m_nLayerType;
    double m_dOrder;
    int m_bVisible;
    int m_nAlpha;
    int m_nLastSavedAlpha;
    int m_nMethod;
    std::atomic<int> m_bActive;
    bool m_bRecord = true;
    std::unique_ptr<CDisplayTexture> m_pThumbTexture;
    VL_RECT m_rectRenderedView; // main thread only
    LAYER_REFRESH_CB m_pfnNotify;
    void* m_pNotifyParam;
    std::atomic<int> m_nStatus{LAYER_STATUS_REFRESHED};
    int m_nLastStatus = LAYER_STATUS_REFRESHED;
    std::vector<std::unique_ptr<CImageFilter>> m_vectorImageFilter;
    std::string m_sLastSavedFilters;
    bool m_bPreviewOffset = false;
    float m_fPreviewOffsetX = 0;
    float m_fPreviewOffsetY = 0;
    bool m_bPreviewTransform = false;
    DWAffineTransform m_PreviewTransform{1, 0, 0, 1, 0, 0};
    CSelectionLayer* m_pMask = nullptr;

private:
    // Creates a filter by algorithm id with the values of `item`; nullptr when it is not valid.
    static std::unique_ptr<CImageFilter> MakeFilter(const _structAlgorithmItem& item);
    // Gives `filter` the parameter values of `item`, by position.
    static void SetFilterValues(CImageFilter& filter, const _structAlgorithmItem& item);

    // Read by other threads; written on the main thread under m_mutexFields.
    mutable std::mutex m_mutexFields;
    int m_nOffsetX;
    int m_nOffsetY;
    VL_RECT m_rectLimit;
    VL_RECT m_rectView;
};
