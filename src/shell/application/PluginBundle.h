// What a plug-in that comes as a library of its own gives the program: a Qt plug-in whose root object
// implements PluginBundle. The program registers the table it gives with its main window, as it does the
// built-in cut-out plug-in's (AppController::loadPluginsFrom), and keeps the library loaded for as long as
// the process runs. Main thread only.
#pragma once

#include "paintdoc/vld.h"

#include <QtPlugin>

class PluginBundle {
public:
    virtual ~PluginBundle() = default;
    // The plug-in's table; the registry copies it. Valid while the library is loaded.
    virtual DW_PLUGIN_MODULE* getPluginModule() = 0;
    // The plug-in's name, UTF-8, for the log.
    virtual const char* pluginName() const = 0;
};

#define PluginBundle_iid "org.photocutout.PluginBundle/1"
Q_DECLARE_INTERFACE(PluginBundle, PluginBundle_iid)
