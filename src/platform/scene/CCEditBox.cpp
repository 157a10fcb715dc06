// Edit boxes and the hook of their platform field.
#include "CCEditBox.h"

#include "CCScale9Sprite.h"

#include <cctype>

namespace cocos2d::extension {

namespace {
// This factory makes the fields of boxes initialised later; nullptr leaves those boxes without a
// field.
CCEditBoxImplFactory g_factory = nullptr;
} // namespace

CCEditBoxImplFactory CCSetEditBoxImplFactory(CCEditBoxImplFactory factory) {
    // The previous factory is returned so a caller such as a test can put it back.
    const CCEditBoxImplFactory previous = g_factory;
    g_factory = factory;
    return previous;
}

CCEditBox::~CCEditBox() = default;

CCEditBox* CCEditBox::create(const CCSize& size, CCScale9Sprite* background) {
    // Checked before allocating, so a null background costs nothing.
    if (!background) return nullptr;
    auto* box = new CCEditBox;
    box->initWithSizeAndBackgroundSprite(size, background);
    box->autorelease();
    return box;
}

bool CCEditBox::initWithSizeAndBackgroundSprite(const CCSize& size, CCScale9Sprite* background) {
    init();
    setBackgroundSpriteForState(background, CCControlStateNormal);
    // The field comes from the factory installed at this moment; boxes made earlier keep what they
    // had.
    if (g_factory) m_pImpl = g_factory(this);
    if (m_pImpl) {
        // The field gets the box's current font and colour (the defaults, unless changed), and
        // stays hidden until showField finds the box running.
        m_pImpl->setFont(m_fontName.c_str(), m_fontSize);
        m_pImpl->setFontColor(m_fontColor);
        m_pImpl->setVisible(false);
    }
    setZoomOnTouchDown(false);
    setPreferredSize(size);
    setPosition(CCPointZero);
    // A touch released inside the box runs touchDownAction, which opens the keyboard.
    addTargetWithActionForControlEvents(this, cccontrol_selector(CCEditBox::touchDownAction),
                                        CCControlEventTouchUpInside);
    return true;
}

void CCEditBox::setText(const char* text) {
    // A null text is stored as an empty one, so getText never returns null.
    m_text = text ? text : "";
    if (m_pImpl) m_pImpl->setText(m_text.c_str());
}

void CCEditBox::setFont(const char* fontName, int fontSize) {
    m_fontName = fontName ? fontName : "";
    m_fontSize = fontSize;
    if (m_pImpl) m_pImpl->setFont(m_fontName.c_str(), m_fontSize);
}

void CCEditBox::setFontColor(const ccColor3B& color) {
    m_fontColor = color;
    if (m_pImpl) m_pImpl->setFontColor(color);
}

void CCEditBox::setInputMode(EditBoxInputMode mode) {
    m_inputMode = mode;
    if (m_pImpl) m_pImpl->setInputMode(mode);
}

void CCEditBox::setReturnType(KeyboardReturnType type) {
    // The return type is not kept on the box, so without a field it has no effect.
    if (m_pImpl) m_pImpl->setReturnType(type);
}

// After an optional sign, only digits and one '.' are allowed. "-1.5" passes; in "1.2.3" the
// second '.' falls to the digit test and fails; "" and "+" pass.
bool CCEditBox::acceptsText(EditBoxInputMode mode, const std::string& text) {
    if (mode != kEditBoxInputModeDecimal) return true;
    size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    bool point = false;
    for (; i < text.size(); ++i) {
        if (text[i] == '.' && !point)
            point = true;
        else if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return false;
    }
    return true;
}

void CCEditBox::touchDownAction(CCObject* sender, CCControlEvent event) {
    (void)sender;
    (void)event;
    if (m_pImpl) m_pImpl->openKeyboard();
}

CCRect CCEditBox::worldRect() const {
    // This is the bounding box of the content rectangle after the node-to-world transform.
    return CCRectApplyAffineTransform(CCRect(0, 0, m_obContentSize.width, m_obContentSize.height),
                                      nodeToWorldTransform());
}

// The field moves only when the box's place on the screen changed.
void CCEditBox::placeField() {
    if (!m_pImpl) return;
    const CCRect rect = worldRect();
    // m_placed makes the first call place the field even when the rectangle equals the default
    // m_placedRect.
    if (m_placed && rect.equals(m_placedRect)) return;
    m_placedRect = rect;
    m_placed = true;
    m_pImpl->setRect(rect);
}

void CCEditBox::showField() {
    if (!m_pImpl) return;
    placeField();
    // Only the box's own visibility counts, together with whether it is running.
    m_pImpl->setVisible(m_bRunning && isVisible());
}

void CCEditBox::setVisible(bool visible) {
    // The base setter runs first so isVisible already gives the new value in showField.
    CCControlButton::setVisible(visible);
    showField();
}

void CCEditBox::setPosition(const CCPoint& position) {
    // The base runs first so worldRect sees the new transform; the same holds for the two setters
    // below.
    CCControlButton::setPosition(position);
    placeField();
}

void CCEditBox::setContentSize(const CCSize& size) {
    CCControlButton::setContentSize(size);
    placeField();
}

void CCEditBox::setAnchorPoint(const CCPoint& anchor) {
    CCControlButton::setAnchorPoint(anchor);
    placeField();
}

void CCEditBox::onEnter() {
    CCControlButton::onEnter();
    showField();
}

void CCEditBox::onExit() {
    CCControlButton::onExit();
    if (m_pImpl) {
        // The keyboard is taken away before the field is hidden.
        m_pImpl->closeKeyboard();
        m_pImpl->setVisible(false);
    }
}

// A parent that moved is seen here, on the next drawing.
void CCEditBox::visit() {
    CCControlButton::visit();
    placeField();
}

// The delegate may release the box: it stays alive until the report is done.
void CCEditBox::fieldDidBeginEditing() {
    // The retain/release pair keeps the box alive even if the delegate releases it during the
    // callback.
    retain();
    if (m_pDelegate) m_pDelegate->editBoxEditingDidBegin(this);
    release();
}

void CCEditBox::fieldTextChanged(const std::string& text) {
    retain();
    // The text is stored before the delegate hears, so getText inside the callback returns the new
    // text.
    m_text = text;
    if (m_pDelegate) m_pDelegate->editBoxTextChanged(this, m_text);
    release();
}

void CCEditBox::fieldDidReturn() {
    retain();
    if (m_pDelegate) m_pDelegate->editBoxReturn(this);
    release();
}

void CCEditBox::fieldDidEndEditing() {
    retain();
    if (m_pDelegate) m_pDelegate->editBoxEditingDidEnd(this);
    release();
}

} // namespace cocos2d::extension
