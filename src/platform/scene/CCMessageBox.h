// A message for the user with a title. The platform shows it (a modal alert in the program); until it
// installs a handler the message goes to the standard error. Thread: main only.
#pragma once

namespace cocos2d {

void CCMessageBox(const char* message, const char* title);

// How the platform shows a message box; nullptr puts the standard error back. Returns the previous handler.
using MessageBoxHandler = void (*)(const char* message, const char* title);
MessageBoxHandler CCSetMessageBoxHandler(MessageBoxHandler handler);

} // namespace cocos2d
