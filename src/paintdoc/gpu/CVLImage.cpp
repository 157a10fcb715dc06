// Pixel buffers with their textures.
#include "gpu/CVLImage.h"

#include "gpu/CDisplayTexture.h"

#include <cstdint>
#include <cstring>

namespace {

// Pixels above this count are refused before anything is allocated (2^28, a 16384 x 16384 picture).
constexpr int64_t kMaxPixels = int64_t{1} << 28;

} // namespace

// A 32-bit pixel is four bytes, so Init copies width * height * 4 bytes from the same memory.
CVLImage::CVLImage(int width, int height, unsigned int* pixels) {
    Init(width, height, reinterpret_cast<unsigned char*>(pixels));
}

CVLImage::CVLImage(const CVLImage& other) {
    // An empty source leaves this image empty; otherwise Init copies the bytes and makes a
    // separate texture from the copy.
    if (other.m_pData) Init(other.m_nWidth, other.m_nHeight, other.m_pData.get());
}

CVLImage::~CVLImage() { Free(); }

int CVLImage::Init(int width, int height, unsigned char* pixels) {
    // Freeing first means a refused size leaves the image empty instead of keeping its old
    // contents.
    Free();
    // The product is taken in 64 bits so it cannot overflow: 20000 x 20000 gives 400,000,000,
    // above 2^28, and is refused.
    if (width <= 0 || height <= 0 || int64_t{width} * height > kMaxPixels) return -1;
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    m_pData.reset(new unsigned char[bytes]);
    if (pixels)
        std::memcpy(m_pData.get(), pixels, bytes);
    else
        std::memset(m_pData.get(), 0, bytes);
    m_nWidth = width;
    m_nHeight = height;
    m_pTexture = std::make_unique<CTexture2D>(m_pData.get(), width, height);
    return 0;
}

int CVLImage::Free() {
    m_pData.reset();
    m_pTexture.reset();
    m_nWidth = m_nHeight = 0;
    return 0;
}

int CVLImage::TransferTo(CVLImage& other) {
    // Without this check, other.Free() would drop the very contents about to be moved.
    if (&other == this) return 0;
    other.Free();
    other.m_pData = std::move(m_pData);
    other.m_pTexture = std::move(m_pTexture);
    other.m_nWidth = m_nWidth;
    other.m_nHeight = m_nHeight;
    // The moves already nulled both pointers; Free also sets the size to 0.
    Free();
    return 0;
}

int CVLImage::UpdateDataToTexture() {
    if (!m_pTexture) return -1;
    return m_pTexture->UpdateData(m_pData.get(), m_nWidth, m_nHeight);
}

CVLImage CVLImage::ResizeAndCrop(VL_RECT, int, int) {
    CDisplayTexture::GetTempFBOTexture()->ClearFBO(0, 0, 0, 0);
    return CVLImage();
}
