// The layer base: row fields and when they are written, the opacity preview, preview offset and
// transform, view and refresh status, and the image-filter list (restored from the newest filter-list
// event, changed one step at a time by undo and redo, damaged lists refused).
#include <gtest/gtest.h>

#include <functional>

#include "layer_test_support.h"
#include "layers/CVirtualLayer.h"

namespace {

using layer_test::Row;

// The smallest concrete layer.
class StubLayer : public CVirtualLayer {
public:
    using CVirtualLayer::CVirtualLayer;
    VL_RECT GetBoundRect() override { return VL_RECT{0, 0, 0, 0}; }
    int Clear(CDisplayTexture*, int) override { return -1; }
};

// The id is both the key of the stored row and the layer id of the filter events; kLayer + 1
// stands for some other layer.
constexpr int kLayer = 7;

// The fixture supplies `store` and `db()`. The row's alpha (128), offset (3, 4) and method (1)
// differ from the values the tests set, so a stored or reported value shows which of the two it
// came from.
struct VirtualLayerTest : store_test::StoreFixture {
    dw_layer_info row = [] {
        dw_layer_info r = Row(kLayer);
        r.nAlpha = 128;
        r.nOffsetX = 3, r.nOffsetY = 4, r.nMethod = 1;
        return r;
    }();
    std::unique_ptr<StubLayer> Make() {
        // The layer is built from `row` with an 800 by 600 view on the fixture's store; building
        // it writes no row, which the first test checks before each change.
        return std::make_unique<StubLayer>(&row, VL_RECT{0, 0, 800, 600}, store.get(), nullptr, nullptr, -1);
    }
    // The row as stored, or nothing.
    std::optional<dw_layer_info> Stored() {
        std::vector<dw_layer_info> rows;
        // A failed lookup and an empty result both give nullopt, and only the first row returned
        // is looked at.
        if (store->GetLayerInfo(kLayer, rows) != 0 || rows.empty()) return std::nullopt;
        return rows[0];
    }
};

// Each case starts with no stored row, so a row found afterwards was written by that one setter.
TEST_F(VirtualLayerTest, EverySavingSetterWritesTheWholeRow) {
    const struct Case {
        const char* name;
        std::function<void(StubLayer&)> change;
        std::function<void(dw_layer_info&)> expected;
    } cases[] = {
        {"active", [](StubLayer& l) { l.SetActive(false); }, [](dw_layer_info& r) { r.bActive = 0; }},
        {"order", [](StubLayer& l) { l.SetOrderPara(2.5); }, [](dw_layer_info& r) { r.dOrder = 2.5; }},
        {"visible", [](StubLayer& l) { l.SetVisible(false); }, [](dw_layer_info& r) { r.bVisible = 0; }},
        {"method", [](StubLayer& l) { l.SetMethodToCombine(3); }, [](dw_layer_info& r) { r.nMethod = 3; }},
        {"limit",
         [](StubLayer& l) {
             // A negative left edge is kept as given: the stored nLeft is -1.
             l.SetLayerLimited({-1, 2, 30, 40});
         },
         [](dw_layer_info& r) { r.nLeft = -1, r.nTop = 2, r.nWidth = 30, r.nHeight = 40; }},
        {"offset", [](StubLayer& l) { l.MoveOffsetPos(-10, 20); },
         [](dw_layer_info& r) { r.nOffsetX = -10, r.nOffsetY = 20; }},
        {"alpha saved", [](StubLayer& l) { l.SetAlpha(50, true); }, [](dw_layer_info& r) { r.nAlpha = 50; }},
    };
    for (const Case& c : cases) {
        // Deleting first keeps the previous case's row from passing this case's check.
        store->DeleteLayer(kLayer);
        auto layer = Make();
        EXPECT_FALSE(Stored()) << c.name;
        c.change(*layer);
        // The expected row is the constructor's row with only the case's field changed, so the
        // setter must write every other field as well, not just its own; bDelete is expected to be
        // 0.
        dw_layer_info expected = row;
        c.expected(expected);
        const auto stored = Stored();
        ASSERT_TRUE(stored) << c.name;
        EXPECT_EQ(std::make_tuple(stored->layerType, stored->dOrder, stored->bVisible, stored->nOffsetX,
                                  stored->nOffsetY, stored->nAlpha, stored->nMethod, stored->bActive,
                                  stored->bDelete, stored->nLeft, stored->nTop, stored->nWidth,
                                  stored->nHeight),
                  std::make_tuple(expected.layerType, expected.dOrder, expected.bVisible, expected.nOffsetX,
                                  expected.nOffsetY, expected.nAlpha, expected.nMethod, expected.bActive, 0,
                                  expected.nLeft, expected.nTop, expected.nWidth, expected.nHeight))
            << c.name;
    }
}

TEST_F(VirtualLayerTest, AnAlphaPreviewWritesNothingUntilAnotherFieldIsSaved) {
    auto layer = Make();
    EXPECT_EQ(std::make_pair(layer->GetAlpha(), layer->GetLastSavedAlpha()), std::make_pair(128, 128));
    // Passing false only previews: the shown opacity becomes 50, the last saved stays 128, and no
    // row is written.
    layer->SetAlpha(50, false);
    EXPECT_EQ(std::make_pair(layer->GetAlpha(), layer->GetLastSavedAlpha()), std::make_pair(50, 128));
    EXPECT_FALSE(Stored());
    // A later save writes the opacity shown, while the last saved opacity stays as it was.
    layer->SetVisible(true);
    EXPECT_EQ(Stored()->nAlpha, 50);
    // Writing the row through another setter does not move the last saved opacity to 50.
    EXPECT_EQ(layer->GetLastSavedAlpha(), 128);
}

TEST_F(VirtualLayerTest, PreviewOffsetAndTransformAreDisplayOnly) {
    auto layer = Make();
    int dx = 99, dy = 99;
    // -1 means that no preview offset is set.
    EXPECT_EQ(layer->GetPreviewMovingOffset(dx, dy), -1);
    layer->PreviewMovingOffset(-3, 7);
    EXPECT_EQ(layer->GetPreviewMovingOffset(dx, dy), 0);
    EXPECT_EQ(std::make_pair(dx, dy), std::make_pair(-3, 7));
    // Moving the offset for real ends the preview, so the getter reports -1 again.
    layer->MoveOffsetPos(10, 20);
    EXPECT_EQ(layer->GetPreviewMovingOffset(dx, dy), -1);

    DWAffineTransform t{};
    EXPECT_EQ(layer->GetPreviewMovingTransform(t), -1);
    // The check below reads a as 2, tx as 5 and ty as 6 from {2, 0, 0, 2, 5, 6}.
    layer->PreviewMovingTransform(DWAffineTransform{2, 0, 0, 2, 5, 6});
    EXPECT_EQ(layer->GetPreviewMovingTransform(t), 0);
    EXPECT_EQ(std::make_tuple(t.a, t.tx, t.ty), std::make_tuple(2.0f, 5.0f, 6.0f));
    layer->CancelPreviewTransform();
    EXPECT_EQ(layer->GetPreviewMovingTransform(t), -1);
}

TEST_F(VirtualLayerTest, ANewViewMakesARefreshDue) {
    auto layer = Make();
    // A new layer starts out refreshed.
    EXPECT_EQ(layer->GetStatus(), LAYER_STATUS_REFRESHED);
    layer->SetViewPos(VL_RECT{5, 6, 70, 80});
    const VL_RECT v = layer->GetViewPos();
    EXPECT_EQ(std::make_tuple(v.x, v.y, v.width, v.height), std::make_tuple(5, 6, 70, 80));
    VL_RECT geometry;
    int ox = 0, oy = 0;
    layer->GetRefreshGeometry(geometry, ox, oy);
    // The width 70 comes from the new view; the offsets 3 and 4 come from the row, not from the
    // view's 5 and 6.
    EXPECT_EQ(std::make_tuple(geometry.width, ox, oy), std::make_tuple(70, 3, 4));
    EXPECT_EQ(layer->GetStatus(), LAYER_STATUS_DUE);
    layer->StartRefresh(true);
    EXPECT_EQ(layer->GetStatus(), LAYER_STATUS_REFRESHING);
    // With a null texture the call returns the current status, still refreshing.
    EXPECT_EQ(layer->UpdateInfoToTexture(nullptr, true), LAYER_STATUS_REFRESHING);
    int w = 0, h = 0;
    layer->GetThumbSize(w, h);
    // The thumbnail is 256 by 256 for this 800 by 600 layer.
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(256, 256));
}

