// A recorder of the editor's host functions (editor/host/EditorHost.h) for tests of code that calls the
// bridge functions, the file utilities or the document copy. While it lives it is the installed table:
// each bridge function call and each document copy is recorded, in order, with its arguments; the file
// utilities answer from folders and a time the test sets. The table installed before comes back when it
// goes. One recorder at a time (a second one replaces the first until it goes). Thread: main only.
#pragma once

#include "editor/host/EditorHost.h"

#include <functional>
#include <string>
#include <vector>

namespace test_support {

// One recorded call. Fields a function does not take stay at their defaults.
struct BridgeCall {
    std::string function; // "addMouseTrackingArea", ..., or "copyDocument"
    std::string text; // the name, state, title or tooltip text ("(null)" for a null text); the copy's source
    std::string target;  // the copy's target
    int number = 0;      // closePanel's panel, refreshToolTipArea's key
    bool enable = false; // refreshToolTipArea's enable
    float x = 0, y = 0, width = 0, height = 0;

    // "closePanel 1", "refreshToolTipArea 3 on 55,55 10x10 Layers", "addMouseTrackingArea ToolPanel 0,718
    // 1440x50", "removeMouseTrackingArea ToolPanel", "setDaubworkState kDaubworkStateDraw", "clearLayer",
    // "copyDocument /live -> /target".
    std::string describe() const;
};

class BridgeRecorder {
public:
    BridgeRecorder();
    ~BridgeRecorder();
    BridgeRecorder(const BridgeRecorder&) = delete;
    BridgeRecorder& operator=(const BridgeRecorder&) = delete;

    const std::vector<BridgeCall>& calls() const { return m_calls; }
    // Every call's describe(), in order.
    std::vector<std::string> described() const;
    // The calls of one function, in order.
    std::vector<BridgeCall> callsTo(const std::string& function) const;
    void clear() { m_calls.clear(); }

    // Told of each call once it is recorded.
    std::function<void(const BridgeCall&)> onCall;

    // What the file utilities answer: the folders (getTempPath adds its "/"), the time, and the resource
    // folder that getPathForResource looks in ("" when the file is not there).
    std::string documents;
    std::string caches;
    std::string temp;
    std::string resources;
    double now = 0;
    // What copyDocument answers (it copies nothing); a refused copy says so in its error.
    bool copySucceeds = true;

private:
    friend struct BridgeRecording;
    void record(BridgeCall call);

    std::vector<BridgeCall> m_calls;
    BridgeRecorder* m_previous;
    EditorHost m_replaced; // the table installed before, put back by the destructor
};

} // namespace test_support
