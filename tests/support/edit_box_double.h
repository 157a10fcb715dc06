// A stand-in for the platform's text field of edit boxes (cocos2d::extension::CCEditBoxImpl) that a test
// types into, and that records what the box told it. While an EditBoxDoubles lives, every edit box made
// gets one of these as its field.
//
// The user's side: focus() is a click into the field (editing began), type() one edit per character
// (a character the box's input mode refuses is dropped, as the platform's field drops it), paste() one
// edit of a whole text, pressReturn() the return key (return, then the keyboard leaves: editing ended),
// blur() a click elsewhere (editing ended). EditBoxListener is a delegate that records what it hears.
// Thread: main only.
#pragma once

#include "platform/scene/CCEditBox.h"

#include <string>
#include <vector>

namespace test_support {

class EditBoxFieldDouble : public cocos2d::extension::CCEditBoxImpl {
public:
    using CCEditBoxImpl::CCEditBoxImpl;
    // The double of `box`, or nullptr when its field is none.
    static EditBoxFieldDouble* of(cocos2d::extension::CCEditBox* box);

    void focus();
    void type(const std::string& characters);
    void paste(const std::string& text);
    void pressReturn();
    void blur();

    // What the box told the field.
    void setFont(const char* fontName, int fontSize) override;
    void setFontColor(const cocos2d::ccColor3B& color) override { fontColor = color; }
    void setInputMode(cocos2d::extension::EditBoxInputMode mode) override { inputMode = mode; }
    void setReturnType(cocos2d::extension::KeyboardReturnType type) override { returnType = type; }
    void setText(const char* value) override { text = value ? value : ""; }
    void setVisible(bool value) override { visible = value; }
    void setRect(const cocos2d::CCRect& worldRect) override { rect = worldRect; }
    void openKeyboard() override;
    void closeKeyboard() override;

    std::string text;
    std::string fontName;
    int fontSize = 0;
    cocos2d::ccColor3B fontColor;
    cocos2d::extension::EditBoxInputMode inputMode = cocos2d::extension::kEditBoxInputModeAny;
    cocos2d::extension::KeyboardReturnType returnType = cocos2d::extension::kKeyboardReturnTypeDefault;
    bool visible = false;
    bool focused = false;
    cocos2d::CCRect rect;

private:
    void edit(const std::string& next);
};

// A delegate that writes down what it hears: "began", "text <the whole text>", "return", "ended".
class EditBoxListener : public cocos2d::extension::CCEditBoxDelegate {
public:
    void editBoxEditingDidBegin(cocos2d::extension::CCEditBox*) override { heard.push_back("began"); }
    void editBoxEditingDidEnd(cocos2d::extension::CCEditBox*) override { heard.push_back("ended"); }
    void editBoxTextChanged(cocos2d::extension::CCEditBox*, const std::string& text) override {
        heard.push_back("text " + text);
    }
    void editBoxReturn(cocos2d::extension::CCEditBox*) override { heard.push_back("return"); }
    std::vector<std::string> heard;
};

// Installs the doubles for its life and puts the previous hook back after.
class EditBoxDoubles {
public:
    EditBoxDoubles();
    ~EditBoxDoubles();
    EditBoxDoubles(const EditBoxDoubles&) = delete;
    EditBoxDoubles& operator=(const EditBoxDoubles&) = delete;

private:
    cocos2d::extension::CCEditBoxImplFactory m_previous;
};

} // namespace test_support
