// The brush panels' word lists and favourites file: what a list yields however it is damaged, within its
// bounds (too many names, a huge file) and without waiting on a FIFO, and whether it was read whole; the
// favourites written back whole (also when the write is killed), what the favourite brush panel leaves in
// the file when it is done, and the grid of its tabs.
#include "editor/panels/BrushLists.h"
#include "editor_test_text.h"
#include "platform/imaging/atomic_file.h"
#include "support/hostile_files.h"
#include "support/killed_write.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;
using brush_lists::readBrushNames;

using editor_test::ReadAll;

void WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

class BrushListsTest : public testing::Test {
protected:
    test_support::TempDir folder{"brush_lists"};
};

// A list is whole only when every word of it was kept: one dropped word would be lost if the list were
// written back.
TEST_F(BrushListsTest, ListsYieldWhatTheyHoldHoweverDamaged) {
    const std::string longest(brush_lists::kMaxBrushNameLength, 'n');
    const struct {
        const char* what;
        std::string bytes;
        Names names;
        bool whole;
    } cases[] = {
        {"one a line, any white space",
         "Pen_Fine\nBrush_Soft\r\n\tBlur_Soft  Crayon",
         {"Pen_Fine", "Brush_Soft", "Blur_Soft", "Crayon"},
         true},
        {"empty", "", {}, true},
        {"white space only", " \n\n\t", {}, true},
        {"control bytes and folders refused",
         std::string("Pen\x01_Fine Good\0Bad ../../pictures/x Other\\x Chalk", 49),
         {"Chalk"},
         false},
        {"a backslash", "Pen Other\\x\n", {"Pen"}, false},
        {"a control byte opening a word", "Pen \x7fInk\n", {"Pen"}, false},
        {"too long to name a brush",
         std::string(brush_lists::kMaxBrushNameLength + 1, 'x') + " Short\n" + longest,
         {"Short", longest},
         false},
        {"the longest name", longest + "\n", {longest}, true},
        {"no line break at the end", "Pencil_HB", {"Pencil_HB"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder.File("list.txt");
        WriteAll(path, c.bytes);
        const brush_lists::NameList list = brush_lists::readNameList(path);
        EXPECT_EQ(list.names, c.names);
        EXPECT_EQ(list.whole, c.whole);
    }
    EXPECT_EQ(readBrushNames(folder.File("missing.txt")), Names{});
    EXPECT_EQ(readBrushNames(folder.Path()), Names{}) << "a folder";
}

TEST_F(BrushListsTest, ReadingStopsAtTheNamesItNeeds) {
    std::string bytes;
    for (int i = 0; i < 150; i++) bytes += "Brush_" + std::to_string(i) + "\n";
    const std::string path = folder.File("list.txt");
    WriteAll(path, bytes);
    const Names names = readBrushNames(path, brush_lists::kMaxTabNames);
    ASSERT_EQ(names.size(), brush_lists::kMaxTabNames);
    EXPECT_FALSE(brush_lists::readNameList(path, brush_lists::kMaxTabNames).whole);
    EXPECT_EQ(names.front(), "Brush_0");
    EXPECT_EQ(names.back(), "Brush_99");

    // Eight megabytes without white space, then a name: the long run is dropped as it is read.
    WriteAll(path, std::string(8 << 20, 'a') + "\nPen_Ink\n");
    EXPECT_EQ(readBrushNames(path), Names{"Pen_Ink"});
}

// Lists past the bounds give their first names and say they are not whole; anything but a regular file
// gives nothing, and is not whole either unless nothing is there. The files past the byte bound are sparse:
// they cost no disk and no time to make (their zero bytes are dropped, which alone makes them not whole).
TEST_F(BrushListsTest, ListsAreReadWithinTheirBoundsAndSayWhenTheyWereCut) {
    const std::string path = folder.File("list.txt");
    const auto names = [](int count) {
        std::string bytes;
        Names expected;
        for (int i = 0; i < count; i++) {
            expected.push_back("Brush_" + std::to_string(i));
            bytes += expected.back() + "\n";
        }
        return std::make_pair(bytes, expected);
    };
    // `head`, NUL bytes up to `size`, then `tail` ending at `size`.
    const auto sparse = [&path](const std::string& head, std::uint64_t size, const std::string& tail) {
        WriteAll(path, head);
        std::filesystem::resize_file(path, size - tail.size());
        std::ofstream(path, std::ios::binary | std::ios::app) << tail;
    };
    const auto [bound, boundNames] = names(int(brush_lists::kMaxListNames));
    const auto [over, overNames] = names(int(brush_lists::kMaxListNames) + 500);
    const struct {
        const char* what;
        std::function<void()> make;
        Names names;
        bool whole;
    } cases[] = {
        {"as many names as the bound", [&] { WriteAll(path, bound); }, boundNames, true},
        {"more names than the bound", [&] { WriteAll(path, over); }, boundNames, false},
        {"a name ending at the byte bound",
         [&] { WriteAll(path, "First\n" + std::string(brush_lists::kMaxListBytes - 11, ' ') + "\nLast"); },
         {"First", "Last"},
         true},
        {"a name past the byte bound",
         [&] { sparse("First\n", brush_lists::kMaxListBytes + 6, "\nLast"); },
         {"First"},
         false},
        {"100 MB", [&] { sparse("First\n", std::uint64_t(100) << 20, "\nLast\n"); }, {"First"}, false},
        {"missing", [&] { std::filesystem::remove(path); }, {}, true},
        {"a folder",
         [&] {
             std::filesystem::remove(path);
             std::filesystem::create_directory(path);
         },
         {},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        const brush_lists::NameList list = brush_lists::readNameList(path);
        EXPECT_EQ(list.names, c.names);
        EXPECT_EQ(list.whole, c.whole);
    }
}

// A FIFO at the path is refused at once: no writer is waited for (the watchdog would let the read go and
// tell), and it is not whole, so no rewrite replaces it.
TEST_F(BrushListsTest, AFifoIsRefusedWithoutWaitingForAWriter) {
    hostile::StuckFifo fifo(folder.File("fifo.txt"), 10);
    ASSERT_TRUE(fifo.made());
    const brush_lists::NameList list = brush_lists::readNameList(fifo.path());
    EXPECT_FALSE(fifo.rescued()) << "the read waited for a writer";
    EXPECT_TRUE(list.names.empty());
    EXPECT_FALSE(list.whole);
    EXPECT_TRUE(std::filesystem::is_fifo(fifo.path()));
}

TEST_F(BrushListsTest, WritesTheListWholeOneNameALine) {
    const std::string path = folder.File("favouritebrushconfig.txt");
    WriteAll(path, "old_1\nold_2\nold_3\nold_4\nold_5\nold_6\nold_7\nold_8\nold_9\n");
    ASSERT_TRUE(brush_lists::writeBrushNames(path, {"Pen_Fine", "Crayon"}));
    EXPECT_EQ(ReadAll(path), "Pen_Fine\nCrayon\n") << "nothing of the longer old list is left";
    EXPECT_EQ(readBrushNames(path), (Names{"Pen_Fine", "Crayon"}));

    std::string error;
    EXPECT_FALSE(brush_lists::writeBrushNames(folder.File("no/such/folder/list.txt"), {"Pen_Fine"}, &error));
    EXPECT_FALSE(error.empty());
}

// A child process rewrites the favourites and is killed by the file size limit half way: the file still
// holds the old list whole.
TEST_F(BrushListsTest, AKilledRewriteLeavesTheOldListWhole) {
    const std::string path = folder.File("favouritebrushconfig.txt");
    const std::string old =
        "brush_1\npen_1\nPen_Fine\nBrush_Soft\nBrush_Airbrush\nPencil_HB\nCrayon\nBlur_Soft\n";
    WriteAll(path, old);
    Names longer;
    for (int i = 0; i < 64; i++) longer.push_back("A_Rather_Long_Brush_Name_" + std::to_string(i));

    ASSERT_TRUE(test_support::killedMidWrite([&] { brush_lists::writeBrushNames(path, longer); }, 256))
        << "the child was killed mid-write";
    EXPECT_EQ(ReadAll(path), old);

    // The next rewrite goes through whole, and the killed one's partial file is cleared away.
    ASSERT_TRUE(brush_lists::writeBrushNames(path, longer));
    EXPECT_EQ(readBrushNames(path), longer);
    EXPECT_EQ(imaging::removeStalePartialFiles(folder.Path(), std::chrono::seconds(0)), 1);
}

TEST(FavouritesAfterDone, RowFirstThenTheSelectedBrushAsTheEighth) {
    const Names eight = {"f0", "f1", "f2", "f3", "f4", "f5", "f6", "f7"};
    const Names row = {"f0", "f1", "New", "f2", "f3", "f4", "f5"}; // a brush dropped in as the third
    const std::string picked = "Picked";
    const struct {
        const char* what;
        Names file, row;
        const std::string* selected;
        Names expected;
    } cases[] = {
        {"nothing selected keeps the eighth",
         eight,
         row,
         nullptr,
         {"f0", "f1", "New", "f2", "f3", "f4", "f5", "f7"}},
        {"the selected brush is the eighth",
         eight,
         row,
         &picked,
         {"f0", "f1", "New", "f2", "f3", "f4", "f5", "Picked"}},
        {"names after the eighth stay",
         {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"},
         {"g", "a", "b", "c", "d", "e", "f"},
         &picked,
         {"g", "a", "b", "c", "d", "e", "f", "Picked", "i", "j"}},
        {"a short file: the selected brush follows",
         {"a", "b", "c"},
         {"c", "a", "b"},
         &picked,
         {"c", "a", "b", "Picked"}},
        {"a short row grown by an insert", {"a", "b"}, {"a", "New", "b"}, nullptr, {"a", "New", "b"}},
        {"an empty file", {}, {}, &picked, {"Picked"}},
        {"an empty file, nothing selected", {}, {}, nullptr, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(brush_lists::favouritesAfterDone(c.file, c.row, c.selected), c.expected);
    }
}

TEST(TabGrid, AsManyColumnsAsLeaveGapsOfTenPoints) {
    const struct {
        float width;
        int columns;
        float gap;
    } cases[] = {
        {240, 5, 15}, // 8 columns leave gaps of 0, 7 of 3.75, 6 of 8.57
        {300, 7, 11.25f},
        {49, 1, 9.5f}, // one column, however narrow
        {20, 1, -5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        const brush_lists::TabGrid grid = brush_lists::tabGrid(c.width);
        EXPECT_EQ(grid.columns, c.columns);
        EXPECT_FLOAT_EQ(grid.gap, c.gap);
    }
    // Pictures fill rows from the top left: on a page 240 x 200, picture 6 is the second of the second row.
    const brush_lists::TabGrid grid = brush_lists::tabGrid(240);
    EXPECT_FLOAT_EQ(grid.centreX(0), 30);
    EXPECT_FLOAT_EQ(grid.centreY(0, 200), 170);
    EXPECT_FLOAT_EQ(grid.centreX(6), 75);
    EXPECT_FLOAT_EQ(grid.centreY(6, 200), 125);
}

} // namespace
