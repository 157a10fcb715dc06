// The VLD_ functions of the plug-in registry. They work on a context with or without a document: the host
// registers and runs its plug-in before it opens one. The handle itself is the plug-in's host context.
#include "canvas/VLDContext.h"

extern "C" {

int VLD_RegisterPlugin(void* handle, DW_PLUGIN_MODULE table, void* userData) {
    CPaintCanvas* canvas = CanvasOf(handle);
    return canvas ? canvas->RegisterPlugin(table, handle, userData) : -1;
}

int VLD_RunPlugin(void* handle, DW_PLUGIN_ID id) {
    CPaintCanvas* canvas = CanvasOf(handle);
    return canvas ? canvas->RunPlugin(id) : -1;
}

int VLD_StopPlugin(void* handle, DW_PLUGIN_ID id) {
    CPaintCanvas* canvas = CanvasOf(handle);
    return canvas ? canvas->StopPlugin(id) : -1;
}

int VLD_UnregisterPlugin(void* handle, DW_PLUGIN_ID id) {
    CPaintCanvas* canvas = CanvasOf(handle);
    return canvas ? canvas->UnregisterPlugin(id) : -1;
}

} // extern "C"
