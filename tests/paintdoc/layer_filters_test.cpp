// Layer filters through the engine interface: what each call returns and logs, which calls enter painting
// status (and so cut an undone history), previews that change the look without being logged, the event a
// commit logs, and the lists a reopened document gives its layers back.
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <tuple>

#include "support/canvas_test_support.h"

namespace {

using namespace canvas_test;
using gpu_test::Rgba;

VARIABLE_VALUE Float(float f) {
    VARIABLE_VALUE value{};
    value.fValue = f;
    return value;
}

bool AllZero(const VARIABLE_VALUE& value) {
    const VARIABLE_VALUE zero{};
    return std::memcmp(&value, &zero, sizeof value) == 0;
}

// The events of class 70 in the document, oldest first.
std::vector<myeventinfo> FilterEvents(CDatabase& store) {
    std::vector<myeventinfo> events;
    for (const myeventinfo& event : EventsOf(store))
        if (event.EventClass == EVENT_LAYER_FILTERS) events.push_back(event);
    return events;
}

struct LayerFilters : CanvasFixture {
    // The pixel (x, y from the top) of the composite after a full refresh.
    static Rgba Shown(CPaintCanvas& canvas, int x, int y) {
        EXPECT_EQ(canvas.StartRefreshing(false), 0);
        EXPECT_TRUE(TickUntilRefreshed(canvas));
        gpu_test::Picture picture = gpu_test::ReadBack(*canvas.GetCompositeTexture());
        return picture.at(x, picture.height - 1 - y);
    }
};

// Every call on a layer holding one "Gamma" filter, made while the newest event (a background ratio) is
// undone: its result, how many filter events it logs, and whether it enters painting status, which cuts
// the undone event. Only calls that change the layer enter it; refused ones leave the history whole.
TEST_F(LayerFilters, ResultsLoggingAndPaintingStatusOfEveryCall) {
    char name[64];
    struct Row {
        const char* call;
        std::function<int(void*)> run;
        int result;
        int logged;
        bool enters;
    };
    const Row rows[] = {
        {"Add Brightness", [](void* h) { return VLD_Layer_AddImageFilter(h, 1, "Brightness"); }, 0, 1, true},
        {"Add Sepia", [](void* h) { return VLD_Layer_AddImageFilter(h, 1, "Sepia"); }, -1, 0, false},
        {"Add lower case", [](void* h) { return VLD_Layer_AddImageFilter(h, 1, "gamma"); }, -1, 0, false},
        {"Add NULL", [](void* h) { return VLD_Layer_AddImageFilter(h, 1, nullptr); }, -1, 0, false},
        {"Add no layer", [](void* h) { return VLD_Layer_AddImageFilter(h, 42, "Gamma"); }, -1, 0, false},
        {"Remove 0", [](void* h) { return VLD_Layer_RemoveImageFilter(h, 1, 0); }, 0, 1, true},
        {"Remove 1", [](void* h) { return VLD_Layer_RemoveImageFilter(h, 1, 1); }, -1, 0, false},
        {"Remove -1", [](void* h) { return VLD_Layer_RemoveImageFilter(h, 1, -1); }, -1, 0, false},
        {"Remove no layer", [](void* h) { return VLD_Layer_RemoveImageFilter(h, 42, 0); }, -1, 0, false},
        {"Param commit", [](void* h) { return VLD_Layer_SetFilterParam(h, 1, 0, 0, Float(1.25f), true); }, 0,
         1, true},
        {"Param preview", [](void* h) { return VLD_Layer_SetFilterParam(h, 1, 0, 0, Float(1.25f), false); },
         0, 0, true},
        {"Param filter 1", [](void* h) { return VLD_Layer_SetFilterParam(h, 1, 1, 0, Float(1.25f), true); },
         -1, 0, false},
        {"Param filter -1", [](void* h) { return VLD_Layer_SetFilterParam(h, 1, -1, 0, Float(1.25f), true); },
         -1, 0, false},
        {"Param 1", [](void* h) { return VLD_Layer_SetFilterParam(h, 1, 0, 1, Float(1.25f), true); }, -1, 0,
         false},
        // One lower would be the hidden opacity.
        {"Param -1", [](void* h) { return VLD_Layer_SetFilterParam(h, 1, 0, -1, Float(0.5f), true); }, -1, 0,
         false},
        {"Param INT_MAX", [](void* h) { return VLD_Layer_SetFilterParam(h, 1, 0, INT_MAX, Float(1), true); },
         -1, 0, false},
        {"Param no layer", [](void* h) { return VLD_Layer_SetFilterParam(h, 42, 0, 0, Float(1.25f), true); },
         -1, 0, false},
        {"Count", [](void* h) { return VLD_Layer_GetImageFiltersCount(h, 1); }, 1, 0, false},
        {"Count no layer", [](void* h) { return VLD_Layer_GetImageFiltersCount(h, 42); }, -1, 0, false},
        {"Name", [&](void* h) { return VLD_Layer_GetFilterName(h, 1, 0, name); }, 0, 0, false},
        {"Name out of range", [&](void* h) { return VLD_Layer_GetFilterName(h, 1, 1, name); }, 0, 0, false},
        {"Name no layer", [&](void* h) { return VLD_Layer_GetFilterName(h, 42, 0, name); }, 0, 0, false},
        {"Get param", [](void* h) { return static_cast<int>(VLD_Layer_GetFilterParam(h, 1, 0, 0).fValue); },
         1, 0, false},
    };
    for (const Row& row : rows) {
        std::filesystem::remove(Path());
        auto canvas = Open();
        ASSERT_EQ(canvas->Layer_AddImageFilter(1, "Gamma"), 0); // event 2
        ASSERT_EQ(canvas->SetBackgroundRatio(2.0f, true), 0);   // event 3
        CPaintCanvasTestAccess::EnterUndoState(*canvas, 2);     // event 3 undone
        EXPECT_EQ(ThroughHandle(canvas, row.run), row.result) << row.call;
        const std::vector<myeventinfo> events = EventsOf(*canvas->GetDatabase());
        const bool cut = events.size() < 3 || events[2].EventClass != EVENT_BACKGROUND_RATIO;
        EXPECT_EQ(std::make_tuple(canvas->GetPaintingStatus() == PAINTING_STATUS_PAINTING, cut),
                  std::make_tuple(row.enters, row.enters))
            << row.call;
        EXPECT_EQ(static_cast<int>(FilterEvents(*canvas->GetDatabase()).size()) - 1, row.logged) << row.call;
        if (row.result == -1) {
            EXPECT_EQ(canvas->Layer_GetImageFiltersCount(1), 1) << row.call;
        }
    }
}

// Names and parameter values as a caller reads them: parameter indices leave out the hidden opacity, and
// every index that names nothing gives an empty name or a zero value (a missing layer: nValue -1).
TEST_F(LayerFilters, NamesAndValuesReadForGoodAndBadIndices) {
    auto canvas = Open();
    ASSERT_EQ(canvas->Layer_AddImageFilter(1, "Gamma"), 0);
    ASSERT_EQ(canvas->Layer_AddImageFilter(1, "HighlightShadow"), 0);
    struct NameRow {
        int layer, index;
        int result;
        const char* name;
    };
    for (const NameRow& row : {NameRow{1, 0, 0, "Gamma"}, NameRow{1, 1, 0, "HighlightShadow"},
                               NameRow{1, 2, 0, ""}, NameRow{1, -1, 0, ""}, NameRow{42, 0, 0, ""}}) {
        char buffer[64];
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(
            ThroughHandle(canvas,
                          [&](void* h) { return VLD_Layer_GetFilterName(h, row.layer, row.index, buffer); }),
            row.result);
        EXPECT_STREQ(buffer, row.name) << row.layer << ", " << row.index;
        EXPECT_EQ(
            ThroughHandle(canvas,
                          [&](void* h) { return VLD_Layer_GetFilterName(h, row.layer, row.index, nullptr); }),
            row.result);
    }
    enum Expect { kValue, kZero, kMissing };
    struct ValueRow {
        int layer, index, param;
        Expect expect;
        float value;
    };
    const ValueRow values[] = {
        {1, 0, 0, kValue, 1.0f},                         // "gamma", not opacity
        {1, 1, 0, kValue, 0.0f},                         // "shadows"
        {1, 1, 1, kValue, 1.0f},                         // "highlights"
        {1, 0, 1, kZero, 0},                             // Gamma has one parameter
        {1, 1, 2, kZero, 0},       {1, 0, -1, kZero, 0}, // would be opacity
        {1, 0, INT_MAX, kZero, 0}, {1, 2, 0, kZero, 0},  {1, -1, 0, kZero, 0}, {42, 0, 0, kMissing, 0},
    };
    for (const ValueRow& row : values) {
        const VARIABLE_VALUE got = ThroughHandle(
            canvas, [&](void* h) { return VLD_Layer_GetFilterParam(h, row.layer, row.index, row.param); });
        const std::string what =
            std::to_string(row.layer) + ", " + std::to_string(row.index) + ", " + std::to_string(row.param);
        switch (row.expect) {
        case kValue:
            EXPECT_EQ(got.fValue, row.value) << what;
            break;
        case kZero:
            EXPECT_TRUE(AllZero(got)) << what;
            break;
        case kMissing:
            EXPECT_EQ(got.nValue, -1) << what;
            break;
        }
    }
    EXPECT_EQ(VLD_Layer_GetFilterParam(nullptr, 1, 0, 0).nValue, -1);
    EXPECT_EQ(VLD_Layer_GetImageFiltersCount(nullptr, 1), -1);
    EXPECT_EQ(VLD_Layer_AddImageFilter(nullptr, 1, "Gamma"), -1);
}

// Adding "Gamma" to a layer without filters logs one event from the empty list to the one-filter list,
// with the layer's id, the stroke number and the cursor and redo limit moved to it.
TEST_F(LayerFilters, AddingAFilterLogsTheListBeforeAndAfter) {
    auto canvas = Open();
    ASSERT_EQ(ThroughHandle(canvas, [](void* h) { return VLD_Layer_Add(h, 1); }), 2);
    const int stroke = canvas->GetStroke(), cursor = canvas->GetEventIndex();
    ASSERT_EQ(ThroughHandle(canvas, [](void* h) { return VLD_Layer_AddImageFilter(h, 2, "Gamma"); }), 0);
    const std::vector<myeventinfo> events = FilterEvents(*canvas->GetDatabase());
    ASSERT_EQ(events.size(), 1u);
    const myeventinfo& event = events[0];
    EXPECT_EQ(event.FileNameFrom, "FiltersCount=0 ");
    EXPECT_EQ(event.FileName, canvas->GetLayerFromLayerID(2)->GetImgFiltersSerialString());
    EXPECT_NE(event.FileName.find("Name=Gamma"), std::string::npos);
    EXPECT_EQ(std::make_tuple(event.Para1, event.StrokeID, event.EventIndex),
              std::make_tuple(2.0f, stroke, cursor + 1));
    EXPECT_EQ(std::make_tuple(canvas->GetEventIndex(), canvas->GetLastEventIndex()),
              std::make_tuple(cursor + 1, cursor + 1));
    EXPECT_EQ(canvas->Layer_GetImageFiltersCount(1), 0);
}

// A slider: two previews change the look but log nothing; the commit logs one event from the list before
// the first preview to the list after the commit. A second drag starts from the committed list.
TEST_F(LayerFilters, PreviewsShowWithoutLoggingAndACommitLogsOnce) {
    view = VL_RECT{0, 0, kSize, kSize};
    auto canvas = Open();
    Import(*canvas, 1, Solid(64, 64, {128, 128, 128, 255}), 64, 64, 0, 0);
    ASSERT_EQ(canvas->Layer_AddImageFilter(1, "Gamma"), 0);
    const Rgba plain = Shown(*canvas, 10, 10);
    const std::string before = canvas->GetLayerFromLayerID(1)->GetImgFiltersSerialString();

    for (float gamma : {0.75f, 1.5f})
        ASSERT_EQ(
            ThroughHandle(canvas,
                          [&](void* h) { return VLD_Layer_SetFilterParam(h, 1, 0, 0, Float(gamma), false); }),
            0);
    EXPECT_EQ(FilterEvents(*canvas->GetDatabase()).size(), 1u);
    const Rgba previewed = Shown(*canvas, 10, 10);
    EXPECT_LT(previewed.r, plain.r - 20);
    EXPECT_EQ(previewed.a, 255);

    ASSERT_EQ(ThroughHandle(canvas,
                            [](void* h) { return VLD_Layer_SetFilterParam(h, 1, 0, 0, Float(1.5f), true); }),
              0);
    std::vector<myeventinfo> events = FilterEvents(*canvas->GetDatabase());
    ASSERT_EQ(events.size(), 2u);
    const std::string committed = canvas->GetLayerFromLayerID(1)->GetImgFiltersSerialString();
    EXPECT_EQ(std::tie(events[1].FileNameFrom, events[1].FileName), std::tie(before, committed));
    EXPECT_NE(before, committed);

    ASSERT_EQ(ThroughHandle(canvas,
                            [](void* h) { return VLD_Layer_SetFilterParam(h, 1, 0, 0, Float(0.5f), false); }),
              0);
    ASSERT_EQ(ThroughHandle(canvas,
                            [](void* h) { return VLD_Layer_SetFilterParam(h, 1, 0, 0, Float(0.6f), true); }),
              0);
    events = FilterEvents(*canvas->GetDatabase());
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[2].FileNameFrom, committed);
}

