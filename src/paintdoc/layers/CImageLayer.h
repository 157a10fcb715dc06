// CImageLayer: a layer holding a picture, such as the photo the cut-out workspace imports. Its pixels are
// cells like any paint layer's, so the document stores them and the cut-out worker reads them; but it is
// drawn from one whole picture (m_Image, pixels and a texture) covering its limit rectangle, as one
// textured quad, so it needs no refresh thread and completes a refresh in one pump step.
//
// The picture follows the cells: it is rebuilt from them when the layer is made (a reopened document
// shows its photo), shown again, undone, redone or cleared, and after an import other than the one that
// fills the whole limit rectangle of an empty layer, whose pixels it copies.
//
// Orientation: the picture's rows are bottom row first (picture row 0 is layer row limit.y + height - 1)
// and its texture is drawn with its first row at the bottom, so nothing is flipped anywhere.
//
// Thread: the main (GL) thread; the cut-out worker may copy the cells meanwhile (the picture is not
// involved).
#pragma once

#include "gpu/CVLImage.h"
#include "layers/CPaintLayer.h"

class CImageLayer : public CPaintLayer {
public:
    // The paint layer's construction; the picture is rebuilt from the cells when the limit rectangle has
    // a width and a height.
    CImageLayer(const dw_layer_info* row, VL_RECT view, CDatabase* database, LAYER_REFRESH_CB callback,
                void* param, int stroke);
    ~CImageLayer() override;

    // The limit rectangle moved by the offset, always ((offset, 0, 0) without a limit). Any thread.
    VL_RECT GetBoundRect() override;
    // Both views become `view`; a refresh is due.
    int SetViewPos(VL_RECT view) override;
    // Stores the flag; hiding frees the picture, showing rebuilds it when it is empty and the limit
    // rectangle has a width. Returns 0.
    int SetVisible(bool visible) override;
    int SetNeedRefresh() override;
    // Status refreshing; no thread is started. Returns 0.
    int StartRefresh(bool flag) override;
    // -1 when nothing is due; otherwise draws the picture (when visible) at its place in `target`, gives
    // `target` the layer's first filter at the layer's opacity for the compose, and returns 5.
    int UpdateInfoToTexture(CDisplayTexture* target, bool flag) override;
    // UpdateInfoToTexture once. Returns 0.
    int WaitForRefreshed(CDisplayTexture* target) override;
    // The paint layer's import without drawing (`target` is not used); then the picture follows (see the
    // header note). The paint import's result.
    int ImportImageData(CDisplayTexture* target, unsigned char* pixels, int width, int height, int left,
                        int top, int stroke) override;
    // The paint layer's, then the picture is rebuilt.
    int Clear(CDisplayTexture* target, int stroke) override;
    int UndoOneStroke(CDisplayTexture* target, int stroke) override;
    int RedoOneStroke(CDisplayTexture* target, int stroke) override;

    // `image` becomes the cells of the limit rectangle (made a transparent picture of the limit's size
    // first when `reinit` or empty; cells without content leave its pixels as they were), uploaded to
    // its texture. Returns 0.
    int RefreshImageFromCellsData(CVLImage& image, bool reinit);
    // Nothing; -1.
    int RefreshCellsDataFromImage(CVLImage& image, bool reinit);

    CVLImage m_Image;
};
