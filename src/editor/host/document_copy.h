// The copy of the live paint document, as the editor reaches it: the function of the installed host table
// (EditorHost.h). The application's copy reads a consistent state of the document while the document
// store's save thread may be writing it, and replaces the target whole or not at all.
#pragma once

#include <string>

// Copies the document at `livePath` to `targetPath`. True on success; on failure a file at `targetPath`
// is left as it was and `error` (when given) says what failed. False, with that said in `error`, while no
// table is installed. Thread: any.
bool copyDocument(const std::string& livePath, const std::string& targetPath, std::string* error = nullptr);
