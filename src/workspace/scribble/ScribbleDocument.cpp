/*
 * Adapts the VLD C interface to the ScribbleDocument interface: each override hands its arguments
 * to the matching VLD_ call, with the stored context first, and returns that call's result
 * unchanged. Arguments taken by reference reach the C calls as pointers to the caller's own
 * variables, so results land directly in them. makeVldDocument is the only way to get one, and it
 * declines a null context.
 */
#include "scribble/ScribbleDocument.h"

#include "paintdoc/vld.h"

namespace workspace {

namespace {

class VldDocument final : public ScribbleDocument {
public:
    explicit VldDocument(void* context) : c(context) {}

    int getBoundRect(int id, int& x, int& y, int& w, int& h) override {
        return VLD_GetBoundRect(c, id, &x, &y, &w, &h);
    }
    int copyToContinuousMemory(int id, const VL_RECT& rect, unsigned char* out) override {
        return VLD_PaintLayer_CopyToContinuousMemory(c, id, rect, out);
    }
    int GetPos(int& x, int& y, int& w, int& h) override { return VLD_GetPos(c, &x, &y, &w, &h); }
    int MoivingToPos(int x, int y, int w, int h) override { return VLD_MoivingToPos(c, x, y, w, h); }
    int GetCanvasSize(int& w, int& h) override { return VLD_GetCanvasSize(c, &w, &h); }
    int StartRefreshing() override { return VLD_StartRefreshing(c); }
    int StartRefreshingActiveLayer() override { return VLD_StartRefreshingActiveLayer(c); }
    int Layer_GetCount() override { return VLD_Layer_GetCount(c); }
    int Layer_GetIDWithOrder(int position) override { return VLD_Layer_GetIDWithOrder(c, position); }
    int Layer_GetActive() override { return VLD_Layer_GetActive(c); }
    int Layer_SetActive(int id) override { return VLD_Layer_SetActive(c, id); }
    // The third argument of VLD_Layer_Delete is always false here; callers of the interface cannot
    // choose it.
    int Layer_Delete(int id) override { return VLD_Layer_Delete(c, id, false); }
    int Layer_SetVisible(int id, bool visible) override { return VLD_Layer_SetVisible(c, id, visible); }
    int Layer_GetAlpha(int id) override { return VLD_Layer_GetAlpha(c, id); }
    int Layer_SetAlpha(int id, int alpha, bool save) override {
        return VLD_Layer_SetAlpha(c, id, alpha, save);
    }
    int Layer_Add(int position) override { return VLD_Layer_Add(c, position); }
    int Layer_Add_ImageData(int type, int position, const unsigned char* pixels, int w, int h, int x,
                            int y) override {
        // The interface takes the pixels as const while the C call takes a non-const pointer; the
        // const_cast only bridges the two parameter types.
        return VLD_Layer_Add_ImageData(c, type, position, const_cast<unsigned char*>(pixels), w, h, x, y);
    }
    int Layer_Clear(int id) override { return VLD_Layer_Clear(c, id); }
    unsigned char* Layer_GetCellBuffer(int id, int cx, int cy, int readOnly) override {
        // The buffer pointer comes straight from the C call, and readOnly is passed on as the int
        // the caller gave.
        return VLD_Layer_GetCellBuffer(c, id, cx, cy, readOnly);
    }
    int Layer_SaveCellInfo(int id, int cx, int cy) override { return VLD_Layer_SaveCellInfo(c, id, cx, cy); }
    void LayerBeginOneStroke(int id) override { VLD_LayerBeginOneStroke(c, id); }
    void LayerEndOneStroke(int id) override { VLD_LayerEndOneStroke(c, id); }
    int UndoStroke() override { return VLD_UndoStroke(c); }
    int RedoStroke() override { return VLD_RedoStroke(c); }
    void* CreateBrushFromPackage(const char* name) override { return VLD_CreateBrushFromPackage(c, name); }
    void DestroyBursh(void* brush) override { VLD_DestroyBursh(c, brush); }
    void SetBrushParam(void* brush, int index, float value) override {
        VLD_SetBrushParam(c, brush, index, value);
    }
    void BeginOneStroke() override { VLD_BeginOneStroke(c); }
    void StrokeTo(void* brush, unsigned colour, int x, int y, float pressure, float seconds) override {
        VLD_StrokeTo(c, brush, colour, x, y, pressure, seconds);
    }
    int EndOneStroke() override { return VLD_EndOneStroke(c); }

private:
    // The context given at construction, never null because makeVldDocument checks it; with no
    // destructor written, destroying the adapter does nothing with it.
    void* c;
};

} // namespace

// For a null context this returns an empty unique_ptr rather than an adapter, so callers must test
// the result before using it.
std::unique_ptr<ScribbleDocument> makeVldDocument(void* context) {
    return context == nullptr ? nullptr : std::make_unique<VldDocument>(context);
}

} // namespace workspace
