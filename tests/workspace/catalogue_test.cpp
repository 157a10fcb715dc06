// The filter catalogue and its flat interface: the catalogue's contents where the workspace relies on
// them, agreement with the filters it names, handles with their guards, drawing, and the equality tests.
#include "result/CAImageFilterInfo.h"

#include "platform/imaging/image_filter.h"

#include "support/death_test_support.h"
#include "support/rgba_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// One parameter count for each of the 19 catalogue indices, checked in order against the flat
// interface.
TEST(FilterCatalogue, EntriesAndTheirParameters) {
    ASSERT_EQ(GetFiltersCount(), 19);
    EXPECT_EQ(CAImageFilterInfo::GetImageFilterInfoInstance()->items().size(), 19u);
    const int counts[19] = {1, 1, 1, 2, 3, 1, 1, 1, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1, 2};
    for (int i = 0; i < 19; ++i)
        EXPECT_EQ(GetFilterParaCount(i), counts[i]) << GetFilterName(i).toStdString();
    EXPECT_EQ(GetFilterName(0), "Disc Blur");
    EXPECT_EQ(GetFilterName(9), "Color Invert");
    EXPECT_EQ(GetFilterName(18), "Vignette");

    // Parameter indices past the end or negative give a null name, and a negative index gives a
    // default of 0.
    EXPECT_TRUE(GetFilterParamName(4, 3).isNull());
    EXPECT_TRUE(GetFilterParamName(4, -1).isNull());
    EXPECT_EQ(GetFilterParamName(8, 0), "Angle"); // the vibrance amount's label
    EXPECT_EQ(GetFilterParamMax(9, 0), 0);
    EXPECT_EQ(GetFilterParamMin(5, 0), -1);
    EXPECT_EQ(GetFilterParamDefault(6, 0), 0.75f);
    EXPECT_EQ(GetFilterParamMax(8, 0), 1);
    EXPECT_EQ(GetFilterParamDefault(4, 1), 1); // brightness: the catalogue's 1, not the filter's 0
    EXPECT_EQ(GetFilterParamMax(3, 1), 360);
    EXPECT_EQ(GetFilterParamDefault(0, -1), 0);

    // A parameter counts as scaled only where the table says so. Out-of-range indices (3,2) and
    // (3,-1) give false rather than failing.
    const struct {
        int filter, param;
        bool scaled;
    } scaled[] = {{0, 0, true},   {1, 0, true},  {2, 0, true},  {3, 0, true},  {3, 1, false},
                  {18, 0, false}, {4, 0, false}, {3, 2, false}, {3, -1, false}};
    for (const auto& k : scaled)
        EXPECT_EQ(isFilterParamEffectByScale(k.filter, k.param), k.scaled) << k.filter << "," << k.param;
}

// Every catalogue key is one the named filter has, and the filter's own default is the catalogue's except
// for brightness (the filter adds it: its default is 0).
TEST(FilterCatalogue, AgreesWithTheFiltersItNames) {
    // Each catalogue item must name a filter the imaging layer knows, with the same keys in the
    // same positions. The catalogue stores its default as raw bytes, read back here as a float.
    for (const _AstructAlgorithmItem& item : CAImageFilterInfo::GetImageFilterInfoInstance()->items()) {
        auto filter = imaging::ImageFilter::withName(item.filterName);
        ASSERT_NE(filter, nullptr) << item.filterName;
        EXPECT_EQ(filter->inputKeys().size(), item.vectorParam.size()) << item.filterName;
        for (std::size_t j = 0; j < item.vectorParam.size(); ++j) {
            const AUNI_VARIABLE& p = item.vectorParam[j];
            EXPECT_EQ(filter->inputKeys()[j], p.inputKey) << item.filterName;
            float catalogueDefault = 0;
            std::memcpy(&catalogueDefault, p.defaultValue, sizeof catalogueDefault);
            const float expected = std::strcmp(p.inputKey, "inputBrightness") == 0 ? 0.0f : catalogueDefault;
            EXPECT_EQ(filter->defaultValue(p.inputKey), expected) << item.filterName << " " << p.inputKey;
            // Every parameter of every entry has mask 7 and the float type.
            EXPECT_EQ(p.mask, 7);
            EXPECT_EQ(p.type, kParamTypeFloat);
        }
    }
}

