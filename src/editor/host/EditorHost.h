// What the painting editor and the canvas host ask of the program around them, as one table of plain
// functions: the bridge functions (bridge.h), the file utilities (file_utils.h) and the document copy
// (document_copy.h). Their declarations live here, below the editor, so that the editor never includes or
// links the shell that owns it: each of those functions calls the entry of the installed table. The
// application installs the shell's table at the start of its launch; a test installs a recorder instead.
//
// An entry left null does nothing and answers "" (paths), 0 (the time) or false (the copy); so does every
// entry before a table is installed.
//
// Thread: a table is installed on the main thread while no other thread calls through it (at the start of
// the program or of a test); the functions are then called on the threads their declarations allow.
#pragma once

#include <string>

struct EditorHost {
    // The bridge functions (bridge.h).
    void (*closePanel)(int panel) = nullptr;
    void (*refreshToolTipArea)(int key, int enable, float x, float y, float width, float height,
                               std::string text) = nullptr;
    void (*addMouseTrackingArea)(const char* name, float x, float y, float width, float height) = nullptr;
    void (*removeMouseTrackingArea)(const char* name) = nullptr;
    void (*setDaubworkState)(const char* state) = nullptr;
    void (*importBackgroundImage)() = nullptr;
    void (*clearLayer)() = nullptr;
    void (*setWindowTitle)(const char* title) = nullptr;
    void (*alertApplyTransform)() = nullptr;

    // The file utilities (file_utils.h).
    std::string (*getDocumentPath)() = nullptr;
    std::string (*getCachesPath)() = nullptr;
    std::string (*getTempPath)() = nullptr;
    double (*getTimeSince1970)() = nullptr;
    std::string (*getPathForResource)(const char* name, const char* type) = nullptr;
    std::string (*configFavouriteBrushFile)() = nullptr;

    // The document copy (document_copy.h).
    bool (*copyDocument)(const std::string& livePath, const std::string& targetPath,
                         std::string* error) = nullptr;
};

// Makes `host` the table that every bridge function, file utility and document copy calls; returns the
// table it replaces, so that a test can put it back.
EditorHost setEditorHost(const EditorHost& host);
