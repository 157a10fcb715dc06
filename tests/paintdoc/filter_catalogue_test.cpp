// The filter catalogue: every row as stored documents and the editor expect it, the lookups and their
// misses, the range checks of the VLD_ queries, and equality of parameters and filter records.
#include "gpu/CImageFilterInfo.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// One expected parameter; a float row fills def, min and max and leaves colour at 0, while a
// colour row fills only colour, so the checks below read just the fields that match its type.
struct ParamRow {
    const char* name;
    int type;
    float def, min, max; // floats
    uint32_t colour;     // RGB defaults
};

// One expected catalogue row: the algorithm id, its exact stored name, and only the parameters
// after the leading "opacity" entry, which every item carries and which is checked on its own.
struct AlgorithmRow {
    int id;
    const char* name;
    std::vector<ParamRow> params; // after "opacity"
};

// Float row: its type is PARAM_TYPE_FLOAT and its colour is left at 0.
ParamRow F(const char* name, float def, float min, float max) {
    return {name, PARAM_TYPE_FLOAT, def, min, max, 0};
}
// Colour row: its type is PARAM_TYPE_RGB and its three floats are 0.
ParamRow C(const char* name, uint32_t colour) { return {name, PARAM_TYPE_RGB, 0, 0, 0, colour}; }

// Rows in catalogue position order, which is not id order. Ids 2 and 16 are absent, and id 21 sits
// at position 16, ahead of ids 19 and 20. A HalfTone lookup therefore gives id 20 but index 18.
// Names are spelled as the catalogue stores them, since name lookup is exact.
const std::vector<AlgorithmRow>& Expected() {
    // Static, so the table is built once and shared by every test that calls Expected().
    static const std::vector<AlgorithmRow> rows = {
        {1, "Negative", {}},
        {3, "Grayscale", {}},
        {4, "Brightness", {F("brightness", 0, -1, 1)}},
        {5, "Contrast", {F("contrast", 1, 0, 2)}},
        {6, "Exposure", {F("exposure", 0, -1, 1.5f)}},
        {7, "Gamma", {F("gamma", 1, 0.5f, 1.5f)}},
        {8, "HighlightShadow", {F("shadows", 0, -1, 1), F("highlights", 1, 0, 2)}},
        {9, "Hue", {F("hueAdjust", 1.5707963f, 0, 6.283185f)}},
        {10, "Haze", {F("distance", 0.2f, 0, 1), F("slope", 0, -1, 1)}},
        {11,
         "Levels",
         {C("min", 0), C("mid", 0x808080), C("maxInput", 0xFFFFFF), C("minOutput", 0),
          C("maxOutput", 0xFFFFFF)}},
        {12, "MonoChrome", {F("intensity", 1, 0, 2), C("filterColor", 5275808)}},
        {13, "Opactiy", {}},
        {14, "RGBFilter", {F("red", 1, 0, 2), F("green", 1, 0, 2), F("blue", 1, 0, 2)}},
        {15, "PixellatePosition", {}},
        {17, "Saturation", {F("saturation", 0.5f, 0, 1)}},
        {18, "WhiteBallance", {F("temperature", 5000, 1000, 8000), F("tint", 0, -1, 1)}},
        {21, "BulgeDistortion", {F("aspectRatio", 1, 0, 2), F("radius", 0.5f, 0, 1), F("scale", 1, 0, 2)}},
        {19,
         "CrossHatch",
         {F("crossHatchSpacing", 0.03f, 0.005f, 0.1f), F("lineWidth", 0.003f, 0.00005f, 0.01f)}},
        {20,
         "HalfTone",
         {F("fractionalWidthOfPixel", 1, 0, 2), F("aspectRatio", 1, 0, 2), F("dotScaling", 1, 0, 2)}},
    };
    return rows;
}