// Index 4's handle reads the filter's defaults (1 and 0), not the catalogue's 1 for brightness.
TEST(FilterCatalogue, HandlesStartAtTheFiltersDefaultsAndGuardTheirParameters) {
    const imaging::FilterImage image(rgba_fixture::photo());
    void* controls = CreateFilterForImage(image, 4, 0);
    ASSERT_NE(controls, nullptr);
    EXPECT_EQ(GetImageFilterParm(controls, 0), 1);
    EXPECT_EQ(GetImageFilterParm(controls, 1), 0); // brightness starts at the filter's own 0
    EXPECT_FALSE(GetOutImage(controls).isNull());

    // The blur's one parameter starts at 10. Indices -1 and 1 fall outside it, so setting them
    // changes nothing and reading them gives 0.
    void* blur = CreateFilterForImage(image, 1, 123);
    EXPECT_EQ(GetImageFilterParm(blur, 0), 10);
    ModifyImageFilterParm(blur, 0, 0);
    EXPECT_EQ(GetImageFilterParm(blur, 0), 0);
    for (int bad : {-1, 1}) {
        ModifyImageFilterParm(blur, bad, 5);
        EXPECT_EQ(GetImageFilterParm(blur, bad), 0) << bad;
    }
    EXPECT_EQ(GetImageFilterParm(blur, 0), 0);
    EXPECT_EQ(rgba_fixture::maxDifference(GetOutImage(blur).pixels(), image.pixels()), 0); // radius 0
    // A null handle is accepted: setting does nothing, reading gives 0 and the output is null.
    ModifyImageFilterParm(nullptr, 0, 5);
    EXPECT_EQ(GetImageFilterParm(nullptr, 0), 0);
    EXPECT_TRUE(GetOutImage(nullptr).isNull());

    // A filter the imaging layer does not provide: nothing to set, read or take.
    void* unknown = CreateFilterForImageNamed(image, "CIUnknownFilter", 0);
    ASSERT_NE(unknown, nullptr);
    ModifyImageFilterParm(unknown, 0, 3);
    EXPECT_EQ(GetImageFilterParm(unknown, 0), 0);
    EXPECT_TRUE(GetOutImage(unknown).isNull());

    // Without an input image there is no output either.
    void* empty = CreateFilterForImage(imaging::FilterImage(), 0, 0);
    EXPECT_TRUE(GetOutImage(empty).isNull());
    EXPECT_EQ(GetImageFilterParm(empty, 0), 0);

    // Every handle made above is destroyed, including the unknown filter and the one with no input
    // image.
    for (void* handle : {controls, blur, unknown, empty}) DestroyImageFilter(handle);
}

// GetOutImage renders the current parameters at the moment of the call: the image taken at gamma 1
// equals the input and stays so after gamma becomes 2, while a new call differs.
TEST(FilterCatalogue, OutputFollowsTheParametersOnlyWhenReadAgain) {
    const imaging::FilterImage image(rgba_fixture::photo());
    void* gamma = CreateFilterForImage(image, 6, 0);
    ModifyImageFilterParm(gamma, 0, 1);
    const imaging::FilterImage stale = GetOutImage(gamma);
    ModifyImageFilterParm(gamma, 0, 2);
    EXPECT_EQ(rgba_fixture::maxDifference(stale.pixels(), image.pixels()), 0);
    EXPECT_GT(rgba_fixture::maxDifference(GetOutImage(gamma).pixels(), image.pixels()), 0);
    DestroyImageFilter(gamma);
}

