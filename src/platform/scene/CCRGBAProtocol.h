// What nodes with a tint and an opacity share, so that actions (fades) and owners can set them on any
// such node: sprites, labels, colour layers and controls.
#pragma once

#include "ccTypes.h"

namespace cocos2d {

class CCRGBAProtocol {
public:
    virtual void setColor(const ccColor3B& color) = 0;
    virtual const ccColor3B& getColor() const = 0;
    // 0 transparent to 255 opaque.
    virtual void setOpacity(unsigned char opacity) = 0;
    virtual unsigned char getOpacity() const = 0;

protected:
    ~CCRGBAProtocol() = default;
};

// A node class `Base` with a tint and an opacity kept for its drawing (white and 255 at first).
template <typename Base> class CCTinted : public Base, public CCRGBAProtocol {
public:
    void setColor(const ccColor3B& color) override {
        if (color.r == m_tColor.r && color.g == m_tColor.g && color.b == m_tColor.b) return;
        m_tColor = color;
        this->shownChanged();
    }
    const ccColor3B& getColor() const override { return m_tColor; }
    void setOpacity(unsigned char opacity) override { this->setShown(m_cOpacity, opacity); }
    unsigned char getOpacity() const override { return m_cOpacity; }

protected:
    ccColor3B m_tColor = ccWHITE;
    unsigned char m_cOpacity = 255;
};

} // namespace cocos2d