// ---- image filters ----

std::string ListOf(std::vector<std::pair<ENUM_IMAGE_ALGORITHM, float>> filters) {
    std::vector<_structAlgorithmItem> items;
    // Each filter starts from the registry's default item. Only parameter index 1 takes `second`,
    // and only when the item has more than one parameter; otherwise the value is ignored
    // (Grayscale's 0).
    for (const auto& [id, second] : filters) {
        _structAlgorithmItem item;
        CImageFilterInfo::GetImageFilterInfoInstance()->GetAlogorithmItem(id, item);
        if (item.vectorParam.size() > 1) item.vectorParam[1].varValue.fValue = second;
        items.push_back(item);
    }
    return CDatabase::SerialStringAlgorithms(items);
}

std::vector<std::string> NamesOf(const CVirtualLayer& layer) {
    std::vector<std::string> names;
    for (int i = 0; i < layer.GetImageFiltersCount(); ++i) names.push_back(layer.GetFilterName(i));
    return names;
}

TEST_F(VirtualLayerTest, FiltersComeBackFromTheNewestFilterListEvent) {
    const std::string older = ListOf({{IMAGE_ALGORITHM_HUE, 0.5f}});
    const std::string newest =
        ListOf({{IMAGE_ALGORITHM_BRIGHTNESS, 0.25f}, {IMAGE_ALGORITHM_MONOCHROME, 0.75f}});
    // Events 1 and 2 are for this layer. Event 3 is newer but belongs to kLayer + 1, so the layer
    // takes event 2.
    store_test::PutEvent(db(), 1, EVENT_LAYER_FILTERS, 0, kLayer, older);
    store_test::PutEvent(db(), 2, EVENT_LAYER_FILTERS, 0, kLayer, newest);
    store_test::PutEvent(db(), 3, EVENT_LAYER_FILTERS, 0, kLayer + 1, older); // another layer's
    auto layer = Make();
    EXPECT_EQ(NamesOf(*layer), (std::vector<std::string>{"Brightness", "MonoChrome"}));
    // Parameter 1 holds the values ListOf set: 0.25 and 0.75.
    EXPECT_EQ(layer->GetFilterParam(0, 1).fValue, 0.25f);
    EXPECT_EQ(layer->GetFilterParam(1, 1).fValue, 0.75f);
    EXPECT_EQ(layer->GetLastSavedImgFiltersSerialString(), newest);
    EXPECT_EQ(layer->GetImgFiltersSerialString(), newest);
    EXPECT_EQ(layer->GetFirstImageFilter()->GetFilterName(), "Brightness");
}

