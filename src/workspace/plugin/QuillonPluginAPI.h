// The cut-out plug-in's eleven entry points, the words of its table (DaubworkPluginAPI.h). Each passes
// one message on to the plug-in's controller (QuillonController) and keeps no state of its own.
//
// A NULL instance (a controller that could not be made) sends nothing: destroy, run, stop, undo, redo and
// play return -1, isActive 1, the id 0 and the two texts NULL. Otherwise every entry but create returns 0,
// or the value it names. The texts are constants that stay valid for the life of the process. Main thread.
#pragma once

#include "paintdoc/vld.h"

extern "C" {

// A new controller working on the engine handle `hostContext` over the host window `userData` (a
// QWidget*); the caller owns it and ends it with destoryPluginQuillon. NULL when it cannot be made.
void* createPluginQuillon(void* hostContext, void* userData);
int destoryPluginQuillon(void* instance);
int runPluginQuillon(void* instance);
int stopPluginQuillon(void* instance);
// The event (of the plug-in event class) is not looked at: undo and redo step the document's history.
int undoPluginQuillon(void* instance, myeventinfo* event);
int redoPluginQuillon(void* instance, myeventinfo* event);
int playPluginQuillon(void* instance, myeventinfo* event);
// 1 while running, else 0.
int isActivePluginQuillon(void* instance);
const char* getVersionQuillon(void* instance);
DW_PLUGIN_ID getPluginIDQuillon(void* instance);
const char* getPluginNameQuillon(void* instance);

} // extern "C"