TEST(FilterCatalogue, EveryRowAsStored) {
    const CImageFilterInfo* info = CImageFilterInfo::GetImageFilterInfoInstance();
    // Both counts must be 19, the length of Expected(); the loop below relies on that bound.
    ASSERT_EQ(VLD_GetSupportedCount(), 19);
    ASSERT_EQ(VLD_GetAlgorithmSupportedCount(), 19);
    for (int index = 0; index < 19; ++index) {
        const AlgorithmRow& row = Expected()[static_cast<size_t>(index)];
        SCOPED_TRACE(row.name);
        // Prefilled so that a name query which writes nothing fails the comparison.
        char name[64] = "garbage";
        EXPECT_EQ(VLD_GetAlgorithmName(index, name), 0);
        EXPECT_STREQ(name, row.name);
        // Starts at -1 so that a lookup which never sets it is caught; it must come back as the
        // position, not the id.
        int found = -1;
        EXPECT_EQ(VLD_GetAlgorithmFromName(row.name, found), row.id);
        EXPECT_EQ(found, index);
        EXPECT_EQ(info->s_ShaderFile[index].nAlgorithm, row.id);
        EXPECT_STREQ(info->s_ShaderFile[index].szVertexShader, "normal.vsh");

        _structAlgorithmItem item;
        // The item is looked up by id, not by position, so the row's id is cast to the enum.
        ASSERT_EQ(info->GetAlogorithmItem(static_cast<ENUM_IMAGE_ALGORITHM>(row.id), item), 0);
        EXPECT_EQ(item.Type, 0);
        // The item holds opacity plus the row's parameters. GetParamCount counts opacity, but
        // VLD_GetParamCount does not: Levels gives 6 and 5.
        ASSERT_EQ(item.vectorParam.size(), row.params.size() + 1);
        EXPECT_EQ(info->GetParamCount(index), static_cast<int>(row.params.size()) + 1);
        EXPECT_EQ(VLD_GetParamCount(index), static_cast<int>(row.params.size()));
        const UNI_VARIABLE& opacity = item.vectorParam[0];
        EXPECT_STREQ(opacity.szName, "opacity");
        EXPECT_EQ(opacity.nType, PARAM_TYPE_FLOAT);
        EXPECT_EQ(opacity.nValidMask, 7);
        EXPECT_EQ(opacity.varDefault.fValue, 1.0f);
        EXPECT_EQ(opacity.varMin.fValue, 0.0f);
        EXPECT_EQ(opacity.varMax.fValue, 1.0f);
        for (size_t p = 0; p < row.params.size(); ++p) {
            const ParamRow& want = row.params[p];
            // The parameter index of VLD_GetParamInfo skips opacity, so 0 names the first
            // parameter after it.
            const UNI_VARIABLE got = VLD_GetParamInfo(index, static_cast<int>(p));
            SCOPED_TRACE(want.name);
            EXPECT_STREQ(got.szName, want.name);
            EXPECT_EQ(got.nType, want.type);
            if (want.type == PARAM_TYPE_FLOAT) {
                EXPECT_EQ(got.nValidMask, 7);
                EXPECT_EQ(got.varDefault.fValue, want.def); // exact: these reach stored files
                EXPECT_EQ(got.varMin.fValue, want.min);
                EXPECT_EQ(got.varMax.fValue, want.max);
                // A fresh parameter's current value equals its default.
                EXPECT_EQ(got.varValue.fValue, want.def);
            } else {
                // Colour parameters: only the mask, the default and the value are compared.
                EXPECT_EQ(got.nValidMask, 1);
                EXPECT_EQ(got.varDefault.uColor, want.colour);
                EXPECT_EQ(got.varValue.uColor, want.colour);
            }
        }
    }
    // The Hue constants are one float step below pi/2 and 2 pi.
    const UNI_VARIABLE hue = VLD_GetParamInfo(7, 0);
    // Compares raw bit patterns, copied with memcpy, so a literal that rounds to a neighbouring
    // float fails. Index 7 is Hue and parameter 0 is its default.
    uint32_t def, max;
    std::memcpy(&def, &hue.varDefault.fValue, 4);
    std::memcpy(&max, &hue.varMax.fValue, 4);
    EXPECT_EQ(def, 0x3FC90FDAu);
    EXPECT_EQ(max, 0x40C90FDAu);
}

// A miss returns -1 and leaves the index output at its sentinel 42; only a hit overwrites it.
TEST(FilterCatalogue, LookupMissesLeaveOutputsAlone) {
    int index = 42;
    EXPECT_EQ(VLD_GetAlgorithmFromName("Halftone", index), -1); // case matters
    EXPECT_EQ(VLD_GetAlgorithmFromName("", index), -1);
    EXPECT_EQ(VLD_GetAlgorithmFromName(nullptr, index), -1);
    EXPECT_EQ(index, 42);
    EXPECT_EQ(VLD_GetAlgorithmFromName("HalfTone", index), 20);
    EXPECT_EQ(index, 18);

    // Named "kept" so that a miss which writes into the item shows up.
    _structAlgorithmItem untouched;
    untouched.Name = "kept";
    // Ids 0, 2 and 16 are gaps in the catalogue, 22 lies past the last id, and -1 is negative.
    for (int id : {0, 2, 16, 22, -1}) {
        EXPECT_EQ(CImageFilterInfo::GetImageFilterInfoInstance()->GetAlogorithmItem(
                      static_cast<ENUM_IMAGE_ALGORITHM>(id), untouched),
                  -1)
            << id;
    }
    EXPECT_EQ(untouched.Name, "kept");
    EXPECT_EQ(untouched.nAlgorithm, -1);
}

