// The plug-in's table as the host and the engine's registry use it: the same block on every call, the
// entries' answers for a missing instance, and one instance created, run, stopped and destroyed through
// the registry over a host window.
#include "minimal_canvas_host.h"
#include "plugin/DaubworkPluginAPI.h"
#include "plugin/OverLayerWindow.h"
#include "plugin/QuillonController.h"
#include "plugin/QuillonPluginAPI.h"

#include "platform/ui/user_defaults.h"

#include "support/event_loop.h"
#include "support/temp_dir.h"

#include <QTest>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using workspace_test::MinimalCanvasHost;

// The entries of a table as plain words, for comparing two tables.
std::vector<std::uintptr_t> entryWords(const DW_PLUGIN_MODULE& table) {
    // The table is read as twelve pointer-sized words. The first word is dropped, so only the
    // words after it are compared; the test checks hPlugin on its own.
    std::vector<std::uintptr_t> words(12);
    std::memcpy(words.data(), &table, sizeof table);
    return std::vector<std::uintptr_t>(words.begin() + 1, words.end());
}

// getPlugin hands back one static block. Each call writes the entries again and leaves the
// instance slot empty, so a caller that changed the block gets it back whole on the next call.
TEST(PluginTable, IsOneBlockRefilledOnEveryCallWithoutItsInstance) {
    DW_PLUGIN_MODULE* first = getPlugin();
    const std::vector<std::uintptr_t> entries = entryWords(*first);
    first->pfnRun = nullptr; // a caller that scribbled on it: the next call writes the entries again
    DW_PLUGIN_MODULE* second = getPlugin();
    EXPECT_EQ(first, second);
    EXPECT_EQ(entryWords(*second), entries);
    EXPECT_EQ(second->hPlugin, nullptr);
    // Each entry word after the first must be set; a zero here would point to a slot the fill
    // misses.
    for (std::uintptr_t word : entries) EXPECT_NE(word, 0u);
    EXPECT_EQ(second->pfnCreate, &createPluginQuillon);
    EXPECT_EQ(second->pfnDestroy, &destoryPluginQuillon);
    EXPECT_EQ(second->pfnGetPluginName, &getPluginNameQuillon);
}

// The table is copied by value, so the lambdas below call through a snapshot that later getPlugin
// calls cannot change.
TEST(PluginTable, EntriesAnswerForAMissingInstanceWithoutSendingAnything) {
    const DW_PLUGIN_MODULE table = *getPlugin();
    struct Case {
        const char* entry;
        std::function<std::intptr_t()> call;
        std::intptr_t expected;
    };
    const std::vector<Case> cases = {
        {"destroy", [&] { return std::intptr_t(table.pfnDestroy(nullptr)); }, -1},
        {"run", [&] { return std::intptr_t(table.pfnRun(nullptr)); }, -1},
        {"stop", [&] { return std::intptr_t(table.pfnStop(nullptr)); }, -1},
        {"undo", [&] { return std::intptr_t(table.pfnUndo(nullptr, nullptr)); }, -1},
        {"redo", [&] { return std::intptr_t(table.pfnRedo(nullptr, nullptr)); }, -1},
        {"play", [&] { return std::intptr_t(table.pfnPlay(nullptr, nullptr)); }, -1},
        {"isActive", [&] { return std::intptr_t(table.pfnIsActive(nullptr)); }, 1},
        {"getVersion", [&] { return reinterpret_cast<std::intptr_t>(table.pfnGetVersion(nullptr)); }, 0},
        {"getPluginID", [&] { return std::intptr_t(table.pfnGetPluginID(nullptr)); }, 0},
        {"getPluginName", [&] { return reinterpret_cast<std::intptr_t>(table.pfnGetPluginName(nullptr)); },
         0},
    };
    // The entry name is streamed into each failure, so a wrong answer names its slot rather than
    // only an index in the loop.
    for (const Case& c : cases) EXPECT_EQ(c.call(), c.expected) << c.entry;
}

// A table whose create entry also keeps the instance it made, so a test sees what the registry holds.
void* g_created = nullptr;
// This stands in for pfnCreate and keeps the instance the registry asked for in g_created. Tests
// can then call the table's entries, or the controller, on the very object the registry holds.
void* recordingCreate(void* hostContext, void* userData) {
    g_created = createPluginQuillon(hostContext, userData);
    return g_created;
}

class PluginLifecycle : public ::testing::Test {
protected:
    // The help-window default is set before any instance exists, and TearDown clears it with an
    // empty QVariant. The host must be exposed before the context is made. g_created is reset so a
    // pointer from an earlier test can never pass the checks.
    void SetUp() override {
        ui::UserDefaults::standard().setBool(QuillonController::kHideHelpWindowDefault, true);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host, test_support::kDeadlineMilliseconds));
        context = VLD_CreateContext();
        ASSERT_NE(context, nullptr);
        g_created = nullptr;
    }
    // Stop and unregister run even when the test already did both; their return values are ignored
    // here.
    void TearDown() override {
        VLD_StopPlugin(context, kQuillonPluginID);
        VLD_UnregisterPlugin(context, kQuillonPluginID);
        VLD_CloseDatabase(context);
        ui::UserDefaults::standard().setValue(QuillonController::kHideHelpWindowDefault, QVariant());
    }
    // This returns a copy of the shared block with only the create entry replaced. Every other
    // entry stays the plug-in's own.
    DW_PLUGIN_MODULE recordingTable() {
        DW_PLUGIN_MODULE table = *getPlugin();
        table.pfnCreate = recordingCreate;
        return table;
    }

    MinimalCanvasHost host;
    void* context = nullptr;
};

