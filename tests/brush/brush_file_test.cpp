// Brush setting files: the line grammar (good and malformed lines, under a decimal-comma locale), the
// file reader, and the package reader over archives packed by the zip program at test time.
#include "brush.h"
#include "brush_file.h"
#include "brush_package_password.h"

#include "package_fixture.h"
#include "support/locale_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brush {
namespace {

struct Curve {
    int setting, input;
    std::vector<float> xs, ys;
};

struct LineCase {
    const char* name;
    std::string line;
    std::vector<std::pair<int, float>> bases; // settings expected changed from 0 (-1 setting: none)
    std::vector<Curve> curves;                // every curve expected on the brush
};

// Every base value and curve of `brush`, compared with what the case expects; everything else is 0.
void expect_brush(const Brush& brush, const LineCase& c) {
    for (int s = 0; s < BRUSH_SETTINGS_COUNT; s++) {
        float expected = 0.0f;
        for (const auto& [setting, value] : c.bases)
            if (setting == s) expected = value;
        EXPECT_FLOAT_EQ(brush.get_base_value(s), expected) << c.name << ": setting " << s;
        for (int i = 0; i < INPUT_COUNT; i++) {
            const CurvePoints& points = brush.get_mapping(s).curve(i);
            const Curve* want = nullptr;
            for (const Curve& curve : c.curves)
                if (curve.setting == s && curve.input == i) want = &curve;
            if (want == nullptr) {
                EXPECT_EQ(points.n, 0) << c.name << ": setting " << s << " input " << i;
                continue;
            }
            ASSERT_EQ(points.n, static_cast<int>(want->xs.size())) << c.name << ": input " << i;
            for (int k = 0; k < points.n; k++) {
                EXPECT_FLOAT_EQ(points.xvalues[k], want->xs[static_cast<std::size_t>(k)]) << c.name;
                EXPECT_FLOAT_EQ(points.yvalues[k], want->ys[static_cast<std::size_t>(k)]) << c.name;
            }
        }
    }
}

const Curve kPressure01{BRUSH_OPAQUE, INPUT_PRESSURE, {0, 1}, {0, 1}};

// Each case is applied to a fresh brush and checked in full, so a line must change exactly what it
// lists. Setting and input names match in any case ("capitals", "Stroke"). The value is read like
// atof: any run of spaces before it, and text after the number is ignored. A tab after the name, a
// missing value, or a leading blank without a bar drops the whole line.
std::vector<LineCase> line_cases() {
    // Curves need two to eight points with x never decreasing; equal x is allowed. A bad curve, or
    // a part too long to split out, is dropped alone, and later parts still apply. A line too long
    // as a whole sets nothing.
    return {
        {"plain", "radius_logarithmic 2.5", {{BRUSH_RADIUS_LOGARITHMIC, 2.5f}}, {}},
        {"capitals", "RADIUS_Logarithmic 2.5", {{BRUSH_RADIUS_LOGARITHMIC, 2.5f}}, {}},
        {"atof reading", "opaque    -0.75e0xyz", {{BRUSH_OPAQUE, -0.75f}}, {}},
        {"one curve", "opaque 0.5 | pressure (0 0), (1 1)", {{BRUSH_OPAQUE, 0.5f}}, {kPressure01}},
        {"no blanks", "opaque 0.5|pressure (0 0),(1 1)", {{BRUSH_OPAQUE, 0.5f}}, {kPressure01}},
        {"two curves",
         "opaque 0.5 | speed1 (0 0), (4 1) | random (0 -0.1), (1 0.1)",
         {{BRUSH_OPAQUE, 0.5f}},
         {{BRUSH_OPAQUE, INPUT_SPEED1, {0, 4}, {0, 1}}, {BRUSH_OPAQUE, INPUT_RANDOM, {0, 1}, {-0.1f, 0.1f}}}},
        {"eight points",
         "hardness 1 | Stroke (0 0), (1 1), (2 2), (3 3), (4 4), (5 5), (6 6), (7 7)",
         {{BRUSH_HARDNESS, 1.0f}},
         {{BRUSH_HARDNESS, INPUT_STROKE, {0, 1, 2, 3, 4, 5, 6, 7}, {0, 1, 2, 3, 4, 5, 6, 7}}}},
        {"equal x",
         "opaque 1 | pressure (0.5 0), (0.5 1)",
         {{BRUSH_OPAQUE, 1.0f}},
         {{BRUSH_OPAQUE, INPUT_PRESSURE, {0.5f, 0.5f}, {0, 1}}}},
        {"leading blank without bar", " opaque 0.5", {}, {}},
        {"leading blank with bar",
         " opaque 0.5 | pressure (0 0), (1 1)",
         {{BRUSH_OPAQUE, 0.5f}},
         {kPressure01}},
        {"unknown setting with curve", "opacity 0.5 | pressure (0 0), (1 1)", {}, {}},
        {"tab after name", "opaque\t0.5", {}, {}},
        {"no value space", "opaque", {}, {}},
        {"name too long", "opaque_opaque_opaque_opaque_opaque 1", {}, {}},
        // Malformed curves are dropped whole; the base part still applies.
        {"unknown input", "opaque 0.5 | tilt (0 0), (1 1)", {{BRUSH_OPAQUE, 0.5f}}, {}},
        {"input without space", "opaque 0.5 | pressure", {{BRUSH_OPAQUE, 0.5f}}, {}},
        {"one point", "opaque 0.5 | pressure (0 0)", {{BRUSH_OPAQUE, 0.5f}}, {}},
        {"nine points",
         "opaque 0.5 | pressure (0 0),(1 1),(2 2),(3 3),(4 4),(5 5),(6 6),(7 7),(8 8)",
         {{BRUSH_OPAQUE, 0.5f}},
         {}},
        {"decreasing x", "opaque 0.5 | pressure (1 0), (0 1)", {{BRUSH_OPAQUE, 0.5f}}, {}},
        {"trailing comma", "opaque 0.5 | pressure (0 0), (1 1),", {{BRUSH_OPAQUE, 0.5f}}, {}},
        {"doubled comma", "opaque 0.5 | pressure (0 0),, (1 1)", {{BRUSH_OPAQUE, 0.5f}}, {}},
        {"one number", "opaque 0.5 | pressure (0 0), (1)", {{BRUSH_OPAQUE, 0.5f}}, {}},
        {"not numbers", "opaque 0.5 | pressure (a b), (1 1)", {{BRUSH_OPAQUE, 0.5f}}, {}},
        {"nan x", "opaque 0.5 | pressure (nan 0), (1 1)", {{BRUSH_OPAQUE, 0.5f}}, {}},
        {"float overflow", "opaque 0.5 | pressure (0 0), (1e39 1)", {{BRUSH_OPAQUE, 0.5f}}, {}},
        {"x text too long",
         "opaque 0.5 | pressure (0 0), (0." + std::string(47, '0') + "1 1)",
         {{BRUSH_OPAQUE, 0.5f}},
         {}},
        {"good curve after bad",
         "opaque 0.5 | pressure (1 0), (0 1) | speed2 (0 0), (1 1)",
         {{BRUSH_OPAQUE, 0.5f}},
         {{BRUSH_OPAQUE, INPUT_SPEED2, {0, 1}, {0, 1}}}},
        {"part too long",
         "opaque 0.5 | pressure (0 0), (1 1)" + std::string(480, ' ') + "| speed2 (0 0), (1 1)",
         {{BRUSH_OPAQUE, 0.5f}},
         {{BRUSH_OPAQUE, INPUT_SPEED2, {0, 1}, {0, 1}}}},
        {"line too long", "opaque 0.5" + std::string(1014, ' '), {}, {}},
    };
}

// The table is rebuilt on each call, and each line goes to a new default Brush, so one case's
// values can never hide another's.
void apply_line_cases() {
    for (const LineCase& c : line_cases()) {
        Brush brush;
        ApplyBrushSettingLine(c.line.c_str(), &brush);
        expect_brush(brush, c);
    }
}

TEST(BrushFileLines, TableOfGoodAndBadLines) { apply_line_cases(); }

// The same table under a decimal-comma locale. A locale-bound reader would take "2.5" as 2, so
// passing shows that the line parser reads '.' decimals whatever the user locale is.
TEST(BrushFileLines, TableOfGoodAndBadLinesUnderACommaLocale) {
    ScopedCommaLocale locale;
    // Skips rather than fails when the machine has no such locale, since the plain-locale run
    // above still covers the grammar.
    if (!locale.active()) GTEST_SKIP() << "no decimal-comma locale on this machine";
    apply_line_cases();
}

// SetBaseValue returns the setting index on success, -1 when no space and value follow the name,
// and -2 for an unknown name. SetInputPara returns 0 (leading blanks allowed), -1 when nothing
// follows the input name, -2 for an unknown input and -3 for a bad point list.
TEST(BrushFileLines, PartFunctionsReportWhyAPartDoesNotFit) {
    Brush brush;
    EXPECT_EQ(SetBaseValue("opaque 0.5", &brush), BRUSH_OPAQUE);
    EXPECT_EQ(SetBaseValue("opaque", &brush), -1);
    EXPECT_EQ(SetBaseValue("opaqueness 1", &brush), -2);
    EXPECT_EQ(SetInputPara("  pressure (0 0), (1 1)", BRUSH_OPAQUE, &brush), 0);
    EXPECT_EQ(SetInputPara("pressure", BRUSH_OPAQUE, &brush), -1);
    EXPECT_EQ(SetInputPara("tilt (0 0), (1 1)", BRUSH_OPAQUE, &brush), -2);
    EXPECT_EQ(SetInputPara("pressure (0 0), (1 x)", BRUSH_OPAQUE, &brush), -3);
    // Points of the curve set above: in range and in x order only.
    EXPECT_EQ(SetParaValue(BRUSH_OPAQUE, INPUT_PRESSURE, 1, "(2 0.5)", &brush), 0);
    EXPECT_FLOAT_EQ(brush.get_mapping(BRUSH_OPAQUE).curve(INPUT_PRESSURE).xvalues[1], 2.0f);
    EXPECT_EQ(SetParaValue(BRUSH_OPAQUE, INPUT_PRESSURE, 1, "(2)", &brush), -1);
    // x = -1 would sit left of point 0 at x = 0.
    EXPECT_EQ(SetParaValue(BRUSH_OPAQUE, INPUT_PRESSURE, 1, "(-1 0)", &brush), -3);
    // Index 2 is past the two points of this curve.
    EXPECT_EQ(SetParaValue(BRUSH_OPAQUE, INPUT_PRESSURE, 2, "(3 0)", &brush), -3);
    // Opaque has no speed1 curve, so it has no point 0 to set.
    EXPECT_EQ(SetParaValue(BRUSH_OPAQUE, INPUT_SPEED1, 0, "(0 0)", &brush), -3);
}

// MyStrToK skips leading blanks and delimiters, copies one token into out, and returns the text
// after the delimiter, or nullptr once the last token is taken. "12345678" needs nine bytes with
// its terminator, so it sets tooLong and leaves out empty.
TEST(BrushFileLines, TokenizerAndLineSplitterStayInTheirBuffers) {
    char out[8];
    bool tooLong = false;
    const char* rest = MyStrToK(out, sizeof out, " ||abc|def", '|', &tooLong);
    EXPECT_STREQ(out, "abc");
    ASSERT_NE(rest, nullptr);
    EXPECT_STREQ(rest, "def");
    EXPECT_EQ(MyStrToK(out, sizeof out, rest, '|', &tooLong), nullptr);
    EXPECT_STREQ(out, "def");
    MyStrToK(out, sizeof out, "12345678|x", '|', &tooLong);
    EXPECT_TRUE(tooLong);
    EXPECT_STREQ(out, "");

    // Traced: "ab\r\n" gives "ab", "\n" gives "", and "cd\r\r\n" gives "cd\r", since only the \r
    // right before \n is removed. "last" has no break and ends the walk.
    const char* text = "ab\r\n\ncd\r\r\nlast";
    std::vector<std::string> lines;
    // The line read on the step that returns nullptr is still pushed, so the unterminated last
    // line is kept.
    for (const char* p = text; p != nullptr;) {
        p = GetNextLineData(p, out, sizeof out);
        lines.push_back(out);
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"ab", "", "cd\r", "last"}));
    GetNextLineData("12345678\n", out, sizeof out);
    EXPECT_STREQ(out, "") << "a line that does not fit is dropped, not cut";
}

