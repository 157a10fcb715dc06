// The edit box: a one-line text field on a nine-slice background, and the delegate that hears its
// editing.
//
// The scene layer draws the background only; the text field itself is the platform's, made through an
// installable hook (CCSetEditBoxImplFactory): the program installs one that lays a real text field over
// the GL view at the box's window rectangle; tests install a double that types. Without a hook the box
// keeps its text and nothing can be typed into it.
//
// - setText shows a text and tells nobody; getText gives the text shown (as typed or set).
// - The delegate hears: editing began (the field takes the keyboard), the text changed (on every edit,
//   with the whole new text), return (the return key), editing ended (the field gives up the keyboard;
//   after return as well).
// - In the decimal input mode only texts that are (the start of) a decimal number can be typed: an
//   optional sign, digits and at most one decimal point ("", "-", ".", "-.5", "12." are such texts); a
//   keystroke that would make another text is refused, whole, and nothing is heard of it.
// - A touch on the box (touch up inside), or touchDownAction called by its owner, gives the field the
//   keyboard. The field is shown while the box runs and is visible (ancestors are not looked at: owners
//   hide the box itself), at the box's rectangle in world points, updated when the box is laid out,
//   moved or drawn.
//
// The box is a push button that does not zoom; its size is its preferred size. Ownership: the box owns
// its field; the delegate is not owned. Thread: main only.
#pragma once

#include "CCControlButton.h"

#include <memory>
#include <string>

namespace cocos2d::extension {

class CCEditBox;

class CCEditBoxDelegate {
public:
    virtual ~CCEditBoxDelegate() = default;
    virtual void editBoxEditingDidBegin(CCEditBox* editBox) { (void)editBox; }
    virtual void editBoxEditingDidEnd(CCEditBox* editBox) { (void)editBox; }
    virtual void editBoxTextChanged(CCEditBox* editBox, const std::string& text) {
        (void)editBox;
        (void)text;
    }
    virtual void editBoxReturn(CCEditBox* editBox) = 0;
};

enum EditBoxInputMode {
    kEditBoxInputModeAny = 0,
    kEditBoxInputModeDecimal = 5,
};

enum KeyboardReturnType {
    kKeyboardReturnTypeDefault = 0,
    kKeyboardReturnTypeDone,
};

// The platform's text field of one edit box. The field tells its box of the user's editing through the
// box's field*() calls; what the box tells the field never comes back as such a call.
class CCEditBoxImpl {
public:
    explicit CCEditBoxImpl(CCEditBox* editBox) : m_pEditBox(editBox) {}
    virtual ~CCEditBoxImpl() = default;

    virtual void setFont(const char* fontName, int fontSize) = 0;
    virtual void setFontColor(const ccColor3B& color) = 0;
    virtual void setInputMode(EditBoxInputMode mode) = 0;
    virtual void setReturnType(KeyboardReturnType type) = 0;
    // Shows the text; the box is not told.
    virtual void setText(const char* text) = 0;
    virtual void setVisible(bool visible) = 0;
    // The box's rectangle in world points (the director's design space, y up).
    virtual void setRect(const CCRect& worldRect) = 0;
    virtual void openKeyboard() = 0;
    virtual void closeKeyboard() = 0;

protected:
    CCEditBox* editBox() const { return m_pEditBox; }

private:
    CCEditBox* m_pEditBox;
};

// Makes the field of a new box; nullptr gives the box no field.
using CCEditBoxImplFactory = std::unique_ptr<CCEditBoxImpl> (*)(CCEditBox* editBox);
// Installs the factory of fields for the boxes made from now on (nullptr: none); returns the previous.
CCEditBoxImplFactory CCSetEditBoxImplFactory(CCEditBoxImplFactory factory);

class CCEditBox : public CCControlButton {
public:
    ~CCEditBox() override;
    // A box of `size` over `background`; nullptr for a null background. Autoreleased.
    static CCEditBox* create(const CCSize& size, CCScale9Sprite* background);
    bool initWithSizeAndBackgroundSprite(const CCSize& size, CCScale9Sprite* background);

    void setDelegate(CCEditBoxDelegate* delegate) { m_pDelegate = delegate; }
    CCEditBoxDelegate* getDelegate() const { return m_pDelegate; }
    void setText(const char* text);
    const char* getText() const { return m_text.c_str(); }
    void setFont(const char* fontName, int fontSize);
    void setFontSize(int fontSize) { setFont(m_fontName.c_str(), fontSize); }
    int getFontSize() const { return m_fontSize; }
    void setFontColor(const ccColor3B& color);
    void setInputMode(EditBoxInputMode mode);
    EditBoxInputMode getInputMode() const { return m_inputMode; }
    void setReturnType(KeyboardReturnType type);
    // Whether `text` may stand in a box of the input mode (see above).
    static bool acceptsText(EditBoxInputMode mode, const std::string& text);

    // Gives the field the keyboard, as a touch on the box does (the action of touch up inside).
    void touchDownAction(CCObject* sender, CCControlEvent event);
    // The box's rectangle in world points, as the field is placed.
    CCRect worldRect() const;
    // The field (nullptr without a hook).
    CCEditBoxImpl* getImpl() const { return m_pImpl.get(); }

    void setVisible(bool visible) override;
    using CCControlButton::setPosition;
    void setPosition(const CCPoint& position) override;
    void setContentSize(const CCSize& size) override;
    void setAnchorPoint(const CCPoint& anchor) override;
    void onEnter() override;
    void onExit() override;
    void visit() override;

    // The field's reports of the user's editing; each tells the delegate.
    void fieldDidBeginEditing();
    void fieldTextChanged(const std::string& text);
    void fieldDidReturn();
    void fieldDidEndEditing();

private:
    void placeField();
    void showField();

    std::unique_ptr<CCEditBoxImpl> m_pImpl;
    CCEditBoxDelegate* m_pDelegate = nullptr;
    std::string m_text;
    std::string m_fontName = "Arial";
    int m_fontSize = 12;
    ccColor3B m_fontColor = ccBLACK;
    EditBoxInputMode m_inputMode = kEditBoxInputModeAny;
    CCRect m_placedRect;
    bool m_placed = false;
};

} // namespace cocos2d::extension
