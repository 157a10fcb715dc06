// CVLImage: an RGBA8 pixel buffer kept together with a texture made from it (image layers).
//
// Either empty (no pixels, no texture, size 0) or holding width * height * 4 bytes and a texture of
// that size. Rows are kept in the order handed in. Thread: the GL thread only.
#pragma once

#include "gpu/CTexture2D.h"
#include "vld.h"

#include <memory>

class CVLImage {
public:
    CVLImage() = default;
    // Copies width * height 32-bit pixels and makes a texture from the copy.
    CVLImage(int width, int height, unsigned int* pixels);
    // A deep copy with a texture of its own.
    CVLImage(const CVLImage& other);
    CVLImage& operator=(const CVLImage&) = delete;
    virtual ~CVLImage();

    // Replaces the contents by a copy of `pixels` (width * height * 4 bytes), or zeros when null, and a
    // texture made from it. 0; -1 (and an empty image) for a size that is not positive or too large.
    int Init(int width, int height, unsigned char* pixels);
    // Empties the image. 0.
    int Free();
    // Moves the contents to `other` (emptied first); this image is left empty. 0.
    int TransferTo(CVLImage& other);
    // Uploads the pixels into the texture: UpdateData's result, -1 without a texture.
    int UpdateDataToTexture();
    // Clears the canvas's scratch target; the result is an empty image.
    CVLImage ResizeAndCrop(VL_RECT rect, int width, int height);

    std::unique_ptr<unsigned char[]> m_pData;
    int m_nWidth = 0;
    int m_nHeight = 0;
    std::unique_ptr<CTexture2D> m_pTexture;
};