// Undo and redo step through the filter events one at a time: each undo gives the layer the list from
// before its change, each redo the list after it, string for string (a committed parameter goes back to
// its value before the previews). A change after an undo drops what was undone.
TEST_F(LayerFilters, UndoAndRedoPutEachListBack) {
    view = VL_RECT{0, 0, kSize, kSize};
    auto canvas = Open();
    ASSERT_EQ(ThroughHandle(canvas, [](void* h) { return VLD_Layer_Add(h, 1); }), 2);
    Import(*canvas, 2, Solid(64, 64, {128, 128, 128, 255}), 64, 64, 0, 0);
    CVirtualLayer* layer = canvas->GetLayerFromLayerID(2);
    std::vector<std::string> lists{layer->GetImgFiltersSerialString()};
    std::vector<Rgba> looks{Shown(*canvas, 10, 10)};
    const std::function<int(void*)> changes[] = {
        [](void* h) { return VLD_Layer_AddImageFilter(h, 2, "Gamma"); },
        [](void* h) { return VLD_Layer_AddImageFilter(h, 2, "Brightness"); },
        [](void* h) {
            VLD_Layer_SetFilterParam(h, 2, 0, 0, Float(0.5f), false);
            return VLD_Layer_SetFilterParam(h, 2, 0, 0, Float(1.5f), true);
        },
        [](void* h) { return VLD_Layer_SetFilterParam(h, 2, 1, 0, Float(-0.25f), true); },
        [](void* h) { return VLD_Layer_RemoveImageFilter(h, 2, 0); },
    };
    for (const auto& change : changes) {
        ASSERT_EQ(ThroughHandle(canvas, change), 0);
        lists.push_back(layer->GetImgFiltersSerialString());
        looks.push_back(Shown(*canvas, 10, 10));
    }
    const std::vector<myeventinfo> events = FilterEvents(*canvas->GetDatabase());
    ASSERT_EQ(events.size(), std::size(changes));
    for (size_t i = 0; i < events.size(); ++i)
        EXPECT_EQ(std::tie(events[i].FileNameFrom, events[i].FileName), std::tie(lists[i], lists[i + 1]))
            << i;

    for (size_t i = lists.size() - 1; i > 0; --i) {
        ASSERT_EQ(ThroughHandle(canvas, [](void* h) { return VLD_UndoStroke(h); }), 0) << i;
        EXPECT_EQ(layer->GetImgFiltersSerialString(), lists[i - 1]) << "undo to " << i - 1;
        EXPECT_EQ(Shown(*canvas, 10, 10), looks[i - 1]) << "undo to " << i - 1;
    }
    for (size_t i = 1; i < lists.size(); ++i) {
        ASSERT_EQ(ThroughHandle(canvas, [](void* h) { return VLD_RedoStroke(h); }), 0) << i;
        EXPECT_EQ(layer->GetImgFiltersSerialString(), lists[i]) << "redo to " << i;
        EXPECT_EQ(Shown(*canvas, 10, 10), looks[i]) << "redo to " << i;
    }
    EXPECT_EQ(ThroughHandle(canvas, [](void* h) { return VLD_RedoStroke(h); }), -1);

    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(ThroughHandle(canvas, [](void* h) { return VLD_UndoStroke(h); }), 0);
    ASSERT_EQ(layer->GetImgFiltersSerialString(), lists[3]);
    ASSERT_EQ(ThroughHandle(canvas, [](void* h) { return VLD_Layer_AddImageFilter(h, 2, "Contrast"); }), 0);
    EXPECT_EQ(ThroughHandle(canvas, [](void* h) { return VLD_RedoStroke(h); }), -1);
    const std::vector<myeventinfo> kept = FilterEvents(*canvas->GetDatabase());
    ASSERT_EQ(kept.size(), 4u);
    EXPECT_EQ(std::tie(kept[3].FileNameFrom, kept[3].FileName),
              std::make_tuple(lists[3], layer->GetImgFiltersSerialString()));
}

