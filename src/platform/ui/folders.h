// The user's folders for the program's temporary files and caches. Every temporary file of the workspace
// and the shell lives under temporaryFolder(), which no other user can read or replace.
#pragma once

#include <QString>

namespace ui {

// The program's private temporary folder: "photocutout-<uid>" under $XDG_RUNTIME_DIR when that folder
// exists, else under $TMPDIR (else /tmp). Created with mode 0700 when missing; an existing entry is used
// only when it is a real folder (not a link) owned by the user, and its mode is narrowed to 0700. ""
// when no such folder can be had. No trailing "/".
QString temporaryFolder();

// The program's cache folder: "photocutout" under $XDG_CACHE_HOME (an absolute path), else under
// ~/.cache; created (mode 0700) with its parents when missing. "" when it cannot be created.
QString cacheFolder();

} // namespace ui
