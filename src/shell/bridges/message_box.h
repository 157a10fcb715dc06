// The platform's side of the scene layer's message box (cocos2d::CCMessageBox): a modal alert with the
// message as its text and the title as its window title, over the active window. The application installs
// it first thing, so that its start failures show so too; before that (and in tests of the application
// delegate), messages go to the standard error. Thread: main only.
#pragma once

namespace shell {

void installMessageBox();

} // namespace shell
