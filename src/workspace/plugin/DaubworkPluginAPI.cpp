// The table lives in static storage: made before main runs, never freed, so every caller of getPlugin
// gets the same block for the life of the process.
#include "plugin/DaubworkPluginAPI.h"

#include "plugin/QuillonPluginAPI.h"

namespace {
DW_PLUGIN_MODULE pluginQuillon{};
} // namespace

extern "C" DW_PLUGIN_MODULE* getPlugin() {
    pluginQuillon.pfnCreate = createPluginQuillon;
    pluginQuillon.pfnDestroy = destoryPluginQuillon;
    pluginQuillon.pfnRun = runPluginQuillon;
    pluginQuillon.pfnStop = stopPluginQuillon;
    pluginQuillon.pfnUndo = undoPluginQuillon;
    pluginQuillon.pfnRedo = redoPluginQuillon;
    pluginQuillon.pfnPlay = playPluginQuillon;
    pluginQuillon.pfnIsActive = isActivePluginQuillon;
    pluginQuillon.pfnGetVersion = getVersionQuillon;
    pluginQuillon.pfnGetPluginID = getPluginIDQuillon;
    pluginQuillon.pfnGetPluginName = getPluginNameQuillon;
    return &pluginQuillon;
}
