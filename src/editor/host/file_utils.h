// The file utilities: the user's folders, the program's temporary folder, resource paths, the time, and
// the favourite-brush list file, as plain functions for engine-side code. Each calls the function of the
// installed host table (EditorHost.h); with none installed, paths are "" and the time is 0.
//
// Paths are UTF-8 and have no trailing "/" except the temporary folder's. A folder or resource that cannot
// be found gives "", which callers check. Thread: any.
#pragma once

#include <string>

// The user's documents folder (the desktop's documents folder, else ~/Documents); it may not exist yet.
std::string getDocumentPath();
// The program's cache folder, created when missing.
std::string getCachesPath();
// The program's private temporary folder (mode 0700, the user's own), ending with "/".
std::string getTempPath();
// Seconds since 1 January 1970 UTC, with fractions.
double getTimeSince1970();
// The resource "name.type" of the program's resources (type without its dot).
std::string getPathForResource(const char* name, const char* type);
// documents + "/favouritebrushconfig.txt", copied from the resource "favouritebrushconfig.txt" when no
// file is there yet (the documents folder is made when missing). A failed copy is not reported: the
// caller finds no file at the path.
std::string configFavouriteBrushFile();
