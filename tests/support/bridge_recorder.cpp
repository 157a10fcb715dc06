// The bridge recorder's table: plain functions that reach the recorder installed last.
#include "bridge_recorder.h"

#include <cstdio>
#include <filesystem>
#include <utility>

namespace test_support {

namespace {

// The recorder installed last, or null when none lives; the table's functions capture nothing and
// reach the recorder only through this pointer.
BridgeRecorder* g_recorder = nullptr;

std::string textOf(const char* text) { return text ? text : "(null)"; }

// %g drops trailing zeros: 55.0 prints as "55" and 0.5 as "0.5".
std::string number(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// For x 0, y 718, width 1440 and height 50 this gives "0,718 1440x50".
std::string rectangle(const BridgeCall& call) {
    return number(call.x) + "," + number(call.y) + " " + number(call.width) + "x" + number(call.height);
}

} // namespace

// The table's entries; each records into the recorder installed last.
struct BridgeRecording {
    static BridgeCall call(const char* function, std::string text = {}) {
        BridgeCall call;
        call.function = function;
        call.text = std::move(text);
        return call;
    }
    static BridgeCall area(const char* function, std::string text, float x, float y, float width,
                           float height) {
        BridgeCall area = call(function, std::move(text));
        area.x = x;
        area.y = y;
        area.width = width;
        area.height = height;
        return area;
    }
    static void record(BridgeCall call) {
        // With no recorder installed the call is dropped.
        if (g_recorder) g_recorder->record(std::move(call));
    }
    static BridgeRecorder& recorder() { return *g_recorder; }

    static EditorHost table() {
        EditorHost host;
        host.closePanel = [](int panel) {
            BridgeCall closed = call("closePanel");
            closed.number = panel;
            record(std::move(closed));
        };
        host.refreshToolTipArea = [](int key, int enable, float x, float y, float width, float height,
                                     std::string text) {
            BridgeCall tip = area("refreshToolTipArea", std::move(text), x, y, width, height);
            tip.number = key;
            tip.enable = enable != 0;
            record(std::move(tip));
        };
        host.addMouseTrackingArea = [](const char* name, float x, float y, float width, float height) {
            record(area("addMouseTrackingArea", textOf(name), x, y, width, height));
        };
        host.removeMouseTrackingArea = [](const char* name) {
            record(call("removeMouseTrackingArea", textOf(name)));
        };
        host.setDaubworkState = [](const char* state) { record(call("setDaubworkState", textOf(state))); };
        host.importBackgroundImage = [] { record(call("importBackgroundImage")); };
        host.clearLayer = [] { record(call("clearLayer")); };
        host.setWindowTitle = [](const char* title) { record(call("setWindowTitle", textOf(title))); };
        host.alertApplyTransform = [] { record(call("alertApplyTransform")); };

        host.getDocumentPath = [] { return recorder().documents; };
        host.getCachesPath = [] { return recorder().caches; };
        // An empty folder stays empty; "/tmp/t" becomes "/tmp/t/".
        host.getTempPath = [] { return recorder().temp.empty() ? std::string() : recorder().temp + "/"; };
        host.getTimeSince1970 = [] { return recorder().now; };
        host.getPathForResource = [](const char* name, const char* type) {
            const BridgeRecorder& r = recorder();
            if (!name || r.resources.empty()) return std::string();
            // For name "brush" and type "png" this is the resource folder plus "/brush.png"; a
            // null type leaves "brush.". The error_code overload does not throw, and a missing or
            // non-regular file gives "".
            const std::string path = r.resources + "/" + name + "." + (type ? type : "");
            std::error_code error;
            return std::filesystem::is_regular_file(path, error) ? path : std::string();
        };
        host.configFavouriteBrushFile = [] {
            return recorder().documents.empty() ? std::string()
                                                : recorder().documents + "/favouritebrushconfig.txt";
        };
        host.copyDocument = [](const std::string& live, const std::string& target, std::string* error) {
            BridgeCall copy = call("copyDocument", live);
            copy.target = target;
            record(std::move(copy));
            // The call is recorded before the answer; nothing is copied, and the error text is
            // written only when the copy is refused and an error pointer is given.
            if (!recorder().copySucceeds && error) *error = "refused by the test";
            return recorder().copySucceeds;
        };
        return host;
    }
};

BridgeRecorder::BridgeRecorder()
    : m_previous(std::exchange(g_recorder, this)), m_replaced(setEditorHost(BridgeRecording::table())) {}

BridgeRecorder::~BridgeRecorder() {
    // Restores in the opposite order to the constructor; recorders that end in reverse order of
    // creation each put back exactly what they replaced.
    setEditorHost(m_replaced);
    g_recorder = m_previous;
}

void BridgeRecorder::record(BridgeCall call) {
    m_calls.push_back(std::move(call));
    // The call is stored before onCall runs, so the callback already sees it in calls().
    if (onCall) onCall(m_calls.back());
}

std::vector<std::string> BridgeRecorder::described() const {
    std::vector<std::string> lines;
    for (const BridgeCall& call : m_calls) lines.push_back(call.describe());
    return lines;
}

std::vector<BridgeCall> BridgeRecorder::callsTo(const std::string& function) const {
    std::vector<BridgeCall> found;
    for (const BridgeCall& call : m_calls)
        if (call.function == function) found.push_back(call);
    return found;
}

std::string BridgeCall::describe() const {
    if (function == "closePanel") return function + " " + std::to_string(number);
    if (function == "refreshToolTipArea")
        return function + " " + std::to_string(number) + (enable ? " on " : " off ") + rectangle(*this) +
               " " + text;
    if (function == "addMouseTrackingArea") return function + " " + text + " " + rectangle(*this);
    if (function == "copyDocument") return function + " " + text + " -> " + target;
    // Functions with no format of their own print the name alone when there is no text, as
    // "clearLayer", and otherwise the name and the text.
    return text.empty() ? function : function + " " + text;
}

} // namespace test_support
