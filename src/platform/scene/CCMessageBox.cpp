// The message box's hook (see CCMessageBox.h).
#include "CCMessageBox.h"

#include <cstdio>

namespace cocos2d {

namespace {

void printMessage(const char* message, const char* title) {
    // Prints "title: message", showing a null argument as empty.
    std::fprintf(stderr, "%s: %s\n", title ? title : "", message ? message : "");
}

MessageBoxHandler g_handler = printMessage;

} // namespace

void CCMessageBox(const char* message, const char* title) { g_handler(message, title); }

MessageBoxHandler CCSetMessageBoxHandler(MessageBoxHandler handler) {
    const MessageBoxHandler previous = g_handler;
    // Null puts the printer back, so g_handler is never null and CCMessageBox calls it without a
    // check.
    g_handler = handler ? handler : printMessage;
    return previous;
}

} // namespace cocos2d