// LoadBrushSetting returns 0 after applying every line of the file, and -1 when the path cannot be
// read as a file.
TEST(BrushFileReader, ReadsEveryLineOnceAndDropsOverlongLinesWhole) {
    TempFolder folder;
    // The overlong line would set hardness if it were split into 1023-character pieces.
    const std::string overlong = "opaque 0.25" + std::string(1020, ' ') + "\nhardness 0.5\n";
    // Blank leading lines, a CRLF line, the overlong line, a line with a curve, and a final line
    // without a break.
    const std::string path = folder.write("a.bru", "\n\nradius_logarithmic 1.5\r\n" + overlong +
                                                       "eraser 0.5 | pressure (0 0), (1 1)\nsmudge 0.75");
    Brush brush;
    ASSERT_EQ(LoadBrushSetting(path.c_str(), &brush), 0);
    EXPECT_FLOAT_EQ(brush.get_base_value(BRUSH_RADIUS_LOGARITHMIC), 1.5f);
    // Zero because the overlong opaque line was dropped whole.
    EXPECT_FLOAT_EQ(brush.get_base_value(BRUSH_OPAQUE), 0.0f);
    EXPECT_FLOAT_EQ(brush.get_base_value(BRUSH_HARDNESS), 0.5f);
    EXPECT_FLOAT_EQ(brush.get_base_value(BRUSH_ERASER), 0.5f);
    EXPECT_EQ(brush.get_mapping(BRUSH_ERASER).curve(INPUT_PRESSURE).n, 2);
    EXPECT_FLOAT_EQ(brush.get_base_value(BRUSH_SMUDGE), 0.75f) << "the last line lacks its line break";

    EXPECT_EQ(LoadBrushSetting((folder.path() / "missing.bru").c_str(), &brush), -1);
    EXPECT_EQ(LoadBrushSetting(folder.path().c_str(), &brush), -1) << "a folder is not a brush file";
}

