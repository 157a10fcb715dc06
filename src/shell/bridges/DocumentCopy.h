// The copy of the live paint document that Save and Save As make.
//
// The live document is a SQLite database that the document store's save thread may be writing while the
// user saves, so its bytes are never copied: SQLite's online backup reads a consistent state through a
// connection of its own (it waits for the writer's lock, and restarts when the writer changes pages under
// it). The copy goes to a temporary file beside the target, is flushed to disk and renamed over the
// target, so the target is either the old file or the whole new one.
#pragma once

#include <string>

namespace shell {

// Copies the document at `livePath` to `targetPath`. True on success. On failure the temporary file is
// removed, a file at `targetPath` is left as it was, and `error` (when given) says what failed. The new
// file takes the old file's permissions, or 0666 less the umask when there was none. Thread: any.
bool copyDocument(const std::string& livePath, const std::string& targetPath, std::string* error = nullptr);

} // namespace shell
