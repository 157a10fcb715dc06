// The canvas's plug-in registry: plug-in tables kept by the id their instance reports, run, stopped and
// unregistered by id, and the plug-in's own events handed back to it for undo, redo and replay. The
// registry needs no document, keeps no state of its own about a plug-in beyond its table, and calls no
// entry when the canvas is destroyed (the host stops and unregisters first). Main thread only, no lock.
#include <cmath>
#include <limits>

#include "canvas/CPaintCanvas.h"

int CPaintCanvas::RegisterPlugin(DW_PLUGIN_MODULE table, void* hostContext, void* userData) {
    // Without these two entries there is neither an instance nor an id to keep it under.
    if (!table.pfnCreate || !table.pfnGetPluginID) return 0;
    table.hPlugin = table.pfnCreate(hostContext, userData);
    const DW_PLUGIN_ID id = table.pfnGetPluginID(table.hPlugin);
    m_mapPlugin[id] = table;
    return 0;
}

const DW_PLUGIN_MODULE* CPaintCanvas::GetPlugin(DW_PLUGIN_ID id) const {
    auto found = m_mapPlugin.find(id);
    return found == m_mapPlugin.end() ? nullptr : &found->second;
}

int CPaintCanvas::RunPlugin(DW_PLUGIN_ID id) {
    const DW_PLUGIN_MODULE* plugin = GetPlugin(id);
    if (plugin && plugin->pfnRun) plugin->pfnRun(plugin->hPlugin);
    return 0;
}

int CPaintCanvas::StopPlugin(DW_PLUGIN_ID id) {
    const DW_PLUGIN_MODULE* plugin = GetPlugin(id);
    if (plugin && plugin->pfnStop) plugin->pfnStop(plugin->hPlugin);
    return 0;
}

int CPaintCanvas::UnregisterPlugin(DW_PLUGIN_ID id) {
    auto found = m_mapPlugin.find(id);
    if (found == m_mapPlugin.end()) return 0;
    const DW_PLUGIN_MODULE plugin = found->second;
    // Forgotten first: a destroy entry that calls back into the registry finds it gone.
    m_mapPlugin.erase(found);
    if (plugin.pfnDestroy) plugin.pfnDestroy(plugin.hPlugin);
    return 0;
}

DW_PLUGIN_MODULE* CPaintCanvas::PluginOfEvent(const myeventinfo* event) {
    if (!event) return nullptr;
    // The id travels as a float in a stored event; one that is not a number in range names nothing.
    const float id = std::trunc(event->Para2);
    if (!(id >= static_cast<float>(std::numeric_limits<DW_PLUGIN_ID>::min()) &&
          id < -static_cast<float>(std::numeric_limits<DW_PLUGIN_ID>::min())))
        return nullptr;
    auto found = m_mapPlugin.find(static_cast<DW_PLUGIN_ID>(id));
    return found == m_mapPlugin.end() ? nullptr : &found->second;
}

namespace {

using EventEntry = int (*)(void*, myeventinfo*);

int CallEventEntry(const DW_PLUGIN_MODULE* plugin, EventEntry DW_PLUGIN_MODULE::*entry, myeventinfo* event) {
    if (!plugin || !(plugin->*entry)) return -1;
    (plugin->*entry)(plugin->hPlugin, event);
    return 0;
}

} // namespace

int CPaintCanvas::UndoPluginEvent(myeventinfo* event) {
    return CallEventEntry(PluginOfEvent(event), &DW_PLUGIN_MODULE::pfnUndo, event);
}

int CPaintCanvas::RedoPluginEvent(myeventinfo* event) {
    return CallEventEntry(PluginOfEvent(event), &DW_PLUGIN_MODULE::pfnRedo, event);
}

int CPaintCanvas::PlayPluginEvent(myeventinfo* event) {
    return CallEventEntry(PluginOfEvent(event), &DW_PLUGIN_MODULE::pfnPlay, event);
}
