// The keyboard after a dialog closes. A window manager hands it back to the window the dialog belonged
// to; on a bare X server nothing does, and the window's shortcuts would do nothing until it is clicked.
// Installed once on the application: a dialog, sheet or alert that closes while it has the keyboard gives
// it back to its window, unless another of the program's windows took it meanwhile (or to a dialog that
// opened meanwhile and blocks the window). A popup that the dialog opened (its file name field's
// completion list) closes with it. Thread: main only.
#pragma once

namespace shell {

void installDialogFocusReturn();

} // namespace shell
