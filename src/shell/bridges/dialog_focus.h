// The keyboard around dialogs. A window manager hands it back to the window a dialog belonged to and keeps
// it off a window that a modal dialog blocks; on a bare X server nothing does, and the window's shortcuts
// would do nothing until it is clicked. Installed once on the application:
// - a dialog, sheet or alert that closes while it has the keyboard gives it back to its window, unless
//   another of the program's windows took it meanwhile; while a modal dialog still shows (one that opened
//   meanwhile, or one under it), the topmost modal dialog takes it instead;
// - the keyboard never stays on a window that a modal dialog was opened over: it goes to the topmost modal
//   dialog. The toolkit moves it there when a second dialog opens over the same window: the first one's
//   loss of the keyboard is passed on to the window they share, which takes no keys while they show;
// - a popup that a dialog opened (its file name field's completion list) closes with it.
// Thread: main only.
#pragma once

namespace shell {

void installDialogFocusReturn();

} // namespace shell