TEST_F(VirtualLayerTest, ADamagedFilterListEventLeavesTheLayerWithoutFilters) {
    store_test::PutEvent(
        db(), 1, EVENT_LAYER_FILTERS, 0, kLayer,
        "FiltersCount=1 nAlgorithm=4 Name=NoSuchFilter Type=0 ParamsCount=1 ParaType=1 x=1 ");
    // The capture keeps whatever is written to standard output while the damaged list is read out
    // of the test log.
    store_test::StdoutCapture out;
    auto layer = Make();
    // The whole list is refused, not just the unknown filter: no filters and an empty saved
    // string.
    EXPECT_EQ(layer->GetImageFiltersCount(), 0);
    EXPECT_EQ(layer->GetLastSavedImgFiltersSerialString(), "");
    EXPECT_EQ(layer->GetFirstImageFilter(), nullptr);
}

TEST_F(VirtualLayerTest, FilterOperationsRefuseIndicesOutOfRange) {
    auto layer = Make();
    // An unknown filter name is refused with -1.
    EXPECT_EQ(layer->AddImageFilter("NoSuchFilter"), -1);
    ASSERT_EQ(layer->AddImageFilter("Grayscale"), 0);
    // Adding a filter counts as a save: the saved string and the current string agree.
    EXPECT_EQ(layer->GetLastSavedImgFiltersSerialString(), layer->GetImgFiltersSerialString());
    // A refused get returns a value whose bytes are all zero, so the check compares bytes, not one
    // field.
    const std::vector<unsigned char> zeros(sizeof(VARIABLE_VALUE), 0);
    // Indices 5 and -1 lie outside the one filter; parameters 9 and -1 lie outside its parameters.
    for (auto [index, param] : {std::pair{5, 0}, {-1, 0}, {0, 9}, {0, -1}}) {
        const VARIABLE_VALUE v = layer->GetFilterParam(index, param);
        EXPECT_EQ(std::vector<unsigned char>(reinterpret_cast<const unsigned char*>(&v),
                                             reinterpret_cast<const unsigned char*>(&v) + sizeof v),
                  zeros)
            << index << "," << param;
        EXPECT_EQ(layer->SetFilterParam(index, param, v, true), -1);
    }
    // An out-of-range name is empty, and removing at that index gives -1.
    EXPECT_EQ(layer->GetFilterName(1), "");
    EXPECT_EQ(layer->RemoveImageFilter(1), -1);
    VARIABLE_VALUE half{};
    half.fValue = 0.5f;
    // Passing false changes the current list but not the saved string.
    EXPECT_EQ(layer->SetFilterParam(0, 0, half, false), 0);
    EXPECT_NE(layer->GetLastSavedImgFiltersSerialString(), layer->GetImgFiltersSerialString());
    EXPECT_EQ(layer->RemoveImageFilter(0), 0);
    // Removing saves as well; an empty list serialises as a count of 0.
    EXPECT_EQ(layer->GetLastSavedImgFiltersSerialString(), "FiltersCount=0 ");
}

