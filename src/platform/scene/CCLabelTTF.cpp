// Labels.
#include "CCLabelTTF.h"

#include "CCTexture2D.h"
#include "platform/gl/context_host.h"
#include "text_raster.h"

namespace cocos2d {

CCLabelTTF* CCLabelTTF::create(const char* text, const char* fontName, float fontSize) {
    auto* label = new CCLabelTTF;
    // Null text or font become empty strings. The texture is drawn at once, so the content size is
    // known right after create.
    label->m_string = text ? text : "";
    label->m_fontName = fontName ? fontName : "";
    label->m_fontSize = fontSize;
    label->updateTexture();
    label->autorelease();
    return label;
}

void CCLabelTTF::setString(const char* text) {
    const std::string next = text ? text : "";
    // Unchanged text skips drawing again.
    if (next == m_string) return;
    m_string = next;
    updateTexture();
}

void CCLabelTTF::setFontSize(float fontSize) {
    // Unlike setString, this always draws again, even for the same size.
    m_fontSize = fontSize;
    updateTexture();
}

void CCLabelTTF::updateTexture() {
    TextBitmap bitmap;
    // When drawing the text fails, the texture is removed but the content size is left as it was.
    if (!RasterizeText(m_string, m_fontName, m_fontSize, &bitmap)) {
        setTexture(nullptr);
        return;
    }
    const CCSize size(float(bitmap.width), float(bitmap.height));
    // Zero width or no GL context: no texture, but the size is still recorded, so layout works
    // without GL.
    if (bitmap.width == 0 || !platform::gl::GetContextHost()) {
        setTexture(nullptr);
        setContentSize(size);
        return;
    }
    // White text, premultiplied: every channel is the coverage; rows top first, as textures hold them.
    std::vector<unsigned char> pixels(static_cast<size_t>(bitmap.width) * bitmap.height * 4);
    for (int y = 0; y < bitmap.height; ++y) {
        const unsigned char* row = &bitmap.coverage[static_cast<size_t>(y) * bitmap.width];
        for (int x = 0; x < bitmap.width; ++x)
            for (int c = 0; c < 4; ++c) pixels[(static_cast<size_t>(y) * bitmap.width + x) * 4 + c] = row[x];
    }
    auto* texture = new CCTexture2D;
    const auto w = static_cast<unsigned>(bitmap.width), h = static_cast<unsigned>(bitmap.height);
    if (texture->initWithData(pixels.data(), kCCTexture2DPixelFormat_RGBA8888, w, h, size))
        setTexture(texture);
    else
        setTexture(nullptr);
    // Balances the reference taken by new.
    texture->release();
    setContentSize(size);
}

} // namespace cocos2d
