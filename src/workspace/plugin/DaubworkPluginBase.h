// What every plug-in controller receives from its host: the paint document engine's handle, the host's
// main window, and whether the plug-in runs. Run, stop and the three event messages are the table's
// entries; a controller extends them. Thread: main.
#pragma once

class QWidget;

class DaubworkPluginBase {
public:
    DaubworkPluginBase() = default;
    virtual ~DaubworkPluginBase() = default;
    DaubworkPluginBase(const DaubworkPluginBase&) = delete;
    DaubworkPluginBase& operator=(const DaubworkPluginBase&) = delete;

    // The engine handle (VLD_CONTEXT) given to create.
    void setDWContext(void* context) { m_DWContext = context; }
    // The host's main window (a QWidget*), given to create as its user data.
    void setParentView(void* window) { m_parentWindow = window; }

    bool isActive() const { return m_bActive; }

    virtual void run() { m_bActive = true; }
    virtual void stop() { m_bActive = false; }
    // `event`: the engine's event record of the plug-in event class; the base does nothing with it.
    virtual void undo(void* /*event*/) {}
    virtual void redo(void* /*event*/) {}
    virtual void play(void* /*event*/) {}

protected:
    void* m_DWContext = nullptr;
    bool m_bActive = false;
    QWidget* m_pluginView = nullptr; // for plug-ins that keep one view; the cut-out plug-in has none here
    void* m_parentWindow = nullptr;
};