TEST_F(VirtualLayerTest, UndoAndRedoOfTheFilterListMoveOneStep) {
    auto layer = Make();
    layer->SetImageFiltersFromSerialString(
        ListOf({{IMAGE_ALGORITHM_GRAYSCALE, 0}, {IMAGE_ALGORITHM_MONOCHROME, 0.5f}}));
    // Starting from no filters, a two-filter text moves only one step: Grayscale alone. The second
    // identical call then adds MonoChrome.
    EXPECT_EQ(NamesOf(*layer), (std::vector<std::string>{"Grayscale"})); // one filter added at a time
    layer->SetImageFiltersFromSerialString(
        ListOf({{IMAGE_ALGORITHM_GRAYSCALE, 0}, {IMAGE_ALGORITHM_MONOCHROME, 0.5f}}));
    const struct Step {
        std::string text;
        std::vector<std::string> names;
    } steps[] = {
        // one longer, differing at position 1: inserted there
        {ListOf({{IMAGE_ALGORITHM_GRAYSCALE, 0},
                 {IMAGE_ALGORITHM_BRIGHTNESS, 0.3f},
                 {IMAGE_ALGORITHM_MONOCHROME, 0.5f}}),
         {"Grayscale", "Brightness", "MonoChrome"}},
        // the same length: values taken by position
        {ListOf({{IMAGE_ALGORITHM_GRAYSCALE, 0},
                 {IMAGE_ALGORITHM_BRIGHTNESS, -0.5f},
                 {IMAGE_ALGORITHM_MONOCHROME, 0.5f}}),
         {"Grayscale", "Brightness", "MonoChrome"}},
        // one shorter: the first filter that differs goes
        {ListOf({{IMAGE_ALGORITHM_GRAYSCALE, 0}, {IMAGE_ALGORITHM_MONOCHROME, 0.5f}}),
         {"Grayscale", "MonoChrome"}},
        {ListOf({{IMAGE_ALGORITHM_MONOCHROME, 0.5f}}), {"MonoChrome"}},
    };
    // Each step differs from the list before it by one filter or by values. It succeeds, and
    // leaves the current and the saved strings equal to the text.
    for (const Step& step : steps) {
        EXPECT_EQ(layer->SetImageFiltersFromSerialString(step.text), 0);
        EXPECT_EQ(NamesOf(*layer), step.names);
        EXPECT_EQ(layer->GetImgFiltersSerialString(), step.text);
        EXPECT_EQ(layer->GetLastSavedImgFiltersSerialString(), step.text);
    }
    store_test::StdoutCapture out;
    // A text that breaks off after the name is refused, and the list stays as the last step left
    // it.
    EXPECT_EQ(layer->SetImageFiltersFromSerialString("FiltersCount=1 nAlgorithm=3 Name=Grayscale"), -1);
    EXPECT_EQ(NamesOf(*layer), (std::vector<std::string>{"MonoChrome"}));
}

} // namespace
