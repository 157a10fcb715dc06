// The user's folders for the program's temporary files and caches. Every temporary file of the workspace
// and the shell lives under temporaryFolder(), which no other user can read, replace or take first.
#pragma once

#include <QString>

namespace ui {

// The program's private temporary folder, which also holds the socket of the one running program (and
// the socket's lock): "photocutout-<uid>" under $XDG_RUNTIME_DIR when that variable names a folder and the
// entry can be used, else "runtime" in the cache folder below (the user's own place, which another user
// cannot occupy ahead of them as they can a name under /tmp). Created with mode 0700 when missing; an
// existing entry is used only when it is a real folder (not a link) owned by the user, and its mode is
// narrowed to 0700. "" when neither can be had, with each place tried and why it failed in `why` (when
// given). No trailing "/".
QString temporaryFolder(QString* why = nullptr);

// The program's cache folder, which holds the live document and the lock of the one running program:
// "photocutout" under $XDG_CACHE_HOME (an absolute path), else under ~/.cache; created (mode 0700) with its
// parents when missing. "" when it cannot be created, with the folder and the reason in `why` (when given).
QString cacheFolder(QString* why = nullptr);

} // namespace ui
