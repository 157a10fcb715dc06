// The recorders behind the wrapped engine functions (see engine_call_recorder.h).
#include "support/engine_call_recorder.h"

#include "paintdoc/vld.h"

#include <cstdio>
#include <string>

namespace {

// One list for the whole process, made on first use, so every wrapper records into it whichever
// test runs; only clear() empties it.
std::vector<std::string>& calls() {
    static std::vector<std::string> list;
    return list;
}

void record(std::string call) { calls().push_back(std::move(call)); }

// Formats a point as "x,y" with %g, so (1.5, 2) reads "1.5,2" and whole numbers show no decimals.
std::string point(const dwpoint& p) {
    char text[64];
    std::snprintf(text, sizeof text, "%g,%g", p.x, p.y);
    return text;
}

} // namespace

namespace engine_calls {

// Returns a copy, so what a test read stays as it was while later calls go on being recorded.
std::vector<std::string> recorded() { return calls(); }

void clear() { calls().clear(); }

int count(const std::string& name) {
    int n = 0;
    // Matches by prefix: count("VLD_StartRefreshing") also counts every
    // "VLD_StartRefreshingActiveLayer".
    for (const std::string& call : calls())
        if (call.compare(0, name.size(), name) == 0) ++n;
    return n;
}

} // namespace engine_calls

extern "C" {

// Under the linker's --wrap these names resolve to the engine's own functions, while the view's
// calls to the plain names reach the __wrap_ functions below.
int __real_VLD_OpenDatabase(void*, const char*, NOTIFY_REFRESH_CB, int, int, int, int, int, int);
void __real_VLD_CloseDatabase(void*);
void __real_VLD_DestroyBursh(void*, void*);
int __real_VLD_StopPlugin(void*, DW_PLUGIN_ID);
int __real_VLD_RunPlugin(void*, DW_PLUGIN_ID);
int __real_VLD_UnregisterPlugin(void*, DW_PLUGIN_ID);
int __real_VLD_StartRefreshing(void*);
int __real_VLD_StartRefreshingActiveLayer(void*);
int __real_VLD_MoivingToPos(void*, int, int, int, int);
int __real_VLD_Layer_SetActive(void*, int);
int __real_VLD_CanvasDisplay2(void*, dwpoint, dwpoint, dwpoint, dwpoint);
int __real__Z7VL_Exitv();

int __wrap_VLD_OpenDatabase(void* handle, const char* path, NOTIFY_REFRESH_CB callback, int x, int y, int w,
                            int h, int cw, int ch) {
    // Only the geometry is recorded, not the path or handle, so the line does not depend on the
    // temporary folder.
    record("VLD_OpenDatabase " + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(w) + "," +
           std::to_string(h) + "," + std::to_string(cw) + "," + std::to_string(ch));
    // Each wrapper records before forwarding, so a call is listed even when the engine then fails
    // it; the engine's result is passed back unchanged.
    return __real_VLD_OpenDatabase(handle, path, callback, x, y, w, h, cw, ch);
}

void __wrap_VLD_CloseDatabase(void* handle) {
    record("VLD_CloseDatabase");
    __real_VLD_CloseDatabase(handle);
}

void __wrap_VLD_DestroyBursh(void* handle, void* brush) {
    // Only whether a brush was given is recorded, not its address, so expectations stay the same
    // from run to run.
    record(brush ? "VLD_DestroyBursh brush" : "VLD_DestroyBursh none");
    __real_VLD_DestroyBursh(handle, brush);
}

int __wrap_VLD_StopPlugin(void* handle, DW_PLUGIN_ID id) {
    record("VLD_StopPlugin " + std::to_string(id));
    return __real_VLD_StopPlugin(handle, id);
}

int __wrap_VLD_RunPlugin(void* handle, DW_PLUGIN_ID id) {
    record("VLD_RunPlugin " + std::to_string(id));
    return __real_VLD_RunPlugin(handle, id);
}

int __wrap_VLD_UnregisterPlugin(void* handle, DW_PLUGIN_ID id) {
    record("VLD_UnregisterPlugin " + std::to_string(id));
    return __real_VLD_UnregisterPlugin(handle, id);
}

int __wrap_VLD_StartRefreshing(void* handle) {
    record("VLD_StartRefreshing");
    return __real_VLD_StartRefreshing(handle);
}

int __wrap_VLD_StartRefreshingActiveLayer(void* handle) {
    record("VLD_StartRefreshingActiveLayer");
    return __real_VLD_StartRefreshingActiveLayer(handle);
}

int __wrap_VLD_MoivingToPos(void* handle, int x, int y, int w, int h) {
    record("VLD_MoivingToPos " + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(w) + "," +
           std::to_string(h));
    return __real_VLD_MoivingToPos(handle, x, y, w, h);
}

int __wrap_VLD_Layer_SetActive(void* handle, int layer) {
    record("VLD_Layer_SetActive " + std::to_string(layer));
    return __real_VLD_Layer_SetActive(handle, layer);
}

int __wrap_VLD_CanvasDisplay2(void* handle, dwpoint t1, dwpoint t2, dwpoint s1, dwpoint s2) {
    // The four points go in argument order, each as point() writes it, separated by spaces.
    record("VLD_CanvasDisplay2 " + point(t1) + " " + point(t2) + " " + point(s1) + " " + point(s2));
    return __real_VLD_CanvasDisplay2(handle, t1, t2, s1, s2);
}

// VL_Exit has C++ linkage.
int __wrap__Z7VL_Exitv() {
    // The wrapper is defined under the mangled name, so --wrap catches the C++ function VL_Exit()
    // that takes no arguments.
    record("VL_Exit");
    return __real__Z7VL_Exitv();
}

} // extern "C"