// A package of two entries: "Stored.bru" packed without compression (CRLF lines) and "deflated.bru"
// compressed, both under the engine's password; plus an unencrypted entry and one with a 255-character
// name.
class BrushPackage : public testing::Test {
protected:
    void SetUp() override {
        const std::string stored =
            folder.write("Stored.bru", "opaque 0.5 | pressure (0 0), (1 1)\r\nx\r\n\r\nhardness 0.25\r\n");
        std::string big;
        // Forty repetitive lines give the deflated entry something to compress. The last line
        // wins, so the brush ends at radius 39.5.
        for (int i = 0; i < 40; i++) big += "radius_logarithmic " + std::to_string(i) + ".5\n";
        const std::string deflated = folder.write("deflated.bru", big);
        const std::string plain = folder.write("plain.bru", "opaque 1\n");
        // 251 characters plus ".bru" make a 255-character name.
        longName = std::string(251, 'n') + ".bru";
        const std::string named = folder.write(longName, "eraser 1\n");
        archive = (folder.path() / "package.dat").string();
        // All three calls add to the one archive. The first entry in the file is Stored.bru, which
        // DamagedEntryFails relies on.
        ASSERT_TRUE(zip_files(archive, {stored}, kBrushPackagePassword, true));
        ASSERT_TRUE(zip_files(archive, {deflated, named}, kBrushPackagePassword, false));
        ASSERT_TRUE(zip_files(archive, {plain}, "", false));
        package = OpenBrushPackage(archive.c_str());
        // If this assertion stops SetUp, TearDown still runs, and its null check skips the close.
        ASSERT_NE(package, nullptr);
    }
    void TearDown() override {
        if (package != nullptr) {
            // CloseBrushPackage returns 0 when the package closes without error.
            EXPECT_EQ(CloseBrushPackage(package), 0);
        }
    }