TEST(FilterCatalogue, RenderMapsFromRectToInRect) {
    // Each pixel encodes its own column and row (10x+1, 10y+1), so any pixel landing in the wrong
    // place shows up as a difference.
    cv::Mat image(4, 4, CV_8UC4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) image.at<cv::Vec4b>(y, x) = cv::Vec4b(10 * x + 1, 10 * y + 1, 0, 255);
    cv::Mat canvas = rgba_fixture::flat(4, 4, {0, 0, 0, 0});
    // The image's top-left quarter (y up: y 2..4) into the canvas's bottom-right quarter.
    RenderCIImage(canvas, imaging::FilterImage(image), QRectF(2, 0, 2, 2), QRectF(0, 2, 2, 2));
    // The expected result is built in OpenCV's top-row-first coordinates: the source block at rows
    // and columns 0..1 lands at rows and columns 2..3.
    cv::Mat expected = rgba_fixture::flat(4, 4, {0, 0, 0, 0});
    image(cv::Rect(0, 0, 2, 2)).copyTo(expected(cv::Rect(2, 2, 2, 2)));
    EXPECT_EQ(rgba_fixture::maxDifference(canvas, expected), 0)
        << rgba_fixture::firstDifference(canvas, expected);
}

// The zero-initialised struct keeps the name terminated, since at most size-1 bytes are copied.
// The value bytes hold either the float or the int, depending on the type.
AUNI_VARIABLE variable(const char* name, std::int32_t type, std::int32_t intValue, float floatValue) {
    AUNI_VARIABLE v{};
    std::strncpy(v.name, name, sizeof v.name - 1);
    v.type = type;
    if (type == kParamTypeFloat)
        std::memcpy(v.value, &floatValue, sizeof floatValue);
    else
        std::memcpy(v.value, &intValue, sizeof intValue);
    return v;
}

// Floats are compared with a tolerance that accepts 0 against 5e-8 but not 2.0 against 2.001. A
// different name or type is always unequal. The int-typed cases compare exactly.
TEST(FilterCatalogue, ParameterEquality) {
    struct Case {
        AUNI_VARIABLE a, b;
        bool equal;
    } cases[] = {
        {variable("Radius", kParamTypeFloat, 0, 2.0f), variable("Radius", kParamTypeFloat, 0, 2.0f), true},
        {variable("Radius", kParamTypeFloat, 0, 2.0f), variable("Radius", kParamTypeFloat, 0, 2.001f), false},
        {variable("Radius", kParamTypeFloat, 0, 0.0f), variable("Radius", kParamTypeFloat, 0, 5e-8f), true},
        {variable("Radius", kParamTypeFloat, 0, 2.0f), variable("Angle", kParamTypeFloat, 0, 2.0f), false},
        {variable("Radius", kParamTypeFloat, 0, 2.0f), variable("Radius", kParamTypeInt, 0, 2.0f), false},
        {variable("Count", kParamTypeInt, 3, 0), variable("Count", kParamTypeInt, 3, 0), true},
        {variable("Count", kParamTypeInt3, 3, 0), variable("Count", kParamTypeInt3, 4, 0), false},
        {variable("Count", kParamTypeInt4, -7, 0), variable("Count", kParamTypeInt4, -7, 0), true},
    };
    for (Case& k : cases) EXPECT_EQ(IsUnivariableEqual(k.a, k.b), k.equal) << k.a.name << " " << k.b.name;

    // Entries 1 and 2 differ only in name, and entries 9 and 11 both have no parameters.
    auto items = CAImageFilterInfo::GetImageFilterInfoInstance()->items();
    EXPECT_TRUE(IsAlgorithmEqual(items[1], items[2]));  // "Radius" 10 both: entry names are not compared
    EXPECT_FALSE(IsAlgorithmEqual(items[0], items[1])); // "Radius" 8 and 10
    EXPECT_TRUE(IsAlgorithmEqual(items[9], items[11])); // no parameters
}

// Entry 3 has two parameters and entry 0 has one, so comparing them trips the size assertion. Type
// 2 asserts even between identical copies, and index 19 is one past the last entry.
TEST(FilterCatalogueDeathTest, ProgrammingErrorsStop) {
    auto items = CAImageFilterInfo::GetImageFilterInfoInstance()->items();
    EXPECT_DEATH(IsAlgorithmEqual(items[3], items[0]),
                 assertion_pattern("Alg1.vectorParam.size() == Alg2.vectorParam.size()"));
    AUNI_VARIABLE odd = variable("Odd", 2, 0, 0);
    AUNI_VARIABLE same = odd;
    EXPECT_DEATH(IsUnivariableEqual(odd, same), "Assertion failed");
    EXPECT_DEATH(GetFilterName(19), "Assertion failed");
}

} // namespace
