// The editor's host functions, each forwarded to the installed table.
#include "EditorHost.h"

#include "bridge.h"
#include "document_copy.h"
#include "file_utils.h"

#include <utility>

namespace {

// Constant-initialised (all entries null), so it is valid before any static constructor runs.
constinit EditorHost g_host;

// The entry's answer, or `none` when the entry is not set.
template <class Entry, class Answer, class... Arguments>
Answer ask(Entry entry, Answer none, Arguments&&... arguments) {
    // A null entry converts to false, so `none` is returned without a call; otherwise the
    // arguments are forwarded unchanged to the host's function.
    return entry ? entry(std::forward<Arguments>(arguments)...) : none;
}

} // namespace

// std::exchange stores `host` and returns the previous table by value, so a test can install a
// recorder and later pass the result back to restore the application's table.
EditorHost setEditorHost(const EditorHost& host) { return std::exchange(g_host, host); }

extern "C" {

// Each bridge function tests its entry first and returns silently when it is null, as before any
// table is installed.
void closePanel(int panel) {
    if (g_host.closePanel) g_host.closePanel(panel);
}

void refreshToolTipArea(int key, int enable, float x, float y, float width, float height, std::string text) {
    if (g_host.refreshToolTipArea)
        g_host.refreshToolTipArea(key, enable, x, y, width, height, std::move(text));
}

void addMouseTrackingArea(const char* name, float x, float y, float width, float height) {
    if (g_host.addMouseTrackingArea) g_host.addMouseTrackingArea(name, x, y, width, height);
}

void removeMouseTrackingArea(const char* name) {
    if (g_host.removeMouseTrackingArea) g_host.removeMouseTrackingArea(name);
}

void setDaubworkState(const char* state) {
    if (g_host.setDaubworkState) g_host.setDaubworkState(state);
}

void importBackgroundImage() {
    if (g_host.importBackgroundImage) g_host.importBackgroundImage();
}

void clearLayer() {
    if (g_host.clearLayer) g_host.clearLayer();
}

void setWindowTitle(const char* title) {
    if (g_host.setWindowTitle) g_host.setWindowTitle(title);
}

void alertApplyTransform() {
    if (g_host.alertApplyTransform) g_host.alertApplyTransform();
}
}

// With the entry null, each getter answers its default: an empty string for the paths and 0.0 for
// the time.
std::string getDocumentPath() { return ask(g_host.getDocumentPath, std::string()); }
std::string getCachesPath() { return ask(g_host.getCachesPath, std::string()); }
std::string getTempPath() { return ask(g_host.getTempPath, std::string()); }
double getTimeSince1970() { return ask(g_host.getTimeSince1970, 0.0); }
std::string getPathForResource(const char* name, const char* type) {
    return ask(g_host.getPathForResource, std::string(), name, type);
}
std::string configFavouriteBrushFile() { return ask(g_host.configFavouriteBrushFile, std::string()); }

bool copyDocument(const std::string& livePath, const std::string& targetPath, std::string* error) {
    if (g_host.copyDocument) return g_host.copyDocument(livePath, targetPath, error);
    // Unlike the getters, a missing entry also fills `error` when the caller gave one, so the
    // caller can see why the copy failed.
    if (error) *error = "no document copy is installed";
    return false;
}
