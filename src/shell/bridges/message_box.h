// The platform's side of the scene layer's message box (cocos2d::CCMessageBox): a modal alert with the
// message as its text and the title as its window title, over the active window. The application installs
// it at launch; before that, messages go to the standard error. Thread: main only.
#pragma once

namespace shell {

void installMessageBox();

} // namespace shell
