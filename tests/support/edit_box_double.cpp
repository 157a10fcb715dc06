// The edit box field double (see edit_box_double.h).
#include "edit_box_double.h"

#include <memory>

using cocos2d::extension::CCEditBox;

namespace test_support {

namespace {
// The factory that CCSetEditBoxImplFactory installs: each edit box made while an EditBoxDoubles
// lives gets a new double bound to it.
std::unique_ptr<cocos2d::extension::CCEditBoxImpl> MakeDouble(CCEditBox* box) {
    return std::make_unique<EditBoxFieldDouble>(box);
}
} // namespace

EditBoxFieldDouble* EditBoxFieldDouble::of(CCEditBox* box) {
    // A null box, or a box whose field is of another kind, gives nullptr.
    return box ? dynamic_cast<EditBoxFieldDouble*>(box->getImpl()) : nullptr;
}

void EditBoxFieldDouble::setFont(const char* name, int size) {
    fontName = name ? name : "";
    fontSize = size;
}

void EditBoxFieldDouble::focus() {
    // A second click into a focused field does not report the beginning again; blur() keeps the
    // same rule for the end.
    if (focused) return;
    focused = true;
    editBox()->fieldDidBeginEditing();
}

void EditBoxFieldDouble::type(const std::string& characters) {
    focus();
    // Each character is a separate edit of the whole text: if the mode refused 'a', typing "1a2"
    // would report "1", then "12".
    for (char c : characters) edit(text + c);
}

void EditBoxFieldDouble::paste(const std::string& pasted) {
    focus();
    edit(text + pasted);
}

// The platform's field refuses what the mode does not accept and reports the rest, whole.
void EditBoxFieldDouble::edit(const std::string& next) {
    if (!CCEditBox::acceptsText(inputMode, next)) return;
    text = next;
    editBox()->fieldTextChanged(text);
}

void EditBoxFieldDouble::pressReturn() {
    editBox()->fieldDidReturn();
    blur();
}

void EditBoxFieldDouble::blur() {
    if (!focused) return;
    focused = false;
    editBox()->fieldDidEndEditing();
}

void EditBoxFieldDouble::openKeyboard() {
    // A hidden field never gains focus.
    if (visible) focus();
}

void EditBoxFieldDouble::closeKeyboard() { blur(); }

// The previous factory is kept for the destructor to put back.
EditBoxDoubles::EditBoxDoubles() : m_previous(cocos2d::extension::CCSetEditBoxImplFactory(MakeDouble)) {}

EditBoxDoubles::~EditBoxDoubles() { cocos2d::extension::CCSetEditBoxImplFactory(m_previous); }

} // namespace test_support