    TempFolder folder;
    std::string archive, longName;
    // The open package handle, shared by SetUp, the test body and TearDown.
    void* package = nullptr;
};

// The entry name is matched in any case. The optional last argument receives the name as stored in
// the archive.
TEST_F(BrushPackage, ReadsStoredAndDeflatedEntriesByNameInAnyCase) {
    Brush a;
    // 256 bytes hold a 255-character name plus its terminator.
    char stored[256];
    ASSERT_EQ(LoadBrushSettingFromPackage(package, "sTORED.BRU", &a, stored), 0);
    EXPECT_STREQ(stored, "Stored.bru");
    EXPECT_FLOAT_EQ(a.get_base_value(BRUSH_OPAQUE), 0.5f);
    EXPECT_EQ(a.get_mapping(BRUSH_OPAQUE).curve(INPUT_PRESSURE).n, 2);
    EXPECT_FLOAT_EQ(a.get_base_value(BRUSH_HARDNESS), 0.25f) << "CRLF lines read as LF lines";

    Brush b;
    // Without a name buffer, and here with the exact stored name.
    ASSERT_EQ(LoadBrushSettingFromPackage(package, "deflated.bru", &b), 0);
    EXPECT_FLOAT_EQ(b.get_base_value(BRUSH_RADIUS_LOGARITHMIC), 39.5f);

    Brush c;
    std::string upper = longName;
    // toupper gets an unsigned char value, because passing a negative char is undefined.
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    ASSERT_EQ(LoadBrushSettingFromPackage(package, upper.c_str(), &c, stored), 0);
    EXPECT_EQ(std::string(stored), longName) << "a 255-character name is found and stays terminated";
    EXPECT_FLOAT_EQ(c.get_base_value(BRUSH_ERASER), 1.0f);
}