// A layer made again by a redo has the filters it had when its making was undone: a filter added after it
// and undone before it stays undone. A layer brought back by the undo of its deletion keeps its filters.
TEST_F(LayerFilters, RedoOfALayersMakingLeavesAnUndoneFilterOut) {
    view = VL_RECT{0, 0, kSize, kSize};
    const struct {
        const char* name;
        std::function<int(void*)> make; // the made layer's id
    } makings[] = {
        {"added", [](void* h) { return VLD_Layer_Add(h, 1); }},
        {"copied", [](void* h) { return VLD_Layer_Copy(h, 2) == 0 ? VLD_Layer_GetActive(h) : -1; }},
    };
    for (const auto& making : makings) {
        SCOPED_TRACE(making.name);
        std::filesystem::remove(Path());
        auto canvas = Open();
        ASSERT_EQ(ThroughHandle(canvas, [](void* h) { return VLD_Layer_Add(h, 1); }), 2);
        Import(*canvas, 2, Solid(64, 64, {128, 128, 128, 255}), 64, 64, 0, 0);
        const int id = ThroughHandle(canvas, making.make);
        ASSERT_GT(id, 2);
        ASSERT_EQ(canvas->Layer_GetImageFiltersCount(id), 0);
        ASSERT_EQ(ThroughHandle(canvas, [&](void* h) { return VLD_Layer_AddImageFilter(h, id, "Gamma"); }),
                  0);
        for (int i = 0; i < 2; ++i)
            ASSERT_EQ(ThroughHandle(canvas, [](void* h) { return VLD_UndoStroke(h); }), 0);
        ASSERT_EQ(canvas->GetLayerFromLayerID(id), nullptr);
        ASSERT_EQ(ThroughHandle(canvas, [](void* h) { return VLD_RedoStroke(h); }), 0);
        ASSERT_NE(canvas->GetLayerFromLayerID(id), nullptr);
        EXPECT_EQ(canvas->Layer_GetImageFiltersCount(id), 0);
        EXPECT_EQ(canvas->GetLayerFromLayerID(id)->GetLastSavedImgFiltersSerialString(), "")
            << "as a layer that never had a filter";
        // The filter's own redo brings it back.
        ASSERT_EQ(ThroughHandle(canvas, [](void* h) { return VLD_RedoStroke(h); }), 0);
        EXPECT_EQ(canvas->Layer_GetImageFiltersCount(id), 1);
    }

    std::filesystem::remove(Path());
    auto canvas = Open();
    ASSERT_EQ(ThroughHandle(canvas, [](void* h) { return VLD_Layer_Add(h, 1); }), 2);
    ASSERT_EQ(ThroughHandle(canvas, [](void* h) { return VLD_Layer_AddImageFilter(h, 2, "Gamma"); }), 0);
    ASSERT_EQ(ThroughHandle(canvas, [](void* h) { return VLD_Layer_Delete(h, 2, false); }), 0);
    ASSERT_EQ(ThroughHandle(canvas, [](void* h) { return VLD_UndoStroke(h); }), 0);
    ASSERT_NE(canvas->GetLayerFromLayerID(2), nullptr);
    EXPECT_EQ(canvas->Layer_GetImageFiltersCount(2), 1) << "a deleted layer comes back with its filter";
}

