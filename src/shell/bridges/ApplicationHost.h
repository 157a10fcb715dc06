// The application's table of the editor's host functions (editor/host/EditorHost.h): the bridge functions
// post the names of shell_notifications.h on the program's notification centre (refreshToolTipArea goes to
// the application delegate, s_appControllerInstance, directly), the file utilities answer from the
// platform services, and the document copy is copyDocument (DocumentCopy.h). The application installs it
// with setEditorHost at the start of its launch.
#pragma once

#include "editor/host/EditorHost.h"

namespace shell {

const EditorHost& applicationHost();

// The parts of the table, each filled in by the file that implements it.
void addBridgeFunctions(EditorHost& host);
void addFileUtilities(EditorHost& host);

} // namespace shell
