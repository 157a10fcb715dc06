// CMovingBackgroundTexture: a canvas's paper under all layers, a render target of the canvas size holding
// a plain colour (opaque white) or an image, drawn once centred on the canvas origin or repeated as tiles
// anchored at it, scaled by a ratio. The image is a file path or a resource file name; "null" means none.
// The target is rendered again on the calling thread whenever image, ratio or mode changes, for the view
// given at construction (panning only moves the region drawn from it).
//
// Thread: the GL thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "gpu/CDisplayTexture.h"
#include "gpu/CTexture2D.h"
#include "store/CDatabase.h"
#include "vld.h"

// The longer side of a background image is capped to this many pixels.
constexpr int BACKGROUND_MAX_SIDE = 2048;

// The name of "no image".
constexpr const char* BACKGROUND_NONE = "null";

// A background image read from a file, ready to be shown: capped, premultiplied RGBA, bottom row first.
// No pixels for "null".
struct BackgroundImage {
    std::vector<unsigned char> pixels;
    int width = 0;
    int height = 0;
};

// Reads the image `name` (a resource file name "name.ext" when fromResource) capped by CapBackgroundSize
// into `image`; "null" gives no pixels. 0, or -1 when `name` is NULL or the image cannot be read or
// decoded.
int ReadBackgroundImage(const char* name, bool fromResource, BackgroundImage& image);

// Caps a width x height image (both above 0) so that neither side exceeds BACKGROUND_MAX_SIDE: the longer
// side becomes the cap and the other is scaled in integers, truncating, but never below 1.
void CapBackgroundSize(int& width, int& height);

class CMovingBackgroundTexture {
public:
    // White paper of width x height pixels for `view` (canvas pixels); then the ratio of the newest
    // class-14 event of `database` within the stroke filter (-1: any; 1.0 without one, or for a stored
    // ratio that is not a finite number above 0) and the image of the newest class-12 event (an image
    // that cannot be read leaves white paper); the saved ratio becomes the ratio.
    CMovingBackgroundTexture(CDatabase* database, int width, int height, VL_RECT view, int strokeFilter);
    ~CMovingBackgroundTexture();
    CMovingBackgroundTexture(const CMovingBackgroundTexture&) = delete;
    CMovingBackgroundTexture& operator=(const CMovingBackgroundTexture&) = delete;

    // Loads the image `name` (a resource file name "name.ext" when fromResource; "null" for none), capped
    // by CapBackgroundSize, and renders it in the mode `tile` at the current ratio; name and flags are
    // kept. 0; -1 (nothing changed) when the image cannot be read or decoded, or `name` is NULL.
    int SetBackground(const char* name, bool fromResource, bool tile);
    // The second half of SetBackground: shows `image` read for `name` and keeps name and flags.
    void ApplyBackground(const char* name, bool fromResource, bool tile, BackgroundImage& image);
    // Takes `pixels` (width x height premultiplied RGBA, bottom row first) at `ratio` in the mode `tile`
    // and renders them. Null pixels: the image goes and the target is cleared to the colour; size, mode
    // and ratio stay. Returns 0.
    int SetBackground(unsigned char* pixels, int width, int height, bool tile, float ratio);
    // The ratio (callers check that it is finite and above 0); the target is rendered again when there is
    // an image. Returns 0.
    int SetBackgroundRatio(float ratio);
    float GetBackgroundRaito() const { return m_fRatio; }
    float GetBackgroundSavedRatio() const { return m_fSavedRatio; }
    void SetBackgroundSavedRatio(float ratio) { m_fSavedRatio = ratio; }
    // The view becomes `view`; the target is rendered again when there is an image.
    void SetRectMovingTo(VL_RECT view);
    // The mode, without rendering.
    void EnableTile(bool tile) { m_bTile = tile; }
    // The colour (not premultiplied bytes) the target is cleared to; the target is cleared to it. 0.
    int SetBackgroundColor(unsigned char r, unsigned char g, unsigned char b, unsigned char a);

    // Draws the target at its size centred in the screen rectangle (y from the top).
    void Display(int x, int y, int w, int h);
    // Draws the region of the target between p1 and p2 (target pixels, y from the top) into the screen
    // rectangle from p3 to p4.
    void Display2(dwpoint p1, dwpoint p2, dwpoint p3, dwpoint p4);
    // Draws the whole target into `destination` at (0, 0) with the target's size.
    void DisplayToFBOTexture(CDisplayTexture* destination);

    const std::string& GetName() const { return m_sName; }
    bool IsTile() const { return m_bTile; }
    bool IsFromResource() const { return m_bFromResource; }
    bool HasImage() const { return m_pImageTexture != nullptr; }
    int GetImageWidth() const { return m_nImageWidth; }
    int GetImageHeight() const { return m_nImageHeight; }
    CDisplayTexture* GetTarget() const { return m_pTarget.get(); }

private:
    // The image drawn once, centred on the canvas origin, over white.
    void DisplayToFBO();
    // The image repeated as tiles anchored at the canvas origin, over the colour.
    void DisplayTile();
    void Render();

    unsigned char m_Color[4] = {255, 255, 255, 255};
    std::string m_sName;
    int m_nImageWidth = 0;
    int m_nImageHeight = 0;
    bool m_bTile = false;
    bool m_bFromResource = false;
    VL_RECT m_rectView;
    std::unique_ptr<CDisplayTexture> m_pTarget;
    std::unique_ptr<CTexture2D> m_pImageTexture;
    float m_fRatio = 1.0f;
    float m_fSavedRatio = 1.0f;
};