// A reopened document gives each layer the list of its newest filter event: committed changes come back,
// a preview that was never committed does not, and the layer draws through them again.
TEST_F(LayerFilters, AReopenedDocumentRestoresTheCommittedLists) {
    view = VL_RECT{0, 0, kSize, kSize};
    std::string lists[2];
    Rgba look;
    {
        auto canvas = Open();
        ASSERT_EQ(ThroughHandle(canvas, [](void* h) { return VLD_Layer_Add(h, 1); }), 2);
        Import(*canvas, 2, Solid(64, 64, {128, 128, 128, 255}), 64, 64, 0, 0);
        for (auto [id, name] : {std::pair{2, "Gamma"}, {2, "Brightness"}, {2, "Contrast"}, {1, "Grayscale"}})
            ASSERT_EQ(canvas->Layer_AddImageFilter(id, name), 0);
        ASSERT_EQ(canvas->Layer_RemoveImageFilter(2, 2), 0);
        ASSERT_EQ(canvas->Layer_SetFilterParam(2, 0, 1, Float(1.5f), true), 0);
        ASSERT_EQ(canvas->Layer_SetFilterParam(2, 1, 1, Float(0.25f), true), 0);
        look = Shown(*canvas, 10, 10);
        for (int id : {1, 2}) lists[id - 1] = canvas->GetLayerFromLayerID(id)->GetImgFiltersSerialString();
        ASSERT_EQ(canvas->Layer_SetFilterParam(2, 1, 1, Float(-0.5f), false), 0);
    }
    auto canvas = Open();
    for (int id : {1, 2}) {
        EXPECT_EQ(canvas->GetLayerFromLayerID(id)->GetImgFiltersSerialString(), lists[id - 1]) << id;
        EXPECT_EQ(canvas->GetLayerFromLayerID(id)->GetLastSavedImgFiltersSerialString(), lists[id - 1]) << id;
    }
    EXPECT_EQ(canvas->Layer_GetImageFiltersCount(2), 2);
    EXPECT_EQ(canvas->Layer_GetFilterName(2, 1), "Brightness");
    EXPECT_EQ(canvas->Layer_GetFilterParam(2, 1, 1).fValue, 0.25f);
    EXPECT_EQ(Shown(*canvas, 10, 10), look);
}

} // namespace
