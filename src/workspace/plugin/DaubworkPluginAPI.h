// The cut-out plug-in's door for its host: the one table of entry points that the host copies and hands
// to the paint document engine's plug-in registry (VLD_RegisterPlugin), with the host's main window as
// the registration's user data. From then on only the registry calls the plug-in.
//
//   DW_PLUGIN_MODULE table = *getPlugin();
//   VLD_RegisterPlugin(handle, table, static_cast<QWidget*>(mainWindow));
//   VLD_RunPlugin(handle, kQuillonPluginID);   ... at shutdown: VLD_StopPlugin, VLD_UnregisterPlugin
//
// The user data must be the host's top-level window as a QWidget* (cast to QWidget* before it becomes a
// void*): the workspace lies over that window's content (its central widget when it is a QMainWindow),
// and events the workspace does not use go on to that content. Main thread only.
#pragma once

#include "paintdoc/vld.h"

// The id under which the cut-out plug-in registers itself.
inline constexpr DW_PLUGIN_ID kQuillonPluginID = 3;

extern "C" {

// The process's one plug-in table: words 1 to 11 are (re)written with the entry points on every call,
// hPlugin is never written (the registry sets it in its own copy). The same pointer on every call, valid
// for the life of the process.
DW_PLUGIN_MODULE* getPlugin();

} // extern "C"
