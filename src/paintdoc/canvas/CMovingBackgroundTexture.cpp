// The canvas background: reading and capping the image, restoring it from the document's events, and the
// two renderings (one image centred on the canvas origin, or tiles anchored at it) into the target.
//
// The positions follow fixed integer and single-precision steps so that a document shows its background
// at the same pixels wherever it is opened. Every float-to-int conversion saturates: a huge ratio must not
// overflow an int.
#include "canvas/CMovingBackgroundTexture.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace {

// Truncation toward zero, saturated to the int range (NaN gives 0).
int TruncToInt(double v) {
    if (std::isnan(v)) return 0;
    if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(v);
}

// Tiles narrower than this share of the view would cost one draw each without showing any detail.
constexpr int kMaxTilesAcrossView = 128;

} // namespace

void CapBackgroundSize(int& width, int& height) {
    if (width <= BACKGROUND_MAX_SIDE && height <= BACKGROUND_MAX_SIDE) return;
    // 64-bit products: a side times the cap overflows 32 bits above a million pixels.
    if (height > width) {
        width = static_cast<int>(std::max<int64_t>(1, int64_t(width) * BACKGROUND_MAX_SIDE / height));
        height = BACKGROUND_MAX_SIDE;
    } else {
        height = static_cast<int>(std::max<int64_t>(1, int64_t(height) * BACKGROUND_MAX_SIDE / width));
        width = BACKGROUND_MAX_SIDE;
    }
}

int ReadBackgroundImage(const char* name, bool fromResource, BackgroundImage& image) {
    if (!name) return -1;
    image = BackgroundImage{};
    if (std::string(name) == BACKGROUND_NONE) return 0;
    int width = 0, height = 0;
    if (GetImageInfo(name, fromResource, &width, &height, nullptr, 1) != 0 || width <= 0 || height <= 0)
        return -1;
    CapBackgroundSize(width, height);
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4);
    int decodedWidth = width, decodedHeight = height; // positive height: bottom row first
    if (GetImageInfo(name, fromResource, &decodedWidth, &decodedHeight, pixels.data(), 1) != 0) return -1;
    image.pixels = std::move(pixels);
    image.width = width;
    image.height = height;
    return 0;
}

CMovingBackgroundTexture::CMovingBackgroundTexture(CDatabase* database, int width, int height, VL_RECT view,
                                                   int strokeFilter)
    : m_rectView(view), m_pTarget(std::make_unique<CDisplayTexture>(width, height)) {
    m_pTarget->ClearFBO(m_Color[0], m_Color[1], m_Color[2], m_Color[3]);
    myeventinfo event;
    if (database->GetMaxEventFromClass(&event, EVENT_BACKGROUND_RATIO, -1, strokeFilter) == 0 &&
        std::isfinite(event.Para2) && event.Para2 > 0)
        m_fRatio = event.Para2;
    if (database->GetMaxEventFromClass(&event, EVENT_BACKGROUND, -1, strokeFilter) == 0) {
        m_sName = event.FileName;
        m_bFromResource = event.Para2 != 0;
        m_bTile = event.Para3 != 0;
        // A document naming an image that cannot be read any more still opens, on white paper.
        SetBackground(m_sName.c_str(), m_bFromResource, m_bTile);
    }
    m_fSavedRatio = m_fRatio;
}

CMovingBackgroundTexture::~CMovingBackgroundTexture() = default;

int CMovingBackgroundTexture::SetBackground(const char* name, bool fromResource, bool tile) {
    BackgroundImage image;
    if (ReadBackgroundImage(name, fromResource, image) != 0) return -1;
    ApplyBackground(name, fromResource, tile, image);
    return 0;
}

void CMovingBackgroundTexture::ApplyBackground(const char* name, bool fromResource, bool tile,
                                               BackgroundImage& image) {
    SetBackground(image.pixels.empty() ? nullptr : image.pixels.data(), image.width, image.height, tile,
                  m_fRatio);
    m_sName = name;
    m_bFromResource = fromResource;
    m_bTile = tile;
}

int CMovingBackgroundTexture::SetBackground(unsigned char* pixels, int width, int height, bool tile,
                                            float ratio) {
    if (!pixels) {
        m_pImageTexture.reset();
        m_pTarget->ClearFBO(m_Color[0], m_Color[1], m_Color[2], m_Color[3]);
        return 0;
    }
    m_nImageWidth = width;
    m_nImageHeight = height;
    m_bTile = tile;
    m_fRatio = ratio;
    m_pImageTexture.reset();
    m_pImageTexture = std::make_unique<CTexture2D>(pixels, width, height);
    Render();
    return 0;
}

int CMovingBackgroundTexture::SetBackgroundRatio(float ratio) {
    m_fRatio = ratio;
    if (m_pImageTexture) Render();
    return 0;
}

void CMovingBackgroundTexture::SetRectMovingTo(VL_RECT view) {
    m_rectView = view;
    if (m_pImageTexture) Render();
}

