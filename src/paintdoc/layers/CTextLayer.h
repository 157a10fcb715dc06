// CTextLayer: a layer of type TEXT_LAYER holding one UTF-8 text, the fonts it is drawn with and its
// drawing format. It has no cells: the refresh pump hands it a cleared render target and it draws itself
// afresh (CDisplayTexture::UpdateTextToFBO). Its text, font and format live in the document only as events
// of the event log (classes 61, 60 and 62); a layer built from a document takes the newest of each for its
// id. The canvas logs the changes (CPaintCanvasText.cpp); the layer itself logs nothing.
//
// Two formats: the current one, drawn at the next refresh (previews included), and the last saved one,
// which changes only when a format is committed; a format event pairs the new format with it.
//
// Thread: the main (GL) thread, except GetBoundRect (any thread).
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "layers/CVirtualLayer.h"
#include "text/CRenderFont.h"

static_assert(sizeof(DRAWING_TEXT_FORMAT) == 20 * 4, "DRAWING_TEXT_FORMAT is twenty 32-bit fields");

// The side of the tiles a text layer is turned into cells with.
constexpr int TEXT_TILE_SIZE = 1024;

// The size of a text layer's font when the document names none.
constexpr int TEXT_DEFAULT_FONT_SIZE = 72;

class CTextLayer : public CVirtualLayer {
public:
    // The base layer from `row`; then the text, font and format of the layer's newest events of classes
    // 61, 60 and 62 in `database` (only events of stroke `stroke` when it is not -1); without them "", the
    // fallback font at 72 points and the default format. A font file that cannot be loaded is replaced by
    // the fallback font at the stored size; a stored size of 0 or less gives no fonts (nothing is drawn).
    // The bound rectangle starts as the control points' box on the 64-pixel grid grown by 128 on every
    // side, moved by the offset. Main thread.
    CTextLayer(const dw_layer_info* row, VL_RECT view, CDatabase* database, LAYER_REFRESH_CB callback,
               void* param, int stroke);
    ~CTextLayer() override;

    // ---- replaced slots ----

    // The limit rectangle moved by the offset when it has a width and a height, else the bounds of the
    // last drawing (canvas pixels). Any thread.
    VL_RECT GetBoundRect() override;
    // Empties the text (nothing is logged). Returns 0.
    int Clear(CDisplayTexture* target, int stroke) override;
    // -1 when no refresh is due. Otherwise draws the text into `target` when the layer is visible (the
    // control points moved by the offset), gives `target` the layer's first filter at its opacity, and
    // the layer is refreshed: 5. The flag is not used.
    int UpdateInfoToTexture(CDisplayTexture* target, bool flag) override;
    // UpdateInfoToTexture; a text layer has no thread to wait for. Returns 0.
    int WaitForRefreshed(CDisplayTexture* target) override;

    // ---- text, font and format ----

    // The defaults: colours 0xff208060, path mode, spacing 1, the path (0,100) (50,100) (700,100)
    // (800,100), no edge, edge outset 1 and width 2, left alignment, line length 400, line spacing 1,
    // style 0.
    static void InitTextFormat(DRAWING_TEXT_FORMAT* format);
    int SetText(const std::string& text);
    std::string GetText() const { return m_sText; }
    // The fonts of the face at `path` (UTF-8) at `size` points with FreeType encoding `charMap` (0: the
    // face's default); when that file cannot be loaded, the fallback font at that size. nullptr when the
    // size is not positive or neither file can be loaded.
    static std::unique_ptr<CRenderFont> LoadFont(const char* path, int size, int charMap);
    // The layer draws with `font` from now on.
    void AdoptFont(std::unique_ptr<CRenderFont> font);
    // LoadFont and AdoptFont: 0; -1 and the fonts unchanged when LoadFont gives none.
    int SetFont(const char* path, int size, int charMap);
    // The font's file, face size and char map; "", 0, 0 without fonts. Returns 0.
    int GetFont(std::string& path, int& size, int& charMap) const;
    // The current format becomes `*format`, with `save` the last saved one too. Returns 0.
    int SetDrawingTextFormat(const DRAWING_TEXT_FORMAT* format, bool save);
    DRAWING_TEXT_FORMAT* GetDrawngTextFormat() { return &m_DrawingTextFormat; }
    DRAWING_TEXT_FORMAT* GetLastSavedDrawngTextFormat() { return &m_LastSavedDrawingTextFormat; }
    // Draws the text over `rect` (canvas pixels) into `target` (TEXT_TILE_SIZE pixels square) tile by tile,
    // row by row, and hands each tile to `paste` with its canvas position: TEXT_TILE_SIZE rows of
    // TEXT_TILE_SIZE premultiplied RGBA pixels, top row first. The layer's view and bounds are as they were
    // afterwards; its refresh is due. 0; -1 for an empty rectangle or a target of another size.
    int RenderTiles(VL_RECT rect, CDisplayTexture& target,
                    const std::function<void(int x, int y, const unsigned char* pixels)>& paste);
    // Until the layer is drawn its bounds are its control points' box, and after a change to its text,
    // font, format or offset they are those of the drawing before: drawn once into `target` (of any size:
    // the bounds are those of all the text, not of what the target holds), shown or not, the layer's
    // bounds become those of its text (an empty text keeps them). GetBoundRect afterwards. The view and
    // the refresh status are left as they were. Main thread.
    VL_RECT MeasureBound(CDisplayTexture& target);
    // Draw the path's guide curve at the next refreshes. Returns 0.
    int SetShowBezier(bool show);
    bool GetShowBezier() const { return m_bShowBezier; }

    DRAWING_TEXT_FORMAT m_DrawingTextFormat;
    DRAWING_TEXT_FORMAT m_LastSavedDrawingTextFormat;
    std::string m_sText;
    std::unique_ptr<CRenderFont> m_pRenderFont;

private:
    void SetTextBound(VL_RECT bound);
    // Draws the text through `view` into `target` (not cleared); the bounds become those of the drawing.
    void DrawText(CDisplayTexture& target, VL_RECT view);

    mutable std::mutex m_mutexBound; // m_rectBound, read by GetBoundRect on any thread
    VL_RECT m_rectBound{0, 0, 0, 0};
    bool m_bShowBezier = false;
};
