// A plug-in library for the loading tests: its root object gives a table under the id 7 whose entries
// note, on the root object, what the registry asked of them.
#include "shell/application/PluginBundle.h"

#include <QObject>

class FixtureBundle : public QObject, public PluginBundle {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID PluginBundle_iid)
    Q_INTERFACES(PluginBundle)

public:
    FixtureBundle() { s_self = this; }
    ~FixtureBundle() override { s_self = nullptr; }

    DW_PLUGIN_MODULE* getPluginModule() override {
        static DW_PLUGIN_MODULE table{};
        table.pfnCreate = [](void* host, void* window) -> void* {
            s_self->setProperty("createdWithHost", host != nullptr);
            s_self->setProperty("createdWithWindow", window != nullptr);
            return s_self;
        };
        table.pfnGetPluginID = [](void*) -> DW_PLUGIN_ID { return 7; };
        table.pfnRun = [](void* instance) {
            static_cast<FixtureBundle*>(instance)->setProperty("ran", true);
            return 0;
        };
        return &table;
    }
    const char* pluginName() const override { return "Fixture"; }

private:
    static inline FixtureBundle* s_self = nullptr;
};

#include "bundle_plugin.moc"