// Lookup is by whole name. "stored.br" is only a prefix and fails, and so does a 256-character
// name.
TEST_F(BrushPackage, MissingUnencryptedOrOverlongNamesAndWrongPasswordsFail) {
    Brush brush;
    EXPECT_EQ(LoadBrushSettingFromPackage(package, "nothere.bru", &brush), -1);
    EXPECT_EQ(LoadBrushSettingFromPackage(package, "plain.bru", &brush), -1);
    EXPECT_EQ(LoadBrushSettingFromPackage(package, (longName + "x").c_str(), &brush), -1);
    EXPECT_EQ(LoadBrushSettingFromPackage(package, "stored.br", &brush), -1);
    // Failed loads leave the brush unchanged.
    EXPECT_FLOAT_EQ(brush.get_base_value(BRUSH_OPAQUE), 0.0f);

    // About one wrong password in 256 passes the encryption header's check byte (2000 tries all miss it
    // 1 time in 2500); the CRC-32 at the end of the entry must stop those too, stored or compressed.
    std::vector<char> text;
    for (int i = 0; i < 2000; i++) {
        const std::string wrong = "wrongpassword" + std::to_string(i);
        // Both the stored and the compressed entry must reject every one of the 2000 passwords.
        ASSERT_EQ(ReadPackageEntry(package, "Stored.bru", wrong.c_str(), &text), -1) << wrong;
        ASSERT_EQ(ReadPackageEntry(package, "deflated.bru", wrong.c_str(), &text), -1) << wrong;
    }
    ASSERT_EQ(ReadPackageEntry(package, "Stored.bru", kBrushPackagePassword, &text), 0);
    // A successful read appends a terminating NUL to the text.
    EXPECT_EQ(text.back(), '\0');
}

TEST_F(BrushPackage, DamagedEntryFails) {
    std::string bytes = read_file(archive);
    // Offset of the first entry's data, which is Stored.bru; 0 means it was not found.
    const std::size_t data = first_entry_data_offset(bytes);
    ASSERT_GT(data, 0u);
    // A byte of the stored entry's text, after its 12-byte encryption header.
    bytes[data + 14] = static_cast<char>(bytes[data + 14] ^ 0x20);
    const std::string damaged = folder.write("damaged.dat", bytes);
    // The archive still opens after the flip, because only entry data changed.
    void* other = OpenBrushPackage(damaged.c_str());
    ASSERT_NE(other, nullptr);
    Brush brush;
    EXPECT_EQ(LoadBrushSettingFromPackage(other, "Stored.bru", &brush), -1);
    // Damage to one entry does not stop the others from loading.
    EXPECT_EQ(LoadBrushSettingFromPackage(other, "deflated.bru", &brush), 0) << "other entries still read";
    EXPECT_EQ(CloseBrushPackage(other), 0);

    // A file cut in half, a plain text file and a missing path all fail to open, returning
    // nullptr.
    EXPECT_EQ(OpenBrushPackage(folder.write("cut.dat", bytes.substr(0, bytes.size() / 2)).c_str()), nullptr);
    EXPECT_EQ(OpenBrushPackage(folder.write("text.dat", "opaque 1\n").c_str()), nullptr);
    EXPECT_EQ(OpenBrushPackage((folder.path() / "missing.dat").c_str()), nullptr);
}

} // namespace
} // namespace brush
