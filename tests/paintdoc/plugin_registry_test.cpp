// The plug-in registry: a fake plug-in table whose entries record each call (entry, instance, event) is
// registered, run, stopped, handed its events and unregistered, on contexts with and without a document.
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "support/canvas_test_support.h"

namespace {

using namespace canvas_test;

// One call of an entry: its name, the instance it got, the event record it got (null for none).
using Call = std::tuple<std::string, void*, myeventinfo*>;

// What the fake entries see and answer. Reset by each test.
struct FakePlugin {
    std::vector<Call> calls;
    void* nextInstance = nullptr; // what create returns
    DW_PLUGIN_ID id = 3;          // what a non-null instance reports
    void* hostContext = nullptr;
    void* userData = nullptr;
    myeventinfo lastEvent; // a copy of the last record an entry got (the record itself may be gone)
};
FakePlugin g_fake;

void* Create(void* hostContext, void* userData) {
    g_fake.hostContext = hostContext;
    g_fake.userData = userData;
    g_fake.calls.emplace_back("create", nullptr, nullptr);
    return g_fake.nextInstance;
}
// The entries answer -1 for a null instance, as a plug-in does; the registry ignores it.
int Entry(const char* name, void* instance, myeventinfo* event = nullptr) {
    g_fake.calls.emplace_back(name, instance, event);
    if (event) g_fake.lastEvent = *event;
    return instance ? 0 : -1;
}
int Destroy(void* instance) { return Entry("destroy", instance); }
int Run(void* instance) { return Entry("run", instance); }
int Stop(void* instance) { return Entry("stop", instance); }
int Undo(void* instance, myeventinfo* event) { return Entry("undo", instance, event); }
int Redo(void* instance, myeventinfo* event) { return Entry("redo", instance, event); }
int Play(void* instance, myeventinfo* event) { return Entry("play", instance, event); }
int IsActive(void* instance) { return Entry("isActive", instance); }
const char* Version(void* instance) {
    Entry("version", instance);
    return "1.0";
}
DW_PLUGIN_ID PluginID(void* instance) {
    Entry("id", instance);
    return instance ? g_fake.id : 0;
}
const char* Name(void* instance) {
    Entry("name", instance);
    return "fake";
}

DW_PLUGIN_MODULE FakeTable() {
    return DW_PLUGIN_MODULE{nullptr, Create, Destroy,  Run,     Stop,     Undo,
                            Redo,    Play,   IsActive, Version, PluginID, Name};
}

int g_instanceA = 0, g_instanceB = 0; // their addresses are the fake instances
void* const kA = &g_instanceA;
void* const kB = &g_instanceB;

struct PluginRegistry : CanvasFixture {
    void* handle = VLD_CreateContext();
    void SetUp() override {
        CanvasFixture::SetUp();
        g_fake = FakePlugin{};
        g_fake.nextInstance = kA;
    }
    void TearDown() override {
        VLD_CloseDatabase(handle);
        CanvasFixture::TearDown();
    }
    std::vector<Call> TakeCalls() {
        std::vector<Call> calls;
        calls.swap(g_fake.calls);
        return calls;
    }
    CPaintCanvas& Canvas() { return *CanvasOf(handle); }
};

// Registered on a context without a document: create gets the handle and the host's value, the table is
// kept under the id the instance reports with that instance, and run and stop give it that instance.
TEST_F(PluginRegistry, RegisterRunStopAndUnregisterWithoutADocument) {
    int window = 0;
    DW_PLUGIN_MODULE table = FakeTable();
    ASSERT_EQ(VLD_RegisterPlugin(handle, table, &window), 0);
    EXPECT_EQ(table.hPlugin, nullptr) << "the caller's table is a copy";
    EXPECT_EQ(std::make_tuple(g_fake.hostContext, g_fake.userData),
              std::make_tuple(handle, static_cast<void*>(&window)));
    EXPECT_EQ(TakeCalls(), (std::vector<Call>{{"create", nullptr, nullptr}, {"id", kA, nullptr}}));
    ASSERT_NE(Canvas().GetPlugin(3), nullptr);
    EXPECT_EQ(Canvas().GetPlugin(3)->hPlugin, kA);

    const std::tuple<const char*, std::function<int()>, std::vector<Call>> steps[] = {
        {"run 3", [&] { return VLD_RunPlugin(handle, 3); }, {{"run", kA, nullptr}}},
        {"run 2", [&] { return VLD_RunPlugin(handle, 2); }, {}},
        {"stop 2", [&] { return VLD_StopPlugin(handle, 2); }, {}},
        {"unregister 2", [&] { return VLD_UnregisterPlugin(handle, 2); }, {}},
        {"stop 3", [&] { return VLD_StopPlugin(handle, 3); }, {{"stop", kA, nullptr}}},
        {"unregister 3", [&] { return VLD_UnregisterPlugin(handle, 3); }, {{"destroy", kA, nullptr}}},
        {"unregister 3 again", [&] { return VLD_UnregisterPlugin(handle, 3); }, {}},
        {"run 3 unregistered", [&] { return VLD_RunPlugin(handle, 3); }, {}},
    };
    for (const auto& [name, step, calls] : steps) {
        EXPECT_EQ(step(), 0) << name;
        EXPECT_EQ(TakeCalls(), calls) << name;
    }
    EXPECT_EQ(Canvas().GetPlugin(3), nullptr);
}

// The registry keeps working once a document is open in the context, and the plug-in's handle is the
// canvas it drives.
TEST_F(PluginRegistry, TheHandleGivenToThePluginIsTheCanvasItDrives) {
    ASSERT_EQ(VLD_RegisterPlugin(handle, FakeTable(), nullptr), 0);
    ASSERT_EQ(VLD_OpenDatabase(handle, Path().c_str(), RecordingCallback, view.x, view.y, view.width,
                               view.height, kSize, kSize),
              0);
    EXPECT_EQ(VLD_Layer_GetCount(g_fake.hostContext), 1);
    TakeCalls();
    EXPECT_EQ(VLD_RunPlugin(handle, 3), 0);
    EXPECT_EQ(TakeCalls(), (std::vector<Call>{{"run", kA, nullptr}}));
}

// A second table under the same id replaces the first without destroying its instance.
TEST_F(PluginRegistry, RegisteringAnIdAgainReplacesTheEntry) {
    ASSERT_EQ(VLD_RegisterPlugin(handle, FakeTable(), nullptr), 0);
    g_fake.nextInstance = kB;
    ASSERT_EQ(VLD_RegisterPlugin(handle, FakeTable(), nullptr), 0);
    EXPECT_EQ(TakeCalls(), (std::vector<Call>{{"create", nullptr, nullptr},
                                              {"id", kA, nullptr},
                                              {"create", nullptr, nullptr},
                                              {"id", kB, nullptr}}));
    EXPECT_EQ(VLD_RunPlugin(handle, 3), 0);
    EXPECT_EQ(VLD_UnregisterPlugin(handle, 3), 0);
    EXPECT_EQ(TakeCalls(), (std::vector<Call>{{"run", kB, nullptr}, {"destroy", kB, nullptr}}));
}

// A plug-in whose create gives no instance: the id it reports for none (0) keeps it, and its entries get
// the null instance; their refusals are not looked at.
TEST_F(PluginRegistry, ANullInstanceIsPassedAsItIs) {
    g_fake.nextInstance = nullptr;
    ASSERT_EQ(VLD_RegisterPlugin(handle, FakeTable(), nullptr), 0);
    ASSERT_NE(Canvas().GetPlugin(0), nullptr);
    EXPECT_EQ(Canvas().GetPlugin(0)->hPlugin, nullptr);
    EXPECT_EQ(VLD_RunPlugin(handle, 0), 0);
    EXPECT_EQ(VLD_StopPlugin(handle, 0), 0);
    myeventinfo event;
    event.EventClass = EVENT_PLUGIN;
    EXPECT_EQ(Canvas().UndoPluginEvent(&event), 0);
    EXPECT_EQ(VLD_UnregisterPlugin(handle, 0), 0);
    EXPECT_EQ(TakeCalls(), (std::vector<Call>{{"create", nullptr, nullptr},
                                              {"id", nullptr, nullptr},
                                              {"run", nullptr, nullptr},
                                              {"stop", nullptr, nullptr},
                                              {"undo", nullptr, &event},
                                              {"destroy", nullptr, nullptr}}));
}

// Entries a table leaves empty are not called; without create or id entries nothing is registered.
TEST_F(PluginRegistry, EmptyEntriesAreNotCalled) {
    DW_PLUGIN_MODULE table = FakeTable();
    table.pfnRun = table.pfnStop = nullptr;
    table.pfnDestroy = nullptr;
    table.pfnUndo = nullptr;
    ASSERT_EQ(VLD_RegisterPlugin(handle, table, nullptr), 0);
    myeventinfo event;
    event.Para2 = 3;
    EXPECT_EQ(VLD_RunPlugin(handle, 3) + VLD_StopPlugin(handle, 3), 0);
    EXPECT_EQ(Canvas().UndoPluginEvent(&event), -1);
    EXPECT_EQ(VLD_UnregisterPlugin(handle, 3), 0);
    EXPECT_EQ(Canvas().GetPlugin(3), nullptr);
    DW_PLUGIN_MODULE noCreate = FakeTable();
    noCreate.pfnCreate = nullptr;
    DW_PLUGIN_MODULE noID = FakeTable();
    noID.pfnGetPluginID = nullptr;
    EXPECT_EQ(VLD_RegisterPlugin(handle, noCreate, nullptr) + VLD_RegisterPlugin(handle, noID, nullptr), 0);
    EXPECT_EQ(Canvas().GetPlugin(3), nullptr);
    EXPECT_EQ(TakeCalls(), (std::vector<Call>{{"create", nullptr, nullptr}, {"id", kA, nullptr}}));
}

// A plug-in's event goes to the entry of the plug-in its Para2 names, with the instance and the record
// itself; an id nobody registered, or one that is no number in range, calls nothing.
TEST_F(PluginRegistry, EventsGoToThePluginTheyName) {
    ASSERT_EQ(VLD_RegisterPlugin(handle, FakeTable(), nullptr), 0);
    TakeCalls();
    using Dispatch = int (CPaintCanvas::*)(myeventinfo*);
    const std::tuple<const char*, Dispatch> entries[] = {
        {"undo", &CPaintCanvas::UndoPluginEvent},
        {"redo", &CPaintCanvas::RedoPluginEvent},
        {"play", &CPaintCanvas::PlayPluginEvent},
    };
    const std::tuple<float, bool> ids[] = {
        {3.0f, true},   {3.75f, true}, // the fraction is dropped
        {2.0f, false},  {-3.0f, false},  {std::numeric_limits<float>::quiet_NaN(), false},
        {1e20f, false}, {-1e20f, false}, {std::numeric_limits<float>::infinity(), false},
    };
    for (const auto& [name, dispatch] : entries) {
        for (const auto& [id, called] : ids) {
            myeventinfo event;
            event.EventClass = EVENT_PLUGIN;
            event.Para2 = id;
            EXPECT_EQ((Canvas().*dispatch)(&event), called ? 0 : -1) << name << " " << id;
            const std::vector<Call> expected =
                called ? std::vector<Call>{{name, kA, &event}} : std::vector<Call>{};
            EXPECT_EQ(TakeCalls(), expected) << name << " " << id;
        }
        EXPECT_EQ((Canvas().*dispatch)(nullptr), -1) << name;
    }
    EXPECT_TRUE(TakeCalls().empty());
}

// A plug-in's event in the document's log: undo hands it to the plug-in's undo entry and redo to its redo
// entry, each with the logged record; an event naming another plug-in reaches none.
TEST_F(PluginRegistry, UndoAndRedoOfItsLoggedEventsReachThePlugin) {
    ASSERT_EQ(VLD_RegisterPlugin(handle, FakeTable(), nullptr), 0);
    ASSERT_EQ(VLD_OpenDatabase(handle, Path().c_str(), RecordingCallback, view.x, view.y, view.width,
                               view.height, kSize, kSize),
              0);
    const int layer = VLD_Layer_Add(handle, 1); // the history's first two events cannot be undone
    ASSERT_GT(layer, 0);
    for (const float id : {3.0f, 9.0f}) {
        myeventinfo record;
        record.EventClass = EVENT_PLUGIN;
        record.Para2 = id;
        record.Para3 = 42;
        ASSERT_EQ(VLD_RecordEvent(handle, &record), 0);
    }
    // A recorded plug-in event moves the cursor alone; the next change of the document moves the redo
    // limit past it.
    ASSERT_EQ(VLD_Layer_SetVisible(handle, layer, false), 0);
    TakeCalls();

    auto lastCall = [&](const char* entry) {
        const std::vector<Call> calls = TakeCalls();
        if (calls.size() != 1 || std::get<0>(calls[0]) != entry || std::get<1>(calls[0]) != kA) return false;
        const myeventinfo& event = g_fake.lastEvent;
        return std::get<2>(calls[0]) && event.EventClass == EVENT_PLUGIN && event.Para2 == 3.0f &&
               event.Para3 == 42;
    };
    EXPECT_EQ(VLD_UndoStroke(handle), 0); // the visibility
    EXPECT_EQ(VLD_UndoStroke(handle), 0); // plug-in 9's event: no plug-in of that id
    EXPECT_TRUE(TakeCalls().empty());
    EXPECT_EQ(VLD_UndoStroke(handle), 0);
    EXPECT_TRUE(lastCall("undo"));
    EXPECT_EQ(VLD_RedoStroke(handle), 0);
    EXPECT_TRUE(lastCall("redo"));
}

// Destroying a canvas with a plug-in still registered calls none of its entries.
TEST_F(PluginRegistry, ClosingTheContextCallsNoEntry) {
    ASSERT_EQ(VLD_RegisterPlugin(handle, FakeTable(), nullptr), 0);
    TakeCalls();
    VLD_CloseDatabase(handle);
    handle = nullptr;
    EXPECT_TRUE(TakeCalls().empty());
}

} // namespace