int CMovingBackgroundTexture::SetBackgroundColor(unsigned char r, unsigned char g, unsigned char b,
                                                 unsigned char a) {
    m_Color[0] = r;
    m_Color[1] = g;
    m_Color[2] = b;
    m_Color[3] = a;
    m_pTarget->ClearFBO(r, g, b, a);
    return 0;
}

void CMovingBackgroundTexture::Render() {
    if (m_bTile)
        DisplayTile();
    else
        DisplayToFBO();
}

void CMovingBackgroundTexture::DisplayToFBO() {
    m_pTarget->ClearFBO(255, 255, 255, 255);
    const VL_RECT& v = m_rectView;
    if (v.width <= 0 || v.height <= 0) return;
    const int targetW = m_pTarget->GetWidth(), targetH = m_pTarget->GetHeight();
    const int cx = static_cast<int>((int64_t(v.x) + v.width / 2));
    const int cy = static_cast<int>((int64_t(v.y) + v.height / 2));
    const float w = static_cast<float>(m_nImageWidth), h = static_cast<float>(m_nImageHeight);
    const float r = m_fRatio;
    const float x = static_cast<float>(targetW / 2) + targetW * (-w * r * 0.5f - cx) / v.width;
    const float y = static_cast<float>(targetH / 2) + targetH * (-h * r * 0.5f - cy) / v.height;
    // Both sizes use the horizontal scale, as documents have always been shown.
    const float drawnW = w * r * targetW / v.width;
    const float drawnH = h * r * targetW / v.width;
    // The whole image: a texture is allocated at exactly the image's size.
    const float s = w / m_pImageTexture->GetWidth(), t = h / m_pImageTexture->GetHeight();
    m_pImageTexture->SetImageFilter(nullptr, 1.0f);
    m_pTarget->UpdateTextureToFBOInRect(m_pImageTexture.get(), TruncToInt(x), TruncToInt(y),
                                        TruncToInt(drawnW), TruncToInt(drawnH), s, t, true);
}

void CMovingBackgroundTexture::DisplayTile() {
    m_pTarget->ClearFBO(m_Color[0], m_Color[1], m_Color[2], m_Color[3]);
    const VL_RECT& v = m_rectView;
    if (v.width <= 0 || v.height <= 0) return;
    const int64_t minW = std::max(1, v.width / kMaxTilesAcrossView);
    const int64_t minH = std::max(1, v.height / kMaxTilesAcrossView);
    const int64_t tw = std::max<int64_t>(minW, TruncToInt(m_nImageWidth * m_fRatio));
    const int64_t th = std::max<int64_t>(minH, TruncToInt(m_nImageHeight * m_fRatio));
    // The tile index rectangle that covers the view (divisions truncate toward zero).
    const int64_t cx0 = (v.x + 1 - tw) / tw, cy0 = (v.y + 1 - th) / th;
    const int64_t cw = (v.width + tw + 1) / tw + 1, ch = (v.height + th + 1) / th + 1;
    const int64_t targetW = m_pTarget->GetWidth(), targetH = m_pTarget->GetHeight();
    const float s = static_cast<float>(m_nImageWidth) / m_pImageTexture->GetWidth();
    const float t = static_cast<float>(m_nImageHeight) / m_pImageTexture->GetHeight();
    const float drawnW = static_cast<float>(tw * targetW) / v.width;
    const float drawnH = static_cast<float>(th * targetH) / v.height;
    m_pImageTexture->SetImageFilter(nullptr, 1.0f);
    for (int64_t j = 0; j < ch; ++j) {
        const float y = static_cast<float>(targetH * ((cy0 + j) * th - v.y)) / v.height;
        for (int64_t i = 0; cw >= 0 && i <= cw; ++i) {
            const float x = static_cast<float>(targetW * ((cx0 + i) * tw - v.x)) / v.width;
            m_pTarget->UpdateTextureToFBOInRect(m_pImageTexture.get(), x, y, drawnW, drawnH, s, t, true);
        }
    }
}

void CMovingBackgroundTexture::Display(int x, int y, int w, int h) {
    const int targetW = m_pTarget->GetValidWidth(), targetH = m_pTarget->GetValidHeight();
    m_pTarget->DrawInRect(VL_RECT{x + w / 2 - targetW / 2, y + h / 2 - targetH / 2, targetW, targetH});
}

void CMovingBackgroundTexture::Display2(dwpoint p1, dwpoint p2, dwpoint p3, dwpoint p4) {
    const float targetW = static_cast<float>(m_pTarget->GetValidWidth());
    const float targetH = static_cast<float>(m_pTarget->GetValidHeight());
    m_pTarget->Draw(TruncToInt(p3.x), TruncToInt(p3.y), TruncToInt(p4.x - p3.x), TruncToInt(p4.y - p3.y),
                    p1.x / targetW, p2.x / targetW, p1.y / targetH, p2.y / targetH, nullptr);
}

void CMovingBackgroundTexture::DisplayToFBOTexture(CDisplayTexture* destination) {
    m_pTarget->SetImageFilter(nullptr, 1.0f);
    destination->UpdateTextureToFBOInRect(m_pTarget.get(), 0, 0, m_pTarget->GetValidWidth(),
                                          m_pTarget->GetValidHeight(), 1, 1, true, nullptr);
}
