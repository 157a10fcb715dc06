// The text forms of a text layer's format and of a layer's filter list: the exact strings written, round
// trips of every field and parameter type (also under a decimal-comma locale), and damaged lists, which
// are refused whole instead of stopping the program.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "store/CDatabase.h"
#include "store_test_support.h"
#include "support/locale_support.h"

namespace {

using store_test::StdoutCapture;

// Every field the golden line writes as non-zero is set here; the rest stay zero from
// value-initialisation. Both colours are 0xFF208060, written in decimal as 4280320096.
DRAWING_TEXT_FORMAT GoldenFormat() {
    DRAWING_TEXT_FORMAT f{};
    f.FontColor = f.EdgeColor = 0xFF208060u;
    f.Spacing = 1.0f;
    f.BPx0 = 0, f.BPy0 = 100, f.BPx1 = 50, f.BPy1 = 100, f.BPx2 = 700, f.BPy2 = 100, f.BPx3 = 800,
    f.BPy3 = 100;
    f.EScale = 1.0f;
    f.EWidth = 2.0f;
    f.LineW = 400;
    f.LineS = 1.0f;
    return f;
}

// Fields in fixed order, one key=value each: integers and colours in decimal, floats with six
// decimals and a point, and no blank after the last token.
const char* const kGoldenFormat =
    "FontColor=4280320096 EdgeColor=4280320096 TxtMode=0 Spacing=1.000000 BPx0=0.000000 BPy0=100.000000 "
    "BPx1=50.000000 BPy1=100.000000 BPx2=700.000000 BPy2=100.000000 BPx3=800.000000 BPy3=100.000000 bEdge=0 "
    "bEFilled=0 EScale=1.000000 EWidth=2.000000 Align=0 LineW=400 LineS=1.000000 TextStyleIndex=0";

TEST(TextFormatCodec, WritesTheGoldenLineWithoutTrailingBlankInEveryLocale) {
    const DRAWING_TEXT_FORMAT format = GoldenFormat();
    EXPECT_EQ(CDatabase::SerialStringDrawingTextFormat(&format), kGoldenFormat);
    ScopedCommaLocale comma;
    // The same bytes under a decimal-comma locale show that the float formatting does not follow
    // the locale.
    EXPECT_EQ(CDatabase::SerialStringDrawingTextFormat(&format), kGoldenFormat) << "comma locale";
}

// Integers must match exactly. Floats may differ by 5e-7, half a unit of the sixth decimal the
// text keeps, plus a relative 1e-7 for float rounding at large magnitudes such as 3e7.
void ExpectSameFormat(const DRAWING_TEXT_FORMAT& a, const DRAWING_TEXT_FORMAT& b) {
    EXPECT_EQ(a.FontColor, b.FontColor);
    EXPECT_EQ(a.EdgeColor, b.EdgeColor);
    EXPECT_EQ(a.TxtMode, b.TxtMode);
    EXPECT_EQ(a.bEdge, b.bEdge);
    EXPECT_EQ(a.bEFilled, b.bEFilled);
    EXPECT_EQ(a.Align, b.Align);
    EXPECT_EQ(a.LineW, b.LineW);
    EXPECT_EQ(a.TextStyleIndex, b.TextStyleIndex);
    // Both arrays list the twelve float fields in the same order, which the index loop relies on.
    const float fa[] = {a.Spacing, a.BPx0, a.BPy0, a.BPx1,   a.BPy1,   a.BPx2,
                        a.BPy2,    a.BPx3, a.BPy3, a.EScale, a.EWidth, a.LineS};
    const float fb[] = {b.Spacing, b.BPx0, b.BPy0, b.BPx1,   b.BPy1,   b.BPx2,
                        b.BPy2,    b.BPx3, b.BPy3, b.EScale, b.EWidth, b.LineS};
    for (int i = 0; i < 12; ++i)
        EXPECT_NEAR(fa[i], fb[i], 5e-7 + std::abs(fb[i]) * 1e-7) << "float field " << i;
}

TEST(TextFormatCodec, RoundTripsEveryFieldIntegersExactlyFloatsToSixDecimals) {
    DRAWING_TEXT_FORMAT extreme{};
    extreme.FontColor = 4294967295u;
    extreme.EdgeColor = 0;
    // INT_MIN is spelled as -2147483647 - 1 because the literal 2147483648 does not fit in int.
    extreme.TxtMode = -2147483647 - 1;
    extreme.bEdge = 1;
    extreme.bEFilled = -1;
    extreme.Align = 3;
    extreme.LineW = 2147483647;
    extreme.TextStyleIndex = 11;
    float* floats[] = {&extreme.Spacing, &extreme.BPx0,   &extreme.BPy0,   &extreme.BPx1,
                       &extreme.BPy1,    &extreme.BPx2,   &extreme.BPy2,   &extreme.BPx3,
                       &extreme.BPy3,    &extreme.EScale, &extreme.EWidth, &extreme.LineS};
    // One value per float field, mixing signs, a large 3e7, a tiny 1e-6 and exact binary fractions
    // that six decimals carry over unchanged.
    const float values[] = {0.125f, -1234.5f, 3e7f, -0.000001f, 99999.984375f, 0.5f,
                            -0.25f, 1e-3f,    7.0f, 2.75f,      0.0f,          -3.5f};
    for (int i = 0; i < 12; ++i) *floats[i] = values[i];
    for (const DRAWING_TEXT_FORMAT& original : {GoldenFormat(), extreme}) {
        for (bool comma : {false, true}) {
            std::unique_ptr<ScopedCommaLocale> locale;
            // The locale is set before both writing and reading, so neither direction may depend
            // on the decimal separator.
            if (comma) locale = std::make_unique<ScopedCommaLocale>();
            const std::string text = CDatabase::SerialStringDrawingTextFormat(&original);
            DRAWING_TEXT_FORMAT decoded{};
            // Filling with 0x5A makes a field the decoder skips show as a mismatch instead of
            // passing as zero.
            std::memset(&decoded, 0x5A, sizeof decoded);
            EXPECT_EQ(CDatabase::DecodeStringToDrawingTextFormat(text, &decoded), 0);
            SCOPED_TRACE(text + (comma ? " (comma locale)" : ""));
            ExpectSameFormat(decoded, original);
        }
    }
    // Six decimals: what lies below them is gone.
    DRAWING_TEXT_FORMAT tiny = GoldenFormat();
    // 0.0000004 lies below the sixth decimal and rounds to 0.000000; the trailing blank in the
    // search makes it the whole token.
    tiny.Spacing = 0.0000004f;
    EXPECT_NE(CDatabase::SerialStringDrawingTextFormat(&tiny).find("Spacing=0.000000 "), std::string::npos);
}

TEST(TextFormatCodec, ShortTextLeavesTheMissingFields) {
    DRAWING_TEXT_FORMAT format = GoldenFormat();
    // Values fill fields by position, not by key: the first token's 7 lands in FontColor and the
    // second's 8 in EdgeColor, while fields past the end of the text keep their golden values.
    CDatabase::DecodeStringToDrawingTextFormat("X=7 EdgeColor=8", &format);
    EXPECT_EQ(format.FontColor, 7u); // keys are not compared
    EXPECT_EQ(format.EdgeColor, 8u);
    EXPECT_EQ(format.LineW, 400);
    EXPECT_EQ(format.BPx3, 800.0f);
    // Empty text changes nothing: FontColor keeps the 7 from before.
    CDatabase::DecodeStringToDrawingTextFormat("", &format);
    EXPECT_EQ(format.FontColor, 7u);
}

// ---- filter lists ----

UNI_VARIABLE Param(const char* name, int type) {
    // Value-initialised, so the value union starts at zero; copying at most size-1 bytes keeps the
    // final zero as terminator.
    UNI_VARIABLE p{};
    std::strncpy(p.szName, name, sizeof p.szName - 1);
    p.nType = type;
    return p;
}

// Builds a filter with Type 0 and the given parameters; these are the fields the codec writes for
// each filter.
_structAlgorithmItem Filter(int id, const char* name, std::vector<UNI_VARIABLE> params) {
    _structAlgorithmItem item;
    item.nAlgorithm = id;
    item.Name = name;
    item.Type = 0;
    item.vectorParam = std::move(params);
    return item;
}

// The catalogue's own records with their values at the defaults.
_structAlgorithmItem Catalogued(ENUM_IMAGE_ALGORITHM id) {
    _structAlgorithmItem item;
    // An id the catalogue does not know fails the test but still returns the default-constructed
    // item.
    EXPECT_EQ(CImageFilterInfo::GetImageFilterInfoInstance()->GetAlogorithmItem(id, item), 0);
    return item;
}

// Layout: FiltersCount, then per filter nAlgorithm, Name, Type and ParamsCount, then per parameter
// ParaType followed by name=value; every token, the last included, ends with a blank. Grayscale's
// one catalogued parameter is opacity, set here to 0.5.
TEST(FilterListCodec, WritesTheGoldenListsWithTrailingBlank) {
    _structAlgorithmItem grey = Catalogued(IMAGE_ALGORITHM_GRAYSCALE);
    grey.vectorParam[0].varValue.fValue = 0.5f;
    const std::string one = "FiltersCount=1 nAlgorithm=3 Name=Grayscale Type=0 ParamsCount=1 ParaType=1 "
                            "opacity=0.500000 ";
    EXPECT_EQ(CDatabase::SerialStringAlgorithms({grey}), one);
    // MonoChrome goes in at its catalogue defaults: two floats and an RGB colour.
    const _structAlgorithmItem mono = Catalogued(IMAGE_ALGORITHM_MONOCHROME);
    EXPECT_EQ(CDatabase::SerialStringAlgorithms({grey, mono}),
              "FiltersCount=2 nAlgorithm=3 Name=Grayscale Type=0 ParamsCount=1 ParaType=1 opacity=0.500000 "
              "nAlgorithm=12 Name=MonoChrome Type=0 ParamsCount=3 ParaType=1 opacity=1.000000 ParaType=1 "
              "intensity=1.000000 ParaType=4 filterColor=5275808 ");
    // An empty list is the count token alone.
    EXPECT_EQ(CDatabase::SerialStringAlgorithms({}), "FiltersCount=0 ");
    ScopedCommaLocale comma;
    EXPECT_EQ(CDatabase::SerialStringAlgorithms({grey}), one) << "comma locale";
}

TEST(FilterListCodec, WritesEachParameterTypesValueToken) {
    // One filter with a single parameter named v per case; only the union member of that type is
    // set, and each expected text is what follows the fixed filter header.
    struct Case {
        int type;
        const char* expected;
    } cases[] = {
        {PARAM_TYPE_INT, "ParaType=0 v=-42 "},
        {PARAM_TYPE_FLOAT, "ParaType=1 v=0.000000 "},
        {PARAM_TYPE_TEXT, "ParaType=2 v=word "},
        {PARAM_TYPE_TEXT_8, "ParaType=8 v=word "},
        {PARAM_TYPE_RGBA, "ParaType=3 v=4294967295 "},
        {PARAM_TYPE_RGB, "ParaType=4 v=4294967295 "},
        {5, "ParaType=5 ParaType=5 "},
        {6, "ParaType=6 ParaType=6 "},
        {9, "ParaType=9 ParaType=9 "},
        {-1, "ParaType=-1 ParaType=-1 "},
    };
    // Integers print signed, the float 0.0000004 as 0.000000, both text types as written and both
    // colour types unsigned, so all-ones is 4294967295; for types 5, 6, 9 and -1 a second ParaType
    // token stands where name=value would be.
    for (const Case& c : cases) {
        UNI_VARIABLE p = Param("v", c.type);
        if (c.type == PARAM_TYPE_INT) p.varValue.nValue = -42;
        if (c.type == PARAM_TYPE_FLOAT) p.varValue.fValue = 0.0000004f;
        if (c.type == PARAM_TYPE_TEXT || c.type == PARAM_TYPE_TEXT_8) std::strcpy(p.varValue.szText, "word");
        if (c.type == PARAM_TYPE_RGBA || c.type == PARAM_TYPE_RGB) p.varValue.uColor = 4294967295u;
        const std::string text = CDatabase::SerialStringAlgorithms({Filter(1, "F", {p})});
        EXPECT_EQ(text, std::string("FiltersCount=1 nAlgorithm=1 Name=F Type=0 ParamsCount=1 ") + c.expected);
    }
}

// A catalogue with a parameter of every type that carries a value, and the invalid type 5 as a placeholder.
std::vector<_structAlgorithmItem> TestCatalogue() {
    // Type 5 carries the value 77, which a decode must take from this catalogue because the writer
    // emits no value for it.
    UNI_VARIABLE placeholder = Param("p", 5);
    placeholder.varValue.nValue = 77;
    // Filters 1, 2 and 3: Every has one parameter per value-carrying type plus the placeholder,
    // Small one float, Reserved one parameter of the reserved type used by the refusal cases.
    return {Filter(1, "Every",
                   {Param("i", PARAM_TYPE_INT), Param("f", PARAM_TYPE_FLOAT), Param("t", PARAM_TYPE_TEXT),
                    Param("rgba", PARAM_TYPE_RGBA), Param("rgb", PARAM_TYPE_RGB), placeholder,
                    Param("t8", PARAM_TYPE_TEXT_8)}),
            Filter(2, "Small", {Param("f", PARAM_TYPE_FLOAT)}),
            Filter(3, "Reserved", {Param("r", PARAM_TYPE_RESERVED)})};
}

TEST(FilterListCodec, RoundTripsEveryParameterTypeAndAppends) {
    const std::vector<_structAlgorithmItem> catalogue = TestCatalogue();
    _structAlgorithmItem every = catalogue[0];
    // INT_MIN as the hardest signed value for the integer token.
    every.vectorParam[0].varValue.nValue = -2147483647 - 1;
    every.vectorParam[1].varValue.fValue = 0.0000004f; // written as 0.000000
    std::strcpy(every.vectorParam[2].varValue.szText, "plain-text_1");
    every.vectorParam[3].varValue.uColor = 4294967295u;
    every.vectorParam[4].varValue.uColor = 0xFF208060u;
    every.vectorParam[5].varValue.nValue = 5; // not written: decodes to the catalogue's 77
    // Text holding '=' must come back whole from the token t8=x=y.
    std::strcpy(every.vectorParam[6].varValue.szText, "x=y");
    _structAlgorithmItem small = catalogue[1];
    small.vectorParam[0].varValue.fValue = -1234.5f;

    for (bool comma : {false, true}) {
        std::unique_ptr<ScopedCommaLocale> locale;
        if (comma) locale = std::make_unique<ScopedCommaLocale>();
        const std::string text = CDatabase::SerialStringAlgorithms({every, small});
        std::vector<_structAlgorithmItem> decoded = {catalogue[1], catalogue[1]}; // kept in front
        // Decoding appends to the vector it is given, so the two filters land at indices 2 and 3
        // behind the two kept entries.
        ASSERT_EQ(CDatabase::DecodeStringToAlgorithms(text, decoded, catalogue), 0) << text;
        ASSERT_EQ(decoded.size(), 4u);
        const std::vector<UNI_VARIABLE>& p = decoded[2].vectorParam;
        EXPECT_EQ(decoded[2].nAlgorithm, 1);
        EXPECT_EQ(decoded[2].Name, "Every");
        EXPECT_EQ(p[0].varValue.nValue, -2147483647 - 1);
        EXPECT_EQ(p[1].varValue.fValue, 0.0f);
        EXPECT_STREQ(p[2].varValue.szText, "plain-text_1");
        EXPECT_EQ(p[3].varValue.uColor, 4294967295u);
        EXPECT_EQ(p[4].varValue.uColor, 0xFF208060u);
        EXPECT_EQ(p[5].varValue.nValue, 77);
        EXPECT_STREQ(p[6].varValue.szText, "x=y");
        EXPECT_EQ(decoded[3].vectorParam[0].varValue.fValue, -1234.5f);
    }
}

// Called without a catalogue, the names are matched against the program's own catalogue, which
// also supplies what the text lacks, such as nValidMask.
TEST(FilterListCodec, DecodesTheGoldenListAgainstTheCatalogue) {
    std::vector<_structAlgorithmItem> decoded;
    ASSERT_EQ(
        CDatabase::DecodeStringToAlgorithms(
            "FiltersCount=2 nAlgorithm=3 Name=Grayscale Type=0 ParamsCount=1 ParaType=1 opacity=0.500000 "
            "nAlgorithm=12 Name=MonoChrome Type=0 ParamsCount=3 ParaType=1 opacity=1.000000 ParaType=1 "
            "intensity=0.250000 ParaType=4 filterColor=4280320096 ",
            decoded),
        0);
    ASSERT_EQ(decoded.size(), 2u);
    EXPECT_EQ(decoded[0].vectorParam[0].varValue.fValue, 0.5f);
    EXPECT_EQ(decoded[1].vectorParam[1].varValue.fValue, 0.25f);
    EXPECT_EQ(decoded[1].vectorParam[2].varValue.uColor, 0xFF208060u);
    EXPECT_EQ(decoded[1].vectorParam[2].nValidMask,
              Catalogued(IMAGE_ALGORITHM_MONOCHROME).vectorParam[2].nValidMask);
}

TEST(FilterListCodec, EmptyListsAppendNothing) {
    // An empty text, a zero count, a negative count and an unreadable count all return 0 and leave
    // the three entries untouched; the stray nAlgorithm token after -3 is not read as a filter.
    for (const char* text : {"", "FiltersCount=0 ", "FiltersCount=-3 nAlgorithm=1", "FiltersCount=abc"}) {
        std::vector<_structAlgorithmItem> filters = TestCatalogue();
        EXPECT_EQ(CDatabase::DecodeStringToAlgorithms(text, filters, TestCatalogue()), 0) << text;
        EXPECT_EQ(filters.size(), 3u) << text;
    }
}

TEST(FilterListCodec, RefusesListsThatDoNotMatchTheCatalogueWithoutStopping) {
    // One well-formed Small filter; the damaged cases below are built from it by changing a token
    // or cutting it short.
    const std::string small = "nAlgorithm=2 Name=Small Type=0 ParamsCount=1 ParaType=1 f=0.5 ";
    const char* damaged[] = {
        "FiltersCount=1 nAlgorithm=2 Name=Nope Type=0 ParamsCount=1 ParaType=1 f=0.5 ",   // unknown name
        "FiltersCount=1 nAlgorithm=1 Name=Small Type=0 ParamsCount=1 ParaType=1 f=0.5 ",  // id mismatch
        "FiltersCount=1 nAlgorithm=2 Name=Small Type=0 ParamsCount=2 ParaType=1 f=0.5 ",  // count mismatch
        "FiltersCount=1 nAlgorithm=2 Name=Small Type=0 ParamsCount=x ParaType=1 f=0.5 ",  // count unreadable
        "FiltersCount=1 nAlgorithm=2 Name=Small Type=0 ParamsCount=1 ParaType=4 f=5 ",    // type mismatch
        "FiltersCount=1 nAlgorithm=2 Name=Small Type=0 ParamsCount=1 ParaType=one f=5 ",  // type unreadable
        "FiltersCount=1 nAlgorithm=3 Name=Reserved Type=0 ParamsCount=1 ParaType=7 r=1 ", // reserved type
        "FiltersCount=1 nAlgorithm=2 Name=Small Type=0 ParamsCount=1 ParaType=1",         // value missing
        "FiltersCount=1 nAlgorithm=2 Name=Small",                                         // cut short
        "FiltersCount=2 nAlgorithm=2 Name=Small Type=0 ParamsCount=1 ParaType=1 f=0.5 ",  // a filter missing
        "FiltersCount=2000000000 ",                                                       // absurd count
    };
    // Each damaged list returns -1, leaves the one entry already in the vector alone, so no filter
    // is half appended, and prints "filter list ignored" to standard output, read back through the
    // capture's Text().
    for (const std::string text : damaged) {
        std::vector<_structAlgorithmItem> filters = {TestCatalogue()[1]};
        StdoutCapture out;
        EXPECT_EQ(CDatabase::DecodeStringToAlgorithms(text, filters, TestCatalogue()), -1) << text;
        EXPECT_EQ(filters.size(), 1u) << text;
        EXPECT_NE(out.Text().find("filter list ignored"), std::string::npos) << text;
    }
    // The good list the cases are cut from decodes.
    std::vector<_structAlgorithmItem> filters;
    // With the count prefix the same filter decodes and appends exactly one entry.
    EXPECT_EQ(CDatabase::DecodeStringToAlgorithms("FiltersCount=1 " + small, filters, TestCatalogue()), 0);
    EXPECT_EQ(filters.size(), 1u);
}

} // namespace
