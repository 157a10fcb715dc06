// The shell's test programs run the bridge functions, the file utilities, the canvas view and the root
// layer over the application's own host table, installed before any test as the program installs it at
// launch.
#include "shell/bridges/ApplicationHost.h"

namespace {

const bool g_installed = (setEditorHost(shell::applicationHost()), true);

} // namespace
