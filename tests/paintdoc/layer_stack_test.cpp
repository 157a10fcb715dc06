// The layer stack through the VLD_ interface: order values of inserted and moved layers, the events of
// every whole-layer change read back from the document, lookups of ids that name no layer, how ids are
// given, which layer is active after a delete and after bringing it back, copy and convert codes, opacity
// previews and commits, images added as layers, strokes on a named layer during a refresh, and a layer read
// from another thread while the stack changes.
#include <atomic>
#include <functional>
#include <thread>
#include <tuple>

#include "support/canvas_test_support.h"

namespace {

using namespace canvas_test;
using gpu_test::Rgba;

struct LayerStack : CanvasFixture {
    void* handle = nullptr;
    std::string document = "doc.dwdb";
    int documents = 0;

    void TearDown() override {
        VLD_CloseDatabase(handle);
        CanvasFixture::TearDown();
    }
    CPaintCanvas& OpenHandle() {
        VLD_CloseDatabase(handle);
        handle = VLD_OpenDatabaseAndTable2(Path(document).c_str(), RecordingCallback, view.x, view.y,
                                           view.width, view.height, kSize, kSize);
        EXPECT_NE(handle, nullptr);
        return *CanvasOf(handle);
    }
    // A new document for the next OpenHandle, for each case of a table.
    void Fresh() { document = "doc" + std::to_string(++documents) + ".dwdb"; }
    CPaintCanvas& Canvas() { return *CanvasOf(handle); }
    // The ids of the stack, bottom first.
    std::vector<int> Ids() {
        std::vector<int> ids;
        for (int i = 0; i < static_cast<int>(Canvas().GetLayers().size()); ++i)
            ids.push_back(VLD_Layer_GetIDWithOrder(handle, i));
        return ids;
    }
    // The ids of the active layers in the stack and in the stored rows.
    std::vector<int> ActiveIds() {
        std::vector<int> ids;
        for (CVirtualLayer* layer : Canvas().GetLayers())
            if (layer->bActived()) ids.push_back(layer->GetLayerID());
        return ids;
    }
    std::vector<int> ActiveRows() {
        std::vector<dw_layer_info> rows;
        Canvas().GetDatabase()->GetLayerInfo(-1, rows);
        std::vector<int> ids;
        for (const dw_layer_info& row : rows)
            if (row.bActive) ids.push_back(row.layerID);
        return ids;
    }
    double Order(int id) { return Canvas().GetLayerFromLayerID(id)->GetOrderPara(); }
    // The classes logged since `from` events.
    std::vector<int> ClassesSince(size_t from) {
        std::vector<int> classes;
        std::vector<myeventinfo> events = EventsOf(*Canvas().GetDatabase());
        for (size_t i = from; i < events.size(); ++i) classes.push_back(events[i].EventClass);
        return classes;
    }
    size_t EventCount() { return EventsOf(*Canvas().GetDatabase()).size(); }
    // The layer's pixels of `rect`, bottom row first.
    Bytes Pixels(int id, VL_RECT rect) {
        Bytes out(static_cast<size_t>(rect.width) * rect.height * 4, 0);
        EXPECT_EQ(VLD_PaintLayer_CopyToContinuousMemory(handle, id, rect, out.data()), 0);
        return out;
    }
    // A picture whose every pixel differs: r = x, g = row from the bottom, b = 7, a = 255.
    static Bytes Pattern(int width, int height) {
        Bytes bytes(static_cast<size_t>(width) * height * 4);
        for (int r = 0; r < height; ++r)
            for (int c = 0; c < width; ++c) {
                unsigned char* p = &bytes[(static_cast<size_t>(r) * width + c) * 4];
                p[0] = static_cast<unsigned char>(c);
                p[1] = static_cast<unsigned char>(r);
                p[2] = 7;
                p[3] = 255;
            }
        return bytes;
    }
};

// ---- order values ----

TEST_F(LayerStack, InsertedLayersTakeTheValueBetweenTheirNeighbours) {
    OpenHandle();
    struct Insert {
        int position;
        double value;
        std::vector<int> stack; // ids bottom first afterwards
    };
    const Insert inserts[] = {
        {0, 0.9, {2, 1}},            // below the bottom: its value x 9 / 10
        {2, 2.0, {2, 1, 3}},         // at the count: the top's value + 1
        {2, 1.5, {2, 1, 4, 3}},      // between 1.0 and 2.0
        {-5, 0.81, {5, 2, 1, 4, 3}}, // any position below 1 is the bottom
        {99, 3.0, {5, 2, 1, 4, 3, 6}},
    };
    for (const Insert& insert : inserts) {
        const int id = VLD_Layer_Add(handle, insert.position);
        EXPECT_DOUBLE_EQ(Order(id), insert.value) << insert.position;
        EXPECT_EQ(Ids(), insert.stack) << insert.position;
    }
    // The values are stored: the stack comes back in the same order.
    OpenHandle();
    EXPECT_EQ(Ids(), (std::vector<int>{5, 2, 1, 4, 3, 6}));
    EXPECT_DOUBLE_EQ(Order(5), 0.81);
}

TEST_F(LayerStack, ReorderTakesTheValueOfItsNewPlaceWithTheLayerTakenOut) {
    struct Move {
        int id, position;
        int result;
        std::vector<int> stack;
        double value; // of the moved layer
        std::vector<int> classes;
    };
    const Move moves[] = {
        {3, 0, 0, {3, 1, 2}, 0.9, {EVENT_LAYER_ORDER}},
        {1, 2, 0, {2, 3, 1}, 4.0, {EVENT_LAYER_ORDER}}, // the top: the remaining top + 1
        {1, 1, 0, {2, 1, 3}, 2.5, {EVENT_LAYER_ORDER}},
        {3, 1, 0, {1, 3, 2}, 1.5, {EVENT_LAYER_ORDER}},
        {2, 1, 0, {1, 2, 3}, 2.0, {}}, // its own place: nothing logged
        {2, 3, -1, {1, 2, 3}, 2.0, {}},
        {2, -1, -1, {1, 2, 3}, 2.0, {}},
        {9, 0, -1, {1, 2, 3}, 0, {}},
    };
    for (const Move& move : moves) {
        Fresh();
        OpenHandle();
        ASSERT_EQ(VLD_Layer_Add(handle, 1), 2);
        ASSERT_EQ(VLD_Layer_Add(handle, 2), 3);
        const size_t before = EventCount();
        EXPECT_EQ(VLD_Layer_ChangeOrder(handle, move.id, move.position), move.result) << move.id;
        EXPECT_EQ(Ids(), move.stack) << move.id << " to " << move.position;
        if (move.id != 9) {
            EXPECT_DOUBLE_EQ(Order(move.id), move.value) << move.id;
        }
        EXPECT_EQ(ClassesSince(before), move.classes) << move.id << " to " << move.position;
        if (!move.classes.empty()) {
            const myeventinfo event = EventsOf(*Canvas().GetDatabase()).back();
            EXPECT_EQ(std::make_tuple(event.Para1, event.Para2, event.Para3),
                      std::make_tuple(float(move.id), float(move.position), float(move.id - 1)));
        }
    }
    // A stack of one layer cannot be reordered.
    Fresh();
    OpenHandle();
    EXPECT_EQ(VLD_Layer_ChangeOrder(handle, 1, 0), -1);
}

// ---- events ----

// Each operation on a stack of layers 1 (with cells) and 2 (active, on top): the classes it logs, in
// order, read back from the document.
TEST_F(LayerStack, EachOperationLogsItsEvents) {
    Bytes pixels = Solid(64, 64, {9, 9, 9, 255});
    struct Operation {
        const char* name;
        std::function<int(void*)> run;
        int result;
        std::vector<int> classes;
    };
    const Operation operations[] = {
        {"add", [](void* h) { return VLD_Layer_Add(h, 0); }, 3, {EVENT_LAYER_ADD}},
        {"add an image",
         [&](void* h) { return VLD_Layer_Add_ImageData(h, IMAGE_LAYER, 2, pixels.data(), 64, 64, 5, 6); },
         0,
         {EVENT_LAYER_ADD, EVENT_LAYER_OFFSET, EVENT_LAYER_LIMIT, EVENT_STROKE_BEGIN, EVENT_IMAGE_IMPORT,
          EVENT_STROKE_END}},
        {"import",
         [&](void* h) { return VLD_LayerPaint_ImportImageData(h, 1, pixels.data(), 64, 64, 0, 64); },
         0,
         {EVENT_STROKE_BEGIN, EVENT_IMAGE_IMPORT, EVENT_STROKE_END}},
        {"delete", [](void* h) { return VLD_Layer_Delete(h, 1, false); }, 0, {EVENT_LAYER_DELETE}},
        {"activate", [](void* h) { return VLD_Layer_SetActive(h, 1); }, 0, {EVENT_LAYER_ACTIVE}},
        {"activate the active one", [](void* h) { return VLD_Layer_SetActive(h, 2); }, -1, {}},
        {"reorder", [](void* h) { return VLD_Layer_ChangeOrder(h, 2, 0); }, 0, {EVENT_LAYER_ORDER}},
        {"reorder in place", [](void* h) { return VLD_Layer_ChangeOrder(h, 2, 1); }, 0, {}},
        {"hide", [](void* h) { return VLD_Layer_SetVisible(h, 1, false); }, 0, {EVENT_LAYER_VISIBLE}},
        {"show a shown layer", [](void* h) { return VLD_Layer_SetVisible(h, 1, true); }, 0, {}},
        {"opacity preview", [](void* h) { return VLD_Layer_SetAlpha(h, 1, 120, false); }, 0, {}},
        {"opacity", [](void* h) { return VLD_Layer_SetAlpha(h, 1, 120, true); }, 0, {EVENT_LAYER_ALPHA}},
        {"offset", [](void* h) { return VLD_Layer_SetOffset(h, 1, 3, 4); }, 0, {EVENT_LAYER_OFFSET}},
        {"offset preview", [](void* h) { return VLD_Layer_PreviewMovingOffset(h, 1, 3, 4); }, 0, {}},
        {"clear",
         [](void* h) { return VLD_Layer_Clear(h, 1); },
         0,
         {EVENT_STROKE_BEGIN, EVENT_LAYER_CLEAR, EVENT_STROKE_END}},
        {"copy", [](void* h) { return VLD_Layer_Copy(h, 1); }, 0, {EVENT_LAYER_COPY}},
        {"named-layer stroke",
         [](void* h) { return VLD_LayerBeginOneStroke(h, 1) + (VLD_LayerEndOneStroke(h, 1) > 0 ? 0 : 1); },
         0,
         {EVENT_STROKE_BEGIN, EVENT_STROKE_END}},
        {"no-op functions",
         [](void* h) {
             return VLD_Layer_Combine(h, 1, 2, 0) + VLD_Layer_EnableLayer(h, 1, 0) +
                    VLD_Layer_AddPaintingFromText(h, 1, 0) +
                    VLD_Layer_PasteImage(h, nullptr, false, 0, 0, 1, 1, 1.0f);
         },
         0,
         {}},
    };
    for (const Operation& operation : operations) {
        Fresh();
        CPaintCanvas& canvas = OpenHandle();
        ASSERT_EQ(VLD_Layer_Add(handle, 1), 2);
        Import(canvas, 1, Solid(64, 64, {1, 2, 3, 255}), 64, 64, 0, 0);
        ASSERT_TRUE(PumpUntilRefreshed(canvas));
        const size_t before = EventCount();
        EXPECT_EQ(operation.run(handle), operation.result) << operation.name;
        EXPECT_EQ(ClassesSince(before), operation.classes) << operation.name;
        // The stroke events of an import or a clear name the layer changed, not the active one.
        for (const myeventinfo& event : EventsOf(*canvas.GetDatabase()))
            if (event.EventIndex > static_cast<int>(before) &&
                (event.EventClass == EVENT_STROKE_BEGIN || event.EventClass == EVENT_STROKE_END)) {
                EXPECT_EQ(event.Para1, operation.name == std::string("add an image") ? 3 : 1)
                    << operation.name;
            }
        EXPECT_EQ(ActiveIds().size(), 1u) << operation.name;
    }
}

// The fields of the events whose values the undo reads.
TEST_F(LayerStack, EventsCarryWhatUndoNeeds) {
    OpenHandle();
    ASSERT_EQ(VLD_Layer_Add(handle, 1), 2);
    ASSERT_EQ(VLD_Layer_SetOffset(handle, 2, 10, 20), 0);
    ASSERT_EQ(VLD_Layer_SetOffset(handle, 2, -3, 4), 0);
    ASSERT_EQ(VLD_Layer_SetVisible(handle, 1, false), 0);
    ASSERT_EQ(VLD_Layer_SetActive(handle, 1), 0);
    ASSERT_EQ(VLD_Layer_Delete(handle, 1, true), 0);
    using Fields = std::tuple<int, float, float, float, float, float>;
    std::vector<Fields> fields;
    for (const myeventinfo& e : EventsOf(*Canvas().GetDatabase()))
        fields.emplace_back(e.EventClass, e.Para1, e.Para2, e.Para3, e.Para4, e.Para5);
    const std::vector<Fields> expected = {
        {EVENT_LAYER_ADD, 1, 0, PAINT_LAYER, 0, 0},    // the first layer of the document
        {EVENT_LAYER_ADD, 2, 1, PAINT_LAYER, 0, 0},    // id, position, type
        {EVENT_LAYER_OFFSET, 2, 10, 20, 0, 0},         // id, new, old
        {EVENT_LAYER_OFFSET, 2, -3, 4, 10, 20},        //
        {EVENT_LAYER_VISIBLE, 1, 0, 0, 0, 0},          // id, visible
        {EVENT_LAYER_ACTIVE, 1, 2, 0, 0, 0},           // id, the active one before
        {EVENT_LAYER_DELETE, 1, 0, 0, 1, PAINT_LAYER}, // id, position, visible, active, type
    };
    EXPECT_EQ(fields, expected);
}

// ---- lookups and ids ----

TEST_F(LayerStack, LookupsOfAnIdThatNamesNoLayer) {
    OpenHandle();
    int x = 5, y = 5, w = 0, h = 0;
    unsigned char thumb[4] = {};
    const std::pair<const char*, int> answers[] = {
        {"order", VLD_Layer_GetOrder(handle, 42)},
        {"visible", VLD_Layer_IsVisible(handle, 42)},
        {"type", VLD_Layer_GetType(handle, 42)},
        {"alpha", VLD_Layer_GetAlpha(handle, 42)},
        {"offset", VLD_Layer_GetOffset(handle, 42, &x, &y)},
        {"thumb size", VLD_Layer_GetThumbSize(handle, 42, &w, &h)},
        {"thumb data", VLD_Layer_GetThumbData(handle, 42, thumb)},
        {"id at -1", VLD_Layer_GetIDWithOrder(handle, -1)},
        {"id at the count", VLD_Layer_GetIDWithOrder(handle, 1)},
        {"set active", VLD_Layer_SetActive(handle, 42)},
        {"set visible", VLD_Layer_SetVisible(handle, 42, false)},
        {"set alpha", VLD_Layer_SetAlpha(handle, 42, 3, true)},
        {"set offset", VLD_Layer_SetOffset(handle, 42, 1, 1)},
        {"delete", VLD_Layer_Delete(handle, 42, false)},
        {"clear", VLD_Layer_Clear(handle, 42)},
        {"copy", VLD_Layer_Copy(handle, 42)},
        {"convert", VLD_Layer_Convert(handle, 42, 0)},
        {"stroke end", VLD_LayerEndOneStroke(handle, 42)},
    };
    const std::map<std::string, int> expected = {
        {"order", 0},       {"visible", 1},      {"type", -1},
        {"alpha", -1},      {"offset", -1},      {"thumb size", -1},
        {"thumb data", -1}, {"id at -1", -1},    {"id at the count", -1},
        {"set active", -1}, {"set visible", -1}, {"set alpha", -1},
        {"set offset", -1}, {"delete", -1},      {"clear", -1},
        {"copy", -1},       {"convert", -1},     {"stroke end", -1}};
    for (const auto& [name, value] : answers) EXPECT_EQ(value, expected.at(name)) << name;
    EXPECT_EQ(std::make_tuple(x, y), std::make_tuple(5, 5));
    EXPECT_EQ(EventCount(), 1u) << "nothing logged";
    // The layer that is there answers.
    EXPECT_EQ(VLD_Layer_GetThumbSize(handle, 1, &w, &h), 0);
    EXPECT_EQ(std::make_tuple(w, h), std::make_tuple(LAYER_THUMB_SIZE, LAYER_THUMB_SIZE));
    EXPECT_EQ(std::make_tuple(VLD_Layer_GetCount(handle), VLD_Layer_GetActive(handle),
                              VLD_Layer_GetType(handle, 1), VLD_Layer_GetAlpha(handle, 1)),
              std::make_tuple(1, 1, PAINT_LAYER, 255));
}

// A new id is the highest stored one plus one: the selection layer's 99999 does not count, a deleted
// layer's id is never given again (undo brings that layer back under it), and a reopened document goes
// on from its rows.
TEST_F(LayerStack, NewIdsSkipTheSelectionLayerAndDeletedOnes) {
    CPaintCanvas& canvas = OpenHandle();
    ASSERT_EQ(canvas.Layer_CreateSelectionMask(-1), SELECTION_LAYER_ID);
    EXPECT_EQ(VLD_Layer_Add(handle, 1), 2);
    EXPECT_EQ(VLD_Layer_Delete(handle, 2, false), 0);
    EXPECT_EQ(VLD_Layer_Add(handle, 1), 3);
    OpenHandle();
    EXPECT_EQ(VLD_Layer_Add(handle, 1), 4);
    EXPECT_EQ(VLD_Layer_Add2(handle, 1, SELECTION_LAYER), -1) << "the selection layer is not added so";
    EXPECT_EQ(VLD_Layer_Add2(handle, 1, 7), -1);
    // Bringing back a layer the document does not hold is refused too.
    EXPECT_EQ(Canvas().Layer_Add(0, PAINT_LAYER, 77, -1, 1), -1);
    // The stored selection row comes back as the selection layer, above every other.
    EXPECT_EQ(Ids(), (std::vector<int>{1, 4, 3, SELECTION_LAYER_ID}));
    EXPECT_EQ(VLD_Layer_GetCount(handle), 3) << "the selection layer is not counted";
    EXPECT_EQ(ActiveIds(), std::vector<int>{4}) << "a refused add leaves the active layer active";
}

// ---- delete and bring back ----

TEST_F(LayerStack, DeleteKeepsExactlyOneActiveLayer) {
    struct Case {
        int active, deleted;
        std::vector<int> stack;
        int activeAfter;
    };
    const Case cases[] = {
        {3, 3, {1, 2}, 2},                    // the top one: the one below
        {2, 2, {1, 3}, 3},                    // a lower one: the one that moved into its place
        {1, 1, {2, 3}, 2}, {3, 1, {2, 3}, 3}, // not the active one: the active one stays, alone
        {1, 3, {1, 2}, 1}, {1, 2, {1, 3}, 1},
    };
    for (const Case& c : cases) {
        Fresh();
        OpenHandle();
        ASSERT_EQ(VLD_Layer_Add(handle, 1), 2);
        ASSERT_EQ(VLD_Layer_Add(handle, 2), 3);
        if (c.active != 3) {
            ASSERT_EQ(VLD_Layer_SetActive(handle, c.active), 0);
        }
        ASSERT_EQ(VLD_Layer_Delete(handle, c.deleted, false), 0);
        EXPECT_EQ(Ids(), c.stack);
        EXPECT_EQ(ActiveIds(), std::vector<int>{c.activeAfter}) << c.active << " " << c.deleted;
        EXPECT_EQ(ActiveRows(), std::vector<int>{c.activeAfter}) << c.active << " " << c.deleted;
        // Undone: the layer comes back as it was stored, and still one layer is active.
        const myeventinfo event = EventsOf(*Canvas().GetDatabase()).back();
        ASSERT_EQ(event.EventClass, EVENT_LAYER_DELETE);
        CPaintCanvasTestAccess::EnterUndoState(Canvas(), Canvas().GetEventIndex() - 1);
        ASSERT_EQ(Canvas().Layer_Add(static_cast<int>(event.Para2), static_cast<int>(event.Para5),
                                     static_cast<int>(event.Para1), -1, 1),
                  c.deleted);
        EXPECT_EQ(Ids(), (std::vector<int>{1, 2, 3}));
        const int activeNow = c.active == c.deleted ? c.deleted : c.activeAfter;
        EXPECT_EQ(ActiveIds(), std::vector<int>{activeNow}) << c.active << " " << c.deleted;
        EXPECT_EQ(ActiveRows(), std::vector<int>{activeNow}) << c.active << " " << c.deleted;
    }
}

// The selection layer never becomes the active layer by a delete, and deleting it leaves the paint layer
// active underneath.
TEST_F(LayerStack, DeleteNeverActivatesTheSelectionLayer) {
    OpenHandle();
    ASSERT_EQ(VLD_Layer_Add(handle, 1), 2);
    ASSERT_EQ(VLD_EnableSeletionLayerOperation(handle, true), 0);
    ASSERT_EQ(Ids(), (std::vector<int>{1, 2, SELECTION_LAYER_ID}));
    ASSERT_EQ(VLD_Layer_Delete(handle, 2, false), 0); // the selection layer moved into its place
    EXPECT_EQ(VLD_Layer_GetActive(handle), 1);
    EXPECT_EQ(ActiveIds(), (std::vector<int>{1, SELECTION_LAYER_ID}));
    ASSERT_EQ(VLD_Layer_Delete(handle, SELECTION_LAYER_ID, false), 0);
    EXPECT_EQ(ActiveIds(), std::vector<int>{1});
    EXPECT_EQ(Canvas().GetRealActiveLayer(), Canvas().GetLayerFromLayerID(1));
}

TEST_F(LayerStack, DeletingTheLastLayerLeavesNoneActive) {
    OpenHandle();
    ASSERT_EQ(VLD_Layer_Delete(handle, 1, false), 0);
    EXPECT_EQ(std::make_tuple(VLD_Layer_GetCount(handle), VLD_Layer_GetActive(handle)),
              std::make_tuple(0, -1));
    EXPECT_EQ(VLD_Layer_Add(handle, 0), 2);
    EXPECT_EQ(ActiveIds(), std::vector<int>{2});
}

// ---- copy and convert ----

TEST_F(LayerStack, CopyAndConvertCodes) {
    CPaintCanvas& canvas = OpenHandle();
    ASSERT_EQ(VLD_Layer_Add(handle, 1), 2); // no cells
    Bytes pattern = Pattern(100, 70);
    ASSERT_EQ(VLD_Layer_Add_ImageData(handle, IMAGE_LAYER, 2, pattern.data(), 100, 70, 0, 0), 0); // id 3
    ASSERT_EQ(VLD_LayerPaint_ImportImageData(handle, 1, pattern.data(), 100, 70, 10, 20), 0);
    const std::tuple<const char*, std::function<int()>, int> cases[] = {
        {"copy of a layer without cells", [&] { return VLD_Layer_Copy(handle, 2); }, -1},
        {"convert a paint layer", [&] { return VLD_Layer_Convert(handle, 1, TEXT_LAYER); }, -2},
        {"convert an image layer to paint", [&] { return VLD_Layer_Convert(handle, 3, PAINT_LAYER); }, 0},
        {"convert to no type", [&] { return VLD_Layer_Convert(handle, 3, 9); }, 0},
    };
    for (const auto& [name, run, result] : cases) {
        const size_t before = EventCount();
        EXPECT_EQ(run(), result) << name;
        EXPECT_EQ(EventCount(), before) << name;
        EXPECT_EQ(Ids(), (std::vector<int>{1, 2, 3})) << name;
    }
    // Copy of layer 1: above it, active, its picture, one event, the next stroke number.
    const int stroke = canvas.GetStroke();
    ASSERT_EQ(VLD_Layer_Copy(handle, 1), 0);
    EXPECT_EQ(Ids(), (std::vector<int>{1, 4, 2, 3}));
    EXPECT_DOUBLE_EQ(Order(4), 1.5);
    EXPECT_EQ(VLD_Layer_GetActive(handle), 4);
    EXPECT_EQ(ActiveIds(), std::vector<int>{4});
    EXPECT_EQ(canvas.GetStroke(), stroke + 1);
    EXPECT_EQ(Pixels(4, VL_RECT{0, 0, 128, 128}), Pixels(1, VL_RECT{0, 0, 128, 128}));
    // Converting a layer to its own type copies it; the copy of an image layer is a paint layer.
    ASSERT_EQ(VLD_Layer_Convert(handle, 3, IMAGE_LAYER), 0);
    EXPECT_EQ(Ids(), (std::vector<int>{1, 4, 2, 3, 5}));
    EXPECT_EQ(VLD_Layer_GetType(handle, 5), PAINT_LAYER);
    EXPECT_EQ(Pixels(5, VL_RECT{0, 0, 100, 70}), pattern);
    const std::vector<myeventinfo> events = EventsOf(*canvas.GetDatabase());
    EXPECT_EQ(std::make_tuple(events.back().EventClass, events.back().Para1, events.back().Para2),
              std::make_tuple(int(EVENT_LAYER_COPY), 3.0f, 5.0f));
    // After a reopen the copies show the same pixels.
    OpenHandle();
    EXPECT_EQ(Pixels(5, VL_RECT{0, 0, 100, 70}), pattern);
    EXPECT_EQ(Pixels(4, VL_RECT{0, 0, 128, 128}), Pixels(1, VL_RECT{0, 0, 128, 128}));
}

// ---- opacity ----

// Previews log nothing; the commit logs one event whose old value is the opacity saved before the
// previews; committing back to the saved opacity is refused but takes the preview off the screen and out
// of the next row write.
TEST_F(LayerStack, OpacityPreviewsAndCommits) {
    OpenHandle();
    struct Step {
        int alpha;
        bool save;
        int result;
        int shown;
        std::vector<float> logged; // Para2, Para3 of a class-38 event, or nothing
    };
    const Step steps[] = {
        {50, false, 0, 50, {}},         {80, true, 0, 80, {80, 255}}, {30, false, 0, 30, {}},
        {80, true, -1, 80, {}},         {120, false, 0, 120, {}},     {80, false, -1, 80, {}},
        {255, true, 0, 255, {255, 80}},
    };
    for (const Step& step : steps) {
        const size_t before = EventCount();
        EXPECT_EQ(VLD_Layer_SetAlpha(handle, 1, step.alpha, step.save), step.result) << step.alpha;
        EXPECT_EQ(VLD_Layer_GetAlpha(handle, 1), step.shown) << step.alpha;
        std::vector<float> logged;
        std::vector<myeventinfo> events = EventsOf(*Canvas().GetDatabase());
        for (size_t i = before; i < events.size(); ++i) {
            EXPECT_EQ(events[i].EventClass, EVENT_LAYER_ALPHA);
            logged = {events[i].Para2, events[i].Para3};
        }
        EXPECT_EQ(logged, step.logged) << step.alpha;
    }
    // A preview committed back to the saved value, then a row write: the saved value is stored.
    ASSERT_EQ(VLD_Layer_SetAlpha(handle, 1, 60, false), 0);
    ASSERT_EQ(VLD_Layer_SetAlpha(handle, 1, 255, true), -1);
    ASSERT_EQ(VLD_Layer_SetVisible(handle, 1, false), 0);
    OpenHandle();
    EXPECT_EQ(VLD_Layer_GetAlpha(handle, 1), 255);
}

// The opacity shown is what the composite shows.
TEST_F(LayerStack, OpacityPreviewIsDrawnAndPutBack) {
    view = VL_RECT{0, 0, kSize, kSize};
    CPaintCanvas& canvas = OpenHandle();
    Import(canvas, 1, Solid(64, 64, {0, 200, 0, 255}), 64, 64, 0, 0);
    auto shown = [&] {
        EXPECT_TRUE(PumpUntilRefreshed(canvas));
        gpu_test::Picture picture = gpu_test::ReadBack(*canvas.GetCompositeTexture());
        return picture.at(10, picture.height - 1 - 10).a;
    };
    ASSERT_EQ(VLD_StartRefreshing(handle), 0);
    EXPECT_EQ(shown(), 255);
    ASSERT_EQ(VLD_Layer_SetAlpha(handle, 1, 64, false), 0);
    EXPECT_NEAR(shown(), 64, 2);
    ASSERT_EQ(VLD_Layer_SetAlpha(handle, 1, 255, true), -1);
    EXPECT_EQ(shown(), 255);
}

// Showing, hiding or dimming a paint layer without a cell changes no pixel: no refresh, and the events are
// logged all the same. Once the layer holds a cell the same calls refresh and the picture follows.
TEST_F(LayerStack, AnEmptyLayersVisibilityAndOpacityNeedNoRefresh) {
    view = VL_RECT{0, 0, kSize, kSize};
    CPaintCanvas& canvas = OpenHandle();
    Import(canvas, 1, Solid(64, 64, {0, 200, 0, 255}), 64, 64, 0, 0);
    ASSERT_EQ(VLD_Layer_Add(handle, 1), 2); // empty, above, not active
    ASSERT_EQ(VLD_Layer_SetActive(handle, 1), 0);
    ASSERT_EQ(VLD_StartRefreshing(handle), 0);
    ASSERT_TRUE(PumpUntilRefreshed(canvas));
    const unsigned long long shown = canvas.GetCompositeTexture()->GetRevision();
    const size_t before = EventCount();
    ASSERT_EQ(VLD_Layer_SetVisible(handle, 2, false), 0);
    ASSERT_EQ(VLD_Layer_SetVisible(handle, 2, true), 0);
    ASSERT_EQ(VLD_Layer_SetAlpha(handle, 2, 80, false), 0);
    ASSERT_EQ(VLD_Layer_SetAlpha(handle, 2, 90, true), 0);
    EXPECT_EQ(canvas.GetRefreshStatus(), CANVAS_REFRESHED);
    EXPECT_EQ(canvas.GetCompositeTexture()->GetRevision(), shown);
    EXPECT_EQ(ClassesSince(before),
              (std::vector<int>{EVENT_LAYER_VISIBLE, EVENT_LAYER_VISIBLE, EVENT_LAYER_ALPHA}));

    Import(canvas, 2, Solid(64, 64, {200, 0, 0, 255}), 64, 64, 0, 0);
    ASSERT_TRUE(PumpUntilRefreshed(canvas));
    ASSERT_EQ(VLD_Layer_SetVisible(handle, 2, false), 0);
    EXPECT_NE(canvas.GetRefreshStatus(), CANVAS_REFRESHED);
    ASSERT_TRUE(PumpUntilRefreshed(canvas));
    gpu_test::Picture picture = gpu_test::ReadBack(*canvas.GetCompositeTexture());
    EXPECT_EQ(picture.at(10, picture.height - 1 - 10), (Rgba{0, 200, 0, 255}));
    ASSERT_EQ(VLD_Layer_SetVisible(handle, 2, true), 0);
    ASSERT_TRUE(PumpUntilRefreshed(canvas));
    picture = gpu_test::ReadBack(*canvas.GetCompositeTexture());
    EXPECT_NEAR(picture.at(10, picture.height - 1 - 10).r, 200 * 90 / 255, 2);
}

// ---- images and imports ----

TEST_F(LayerStack, AnImageAddedAsALayer) {
    CPaintCanvas& canvas = OpenHandle();
    Bytes pattern = Pattern(100, 50);
    const size_t before = EventCount();
    ASSERT_EQ(VLD_Layer_Add_ImageData(handle, IMAGE_LAYER, 1, pattern.data(), 100, 50, 30, 40), 0);
    EXPECT_EQ(ClassesSince(before),
              (std::vector<int>{EVENT_LAYER_ADD, EVENT_LAYER_OFFSET, EVENT_LAYER_LIMIT, EVENT_STROKE_BEGIN,
                                EVENT_IMAGE_IMPORT, EVENT_STROKE_END}));
    const std::vector<myeventinfo> events = EventsOf(*canvas.GetDatabase());
    const myeventinfo& limit = events[before + 2];
    EXPECT_EQ(std::make_tuple(limit.Para1, limit.Para2, limit.Para3, limit.Para4, limit.Para5, limit.Para6,
                              limit.Para9),
              std::make_tuple(2.0f, 0.0f, 0.0f, 100.0f, 50.0f, 0.0f, 0.0f));
    const myeventinfo& import = events[before + 4];
    EXPECT_EQ(std::make_tuple(import.Para1, import.Para2, import.Para3, import.Para4, import.Para5),
              std::make_tuple(2.0f, 100.0f, 50.0f, 0.0f, 0.0f));
    // The stroke events carry one stroke number, and the stroke number moved past it.
    EXPECT_EQ(events[before + 3].StrokeID, events[before + 5].StrokeID);
    EXPECT_EQ(canvas.GetStroke(), events[before + 5].StrokeID + 1);
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_EQ(VLD_GetBoundRect(handle, 2, &x, &y, &w, &h), 0);
    EXPECT_EQ(std::make_tuple(x, y, w, h), std::make_tuple(30, 40, 100, 50));
    EXPECT_EQ(std::make_tuple(VLD_Layer_GetType(handle, 2), VLD_Layer_GetActive(handle)),
              std::make_tuple(int(IMAGE_LAYER), 2));
    EXPECT_EQ(Pixels(2, VL_RECT{0, 0, 100, 50}), pattern) << "cells at layer (0, 0), the offset places them";
    OpenHandle();
    EXPECT_EQ(Pixels(2, VL_RECT{0, 0, 100, 50}), pattern);
    ASSERT_EQ(VLD_GetBoundRect(handle, 2, &x, &y, &w, &h), 0);
    EXPECT_EQ(std::make_tuple(x, y, w, h), std::make_tuple(30, 40, 100, 50));
}

TEST_F(LayerStack, RefusedImportsChangeNothing) {
    OpenHandle();
    Bytes pixels = Solid(4, 4, {1, 1, 1, 255});
    const std::tuple<const char*, int, int> cases[] = {
        {"null pixels", VLD_Layer_Add_ImageData(handle, IMAGE_LAYER, 1, nullptr, 4, 4, 0, 0), -1},
        {"no width", VLD_Layer_Add_ImageData(handle, IMAGE_LAYER, 1, pixels.data(), 0, 4, 0, 0), -1},
        {"negative height", VLD_Layer_Add_ImageData(handle, IMAGE_LAYER, 1, pixels.data(), 4, -4, 0, 0), -1},
        {"a type that is no layer", VLD_Layer_Add_ImageData(handle, 7, 1, pixels.data(), 4, 4, 0, 0), -1},
        {"import, null pixels", VLD_LayerPaint_ImportImageData(handle, 1, nullptr, 4, 4, 0, 0), -1},
        {"import, no height", VLD_LayerPaint_ImportImageData(handle, 1, pixels.data(), 4, 0, 0, 0), -1},
        {"import, no layer", VLD_LayerPaint_ImportImageData(handle, 8, pixels.data(), 4, 4, 0, 0), -1},
    };
    for (const auto& [name, result, expected] : cases) EXPECT_EQ(result, expected) << name;
    EXPECT_EQ(EventCount(), 1u);
    EXPECT_EQ(Ids(), std::vector<int>{1});
}

// An import into a layer that is not the active one is a stroke of that layer: its cells and its events
// carry the same stroke number, and the canvas is refreshed to show it.
TEST_F(LayerStack, ImportIntoAnotherLayerIsAStrokeOfThatLayer) {
    view = VL_RECT{0, 0, kSize, kSize};
    CPaintCanvas& canvas = OpenHandle();
    ASSERT_EQ(VLD_Layer_Add(handle, 1), 2);
    ASSERT_TRUE(PumpUntilRefreshed(canvas));
    Bytes pixels = Solid(64, 64, {0, 0, 150, 255});
    const int stroke = canvas.GetStroke();
    ASSERT_EQ(VLD_LayerPaint_ImportImageData(handle, 1, pixels.data(), 64, 64, 64, 0), 0);
    EXPECT_EQ(canvas.GetRefreshStatus(), CANVAS_REFRESHING);
    ASSERT_TRUE(PumpUntilRefreshed(canvas));
    gpu_test::Picture picture = gpu_test::ReadBack(*canvas.GetCompositeTexture());
    EXPECT_EQ(picture.at(100, picture.height - 1 - 10), (Rgba{0, 0, 150, 255}));
    std::vector<unsigned char> cell(CELL_DATA_SIZE);
    int found = -1;
    ASSERT_EQ(canvas.GetDatabase()->GetCellInfo(cell.data(), 1, 0, stroke, 1, &found), 0);
    EXPECT_EQ(found, stroke);
    EXPECT_EQ(canvas.GetDatabase()->GetStrokeLayerID(stroke), 1);
}

// Clearing the active layer shows at once and tells the host; clearing another layer refreshes.
TEST_F(LayerStack, ClearShowsTheLayerTransparent) {
    view = VL_RECT{0, 0, kSize, kSize};
    CPaintCanvas& canvas = OpenHandle();
    ASSERT_EQ(VLD_Layer_Add(handle, 1), 2);
    Import(canvas, 1, Solid(64, 64, {90, 0, 0, 255}), 64, 64, 0, 0);
    Import(canvas, 2, Solid(64, 64, {0, 90, 0, 255}), 64, 64, 64, 0);
    ASSERT_EQ(VLD_StartRefreshing(handle), 0);
    ASSERT_TRUE(PumpUntilRefreshed(canvas));
    ReportLog::Instance().Take();
    ASSERT_EQ(VLD_Layer_Clear(handle, 2), 0);
    EXPECT_EQ(canvas.GetRefreshStatus(), CANVAS_REFRESHED) << "the active layer is cleared in place";
    EXPECT_EQ(ReportLog::Instance().Take(), (std::vector<Report>{{1, 0, true}}));
    gpu_test::Picture active = gpu_test::ReadBack(*canvas.GetActiveTexture());
    EXPECT_EQ(active.at(100, active.height - 1 - 10), (Rgba{0, 0, 0, 0}));
    ASSERT_EQ(VLD_Layer_Clear(handle, 1), 0);
    ASSERT_TRUE(PumpUntilRefreshed(canvas));
    gpu_test::Picture composite = gpu_test::ReadBack(*canvas.GetCompositeTexture());
    EXPECT_EQ(composite.at(10, composite.height - 1 - 10), (Rgba{0, 0, 0, 0}));
    EXPECT_EQ(Pixels(1, VL_RECT{0, 0, 64, 64}), Bytes(64 * 64 * 4, 0));
    // A layer that never held anything, cleared: nothing to redraw.
    ASSERT_EQ(VLD_Layer_Add(handle, 2), 3);
    ASSERT_EQ(VLD_Layer_SetActive(handle, 2), 0);
    ASSERT_TRUE(PumpUntilRefreshed(canvas));
    const unsigned long long shown = canvas.GetCompositeTexture()->GetRevision();
    ReportLog::Instance().Take();
    ASSERT_EQ(VLD_Layer_Clear(handle, 3), 0);
    EXPECT_EQ(canvas.GetRefreshStatus(), CANVAS_REFRESHED);
    EXPECT_EQ(canvas.GetCompositeTexture()->GetRevision(), shown);
    EXPECT_EQ(ReportLog::Instance().Take(), std::vector<Report>{});
}

// ---- strokes on a named layer ----

// Cells written into a hidden layer while the canvas refreshes: the end of the stroke restarts the
// refresh its begin stopped, so the canvas completes and shows the visible layer.
TEST_F(LayerStack, AStrokeIntoAHiddenLayerDuringARefreshLetsItComplete) {
    view = VL_RECT{0, 0, 2048, 2048};
    CPaintCanvas& canvas = OpenHandle();
    ASSERT_TRUE(PumpUntilRefreshed(canvas));
    Import(canvas, 1, Solid(64 * 30, 64 * 20, {0, 90, 0, 255}), 64 * 30, 64 * 20, 0, 0);
    ASSERT_EQ(VLD_Layer_Add(handle, 1), 2);
    ASSERT_EQ(VLD_Layer_SetVisible(handle, 2, false), 0);
    ASSERT_EQ(VLD_Layer_SetActive(handle, 1), 0);
    ASSERT_EQ(canvas.GetRefreshStatus(), CANVAS_REFRESHING);
    WaitForRefreshThreads(canvas);
    ASSERT_EQ(VLD_LayerBeginOneStroke(handle, 2), 0);
    unsigned char* cell = VLD_Layer_GetCellBuffer(handle, 2, 0, 0, 0);
    ASSERT_NE(cell, nullptr);
    std::fill(cell, cell + CELL_DATA_SIZE, 200);
    ASSERT_EQ(VLD_Layer_SaveCellInfo(handle, 2, 0, 0), 0);
    EXPECT_EQ(VLD_LayerEndOneStroke(handle, 2), 0);
    ASSERT_TRUE(PumpUntilRefreshed(canvas, std::chrono::seconds(20)));
    EXPECT_EQ(VLD_StartRefreshingActiveLayer(handle), 0);
    ASSERT_TRUE(PumpUntilRefreshed(canvas, std::chrono::seconds(20)));
    gpu_test::Picture composite = gpu_test::ReadBack(*canvas.GetCompositeTexture());
    EXPECT_EQ(composite.at(100, composite.height - 1 - 100), (Rgba{0, 90, 0, 255}));
    // On an idle canvas the end returns the next stroke number and starts nothing.
    ASSERT_EQ(VLD_LayerBeginOneStroke(handle, 2), 0);
    const int ended = VLD_LayerEndOneStroke(handle, 2);
    EXPECT_EQ(ended, canvas.GetStroke());
    EXPECT_EQ(canvas.GetRefreshStatus(), CANVAS_REFRESHED);
}

// The cut-out worker reads a layer's bounds and pixels on a thread of its own while the main thread changes
// the stack: layers added, moved and deleted, and an undo that brings a deleted layer back and its redo,
// which deletes it again (as Undo past a user's strokes does to the workspace's layers). Every read sees the
// stack before or after a change, never in the middle of one (the sanitizers' runs watch the memory).
TEST_F(LayerStack, ALayerReadFromAnotherThreadWhileTheStackChanges) {
    OpenHandle();
    Bytes pattern = Pattern(100, 50);
    ASSERT_EQ(VLD_Layer_Add_ImageData(handle, IMAGE_LAYER, 1, pattern.data(), 100, 50, 0, 0), 0);
    const int image = VLD_Layer_GetActive(handle);
    std::atomic<bool> done{false};
    std::atomic<int> reads{0}, wrong{0};
    std::thread worker([&] {
        Bytes out(pattern.size());
        while (!done.load()) {
            int x = 0, y = 0, w = 0, h = 0;
            if (VLD_GetBoundRect(handle, image, &x, &y, &w, &h) != 0 || w != 100 || h != 50) ++wrong;
            if (VLD_PaintLayer_CopyToContinuousMemory(handle, image, VL_RECT{0, 0, 100, 50}, out.data()) !=
                    0 ||
                out != pattern)
                ++wrong;
            ++reads;
        }
    });
    for (int i = 0; i < 100; ++i) {
        const int added = VLD_Layer_Add(handle, VLD_Layer_GetCount(handle));
        VLD_Layer_ChangeOrder(handle, added, 0);
        VLD_Layer_Delete(handle, added, false);
        VLD_UndoStroke(handle);
        VLD_RedoStroke(handle);
    }
    // At least one read after the last change.
    const int before = reads.load();
    while (reads.load() < before + 2) std::this_thread::yield();
    done = true;
    worker.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(Ids(), (std::vector<int>{1, image}));
}

// Which interface calls end an undo state: those that change something, and reading an opacity; a call
// refused for its arguments does not.
TEST_F(LayerStack, AcceptedCallsEndAnUndoState) {
    const std::tuple<const char*, std::function<void(void*)>, bool> calls[] = {
        {"alpha read", [](void* h) { VLD_Layer_GetAlpha(h, 1); }, true},
        {"alpha read, no layer", [](void* h) { VLD_Layer_GetAlpha(h, 5); }, false},
        {"count", [](void* h) { VLD_Layer_GetCount(h); }, false},
        {"combine", [](void* h) { VLD_Layer_Combine(h, 1, 1, 1); }, true},
        {"preview offset", [](void* h) { VLD_Layer_PreviewMovingOffset(h, 1, 2, 2); }, true},
        {"visible unchanged", [](void* h) { VLD_Layer_SetVisible(h, 1, true); }, false},
        {"activate the active one", [](void* h) { VLD_Layer_SetActive(h, 1); }, false},
        {"stroke begin", [](void* h) { VLD_LayerBeginOneStroke(h, 1); }, true},
        {"stroke begin, no layer", [](void* h) { VLD_LayerBeginOneStroke(h, 5); }, false},
        {"copy without cells", [](void* h) { VLD_Layer_Copy(h, 1); }, false},
        {"add", [](void* h) { VLD_Layer_Add(h, 1); }, true},
    };
    for (const auto& [name, call, ends] : calls) {
        Fresh();
        CPaintCanvas& canvas = OpenHandle();
        CPaintCanvasTestAccess::EnterUndoState(canvas, canvas.GetEventIndex());
        call(handle);
        EXPECT_EQ(canvas.GetPaintingStatus(), ends ? PAINTING_STATUS_PAINTING : PAINTING_STATUS_UNDOING)
            << name;
    }
}

} // namespace
