// The program's text field for the scene layer's edit boxes (cocos2d::extension::CCEditBox): a Qt line
// edit laid over the main window's GL view at the box's rectangle, kept there when the window is resized
// (the design stays anchored at the view's bottom left, so a design rectangle moves in the view's
// coordinates) and when the box moves. Its focus, edits and return key become the box's reports: focus
// in is editing began, each user edit a text change, the return key a return (after which the field
// hands the keyboard back to the GL view), focus out editing ended.
//
// Ownership: each box owns its field; the line edit is a child of the GL view and goes with the field
// (later, if it is busy reporting). Thread: main only.
#pragma once

class QWidget;

namespace shell {

// Every edit box made from now on gets a line edit over `glView`; nullptr takes the hook away again.
void installEditBoxFields(QWidget* glView);

} // namespace shell