TEST(FilterCatalogue, QueriesOutsideTheCatalogueAreRefused) {
    // Refused queries must return an all-zero UNI_VARIABLE, compared byte for byte, padding and
    // name buffer included.
    const UNI_VARIABLE zero{};
    const struct {
        int index, param;
    } outside[] = {{-1, 0}, {19, 0}, {1000000, 0}, {0, 0}, {6, 2}, {6, -1}, {9, 5}, {2, -2147483647 - 1}};
    for (const auto& c : outside) {
        const UNI_VARIABLE got = VLD_GetParamInfo(c.index, c.param);
        EXPECT_EQ(std::memcmp(&got, &zero, sizeof got), 0) << c.index << "/" << c.param;
    }
    // In-range controls: VLD_GetAlgorithmParamInfo also skips opacity, so Levels parameter 4 is
    // maxOutput.
    EXPECT_STREQ(VLD_GetParamInfo(6, 0).szName, "shadows");
    EXPECT_STREQ(VLD_GetAlgorithmParamInfo(9, 4).szName, "maxOutput");
    // A refused name query returns -1 and clears the buffer to an empty string instead of leaving
    // "x" in it.
    for (int index : {-1, 19, 2147483647}) {
        char name[8] = "x";
        EXPECT_EQ(VLD_GetAlgorithmName(index, name), -1);
        EXPECT_STREQ(name, "");
        EXPECT_EQ(VLD_GetParamCount(index), -1);
        EXPECT_EQ(VLD_GetAlgorithmParamCount(index), -1);
        EXPECT_EQ(CImageFilterInfo::GetImageFilterInfoInstance()->GetParamCount(index), -1);
    }
    // A null buffer with a valid index still reports success.
    EXPECT_EQ(VLD_GetAlgorithmName(0, nullptr), 0);
}

// Returns a fresh copy of the catalogue item; a failed lookup is recorded as a test failure, not a
// stop.
_structAlgorithmItem Item(ENUM_IMAGE_ALGORITHM id) {
    _structAlgorithmItem item;
    EXPECT_EQ(CImageFilterInfo::GetImageFilterInfoInstance()->GetAlogorithmItem(id, item), 0);
    return item;
}

TEST(FilterCatalogue, EqualityOfRecords) {
    _structAlgorithmItem a = Item(IMAGE_ALGORITHM_GAMMA), b = Item(IMAGE_ALGORITHM_GAMMA);
    // vectorParam[1] is Gamma's own "gamma"; entry 0 is opacity.
    a.vectorParam[1].varValue.fValue = 1.2f;
    b.vectorParam[1].varValue.fValue = 1.2f;
    EXPECT_TRUE(IsAlgorithmEqual(a, b));
    b.Name = "renamed"; // names and Type are not compared
    b.Type = 5;
    EXPECT_TRUE(IsAlgorithmEqual(a, b));
    // 1.2000002f rounds to the float just above 1.2f, so values must match exactly, with no
    // tolerance.
    b.vectorParam[1].varValue.fValue = 1.2000002f;
    EXPECT_FALSE(IsAlgorithmEqual(a, b));

    _structAlgorithmItem levels1 = Item(IMAGE_ALGORITHM_LEVELS), levels2 = Item(IMAGE_ALGORITHM_LEVELS);
    EXPECT_TRUE(IsAlgorithmEqual(levels1, levels2));
    // Colour parameters are compared by uColor.
    levels2.vectorParam[2].varValue.uColor = 0x707070; // "mid" only
    EXPECT_FALSE(IsAlgorithmEqual(levels1, levels2));
    EXPECT_FALSE(IsAlgorithmEqual(a, levels1)); // different algorithms, different lengths: just unequal

    // Unlike whole records, single parameters are compared by name and by type as well as by
    // value.
    UNI_VARIABLE p = a.vectorParam[1], q = a.vectorParam[1];
    std::strcpy(q.szName, "other");
    EXPECT_FALSE(IsUnivariableEqual(p, q));
    q = p;
    q.nType = PARAM_TYPE_INT;
    EXPECT_FALSE(IsUnivariableEqual(p, q));
}

TEST(FilterCatalogueDeathTest, ProgrammingErrorsStop) {
    _structAlgorithmItem a = Item(IMAGE_ALGORITHM_GAMMA), b = Item(IMAGE_ALGORITHM_GAMMA);
    // Two Gamma records of different lengths count as a programming error, not as unequal.
    b.vectorParam.pop_back();
    EXPECT_DEATH(IsAlgorithmEqual(a, b), "Alg1.vectorParam.size\\(\\) == Alg2.vectorParam.size\\(\\)");
    UNI_VARIABLE text = a.vectorParam[0];
    // A text parameter stops the comparison even against itself; the death output must contain
    // "false".
    text.nType = PARAM_TYPE_TEXT;
    EXPECT_DEATH(IsUnivariableEqual(text, text), "false");
}

} // namespace