// Registration itself calls create, so g_created is set as soon as VLD_RegisterPlugin returns 0.
TEST_F(PluginLifecycle, RegistryCreatesRunsStopsAndDestroysTheInstance) {
    const DW_PLUGIN_MODULE table = recordingTable();
    ASSERT_EQ(VLD_RegisterPlugin(context, table, host.asUserData()), 0);
    ASSERT_NE(g_created, nullptr);
    EXPECT_EQ(table.pfnGetPluginID(g_created), kQuillonPluginID);
    EXPECT_STREQ(table.pfnGetVersion(g_created), "1.0");
    EXPECT_STREQ(table.pfnGetPluginName(g_created), "Quillon");
    EXPECT_EQ(table.pfnIsActive(g_created), 0);

    auto* controller = static_cast<QuillonController*>(g_created);
    EXPECT_EQ(controller->hostWindow(), &host);
    EXPECT_EQ(controller->overLayerWindow(), nullptr) << "nothing is built before the first run";

    ASSERT_EQ(VLD_RunPlugin(context, kQuillonPluginID), 0);
    EXPECT_EQ(table.pfnIsActive(g_created), 1);
    ASSERT_NE(controller->overLayerWindow(), nullptr);
    EXPECT_TRUE(controller->overLayerWindow()->isVisible());

    ASSERT_EQ(VLD_StopPlugin(context, kQuillonPluginID), 0);
    EXPECT_EQ(table.pfnIsActive(g_created), 0);
    EXPECT_FALSE(controller->overLayerWindow()->isVisible());

    ASSERT_EQ(VLD_UnregisterPlugin(context, kQuillonPluginID), 0);
    // The overlay may go away only after the event loop runs, so its absence is polled instead of
    // checked at once.
    EXPECT_TRUE(test_support::spinUntil([&] { return host.findChildren<OverLayerWindow*>().isEmpty(); }))
        << "destroy leaves no overlay behind";
}

// Three run/stop rounds on one instance. The overlay and the interface are built on the first run
// only; later runs show and hide the same overlay.
TEST_F(PluginLifecycle, RunAndStopAlternateOnOneInstance) {
    ASSERT_EQ(VLD_RegisterPlugin(context, recordingTable(), host.asUserData()), 0);
    for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(runPluginQuillon(g_created), 0);
        EXPECT_EQ(isActivePluginQuillon(g_created), 1) << round;
        ASSERT_EQ(stopPluginQuillon(g_created), 0);
        EXPECT_EQ(isActivePluginQuillon(g_created), 0) << round;
    }
    EXPECT_EQ(host.findChildren<OverLayerWindow*>().size(), 1) << "one overlay, made on the first run";
    EXPECT_EQ(static_cast<QuillonController*>(g_created)->interfaceLoadCount(), 1);
}

// This refresh callback for VLD_OpenDatabase does nothing and returns 0.
int ignoreRefresh(int, int) { return 0; }

TEST_F(PluginLifecycle, UndoAndRedoStepTheDocumentWhateverTheEvent) {
    // The document's GL objects belong to the host view's context.
    host.canvasView()->makeCurrent();
    test_support::TempDir files("plugin-undo");
    ASSERT_EQ(
        VLD_OpenDatabase(context, files.File("doc.dwdb").c_str(), ignoreRefresh, 0, 0, 256, 256, 256, 256),
        0);
    // Changes are logged once the document's first refresh is through.
    int state = -1;
    // This loop polls at most 4000 times with 5 ms waits. It stops at the first state of 6, and
    // the context is made current before each prepare.
    for (int tick = 0; tick < 4000 && state != 6; ++tick) {
        host.canvasView()->makeCurrent();
        state = VLD_CanvasDisplayPrepare(context);
        if (state != 6) QTest::qWait(5);
    }
    ASSERT_EQ(state, 6);
    ASSERT_EQ(VLD_RegisterPlugin(context, recordingTable(), host.asUserData()), 0);
    void* brush = VLD_CreateBrush(context, PEN_BRUSH_FILE);
    ASSERT_NE(brush, nullptr);
    VLD_BeginOneStroke(context);
    for (int x = 20; x < 120; x += 4)
        VLD_StrokeTo(context, brush, 0x0000FF, x, 60, 1.0f, x == 20 ? 5.1f : 0.01f);
    VLD_EndOneStroke(context);
    // A redo with nothing undone returns -1. This makes sure the later -1 after a redo means the
    // step came back, not that redo always fails.
    ASSERT_EQ(VLD_RedoStroke(context), -1) << "nothing undone yet";
    // One step back, whatever the event says: redo then has that step to bring back.
    myeventinfo unrelated{};
    EXPECT_EQ(undoPluginQuillon(g_created, &unrelated), 0);
    EXPECT_EQ(redoPluginQuillon(g_created, nullptr), 0);
    EXPECT_EQ(VLD_RedoStroke(context), -1) << "the step undone was redone";
    EXPECT_EQ(undoPluginQuillon(g_created, nullptr), 0);
    EXPECT_EQ(playPluginQuillon(g_created, nullptr), 0);
    // After one undo, a second undo has nothing left to take back. So -1 here shows the document
    // held one stroke and play changed nothing; the redo that follows then succeeds.
    EXPECT_EQ(VLD_UndoStroke(context), -1) << "the one stroke was undone, and play did nothing";
    EXPECT_EQ(VLD_RedoStroke(context), 0);
    // Unregistering comes before closing, and the context is made current again because the
    // document's GL objects belong to it. A fresh context is then made so TearDown's calls act on
    // an open one.
    VLD_UnregisterPlugin(context, kQuillonPluginID);
    host.canvasView()->makeCurrent();
    VLD_CloseDatabase(context);
    context = VLD_CreateContext();
}

} // namespace
