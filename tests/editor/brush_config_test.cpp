// The brush configuration: the first record of a name stays, reads without a record leave the caller's
// values, property ids outside 0, 3, 4, 5 change nothing, names are exact and may be long.
#include "editor/kit/BrushConfig.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class BrushConfigTest : public ::testing::Test {
protected:
    // Purging after each test drops the shared records, so a name recorded in one test is not
    // already there, and so not overwritten, in the next.
    void TearDown() override { BrushConfig::purgeSharedBrushConfig(); }
    BrushConfig* config = BrushConfig::sharedBrushConfig();
};

// The defaulted == lets EXPECT_EQ compare all four read values at once.
struct Values {
    float radius, opaque, pressure, hardness;
    bool operator==(const Values&) const = default;
};

// Starts at -9 in every field; a read that finds no record leaves them, so all -9 means nothing
// was written.
Values Read(BrushConfig* config, const char* name, Values start = {-9, -9, -9, -9}) {
    config->readBrushParam(name, &start.radius, &start.opaque, &start.pressure, &start.hardness);
    return start;
}

TEST_F(BrushConfigTest, TheFirstRecordOfANameStays) {
    config->recordBrushParam("brush_1", 1, 2, 0.5f, 0.25f);
    // A second record of "brush_1" is ignored, so the read below still gives the first values.
    config->recordBrushParam("brush_1", 3, 1, 1, 1);
    config->recordBrushParam("pen_1", 0, 1, 1, 1);
    // The index is the record's place in recording order, or -1 when there is no record.
    EXPECT_EQ(config->isBrushInVector("brush_1"), 0);
    EXPECT_EQ(config->isBrushInVector("pen_1"), 1);
    EXPECT_EQ(Read(config, "brush_1"), (Values{1, 2, 0.5f, 0.25f}));
    EXPECT_EQ(Read(config, "missing"), (Values{-9, -9, -9, -9}));
    EXPECT_EQ(Read(config, nullptr), (Values{-9, -9, -9, -9}));
    EXPECT_EQ(config->isBrushInVector("Brush_1"), -1); // case matters
}

TEST_F(BrushConfigTest, ModifyingChangesTheNamedFieldOnly) {
    config->recordBrushParam("eraser_1", 1, 1, 1, 1);
    const struct {
        int property;
        Values after;
    } cases[] = {
        {0, {1, 7, 1, 1}}, {3, {7, 1, 1, 1}}, {4, {1, 1, 1, 7}}, {5, {1, 1, 7, 1}},
        {1, {1, 1, 1, 1}}, {2, {1, 1, 1, 1}}, {6, {1, 1, 1, 1}}, {-1, {1, 1, 1, 1}},
    };
    for (const auto& c : cases) {
        // Each case starts from a fresh record of all ones, since recording the same name again
        // would keep the earlier changed values.
        BrushConfig::purgeSharedBrushConfig();
        config = BrushConfig::sharedBrushConfig();
        config->recordBrushParam("eraser_1", 1, 1, 1, 1);
        // Returns 0 for a recorded name even when the id changes nothing.
        EXPECT_EQ(config->modifyBrushParam("eraser_1", c.property, 7), 0) << c.property;
        EXPECT_EQ(Read(config, "eraser_1"), c.after) << c.property;
    }
    EXPECT_EQ(config->modifyBrushParam("no record", 0, 7), -1);
}

TEST_F(BrushConfigTest, LongNamesAreKeptWholeAndTellApartByTheirEnds) {
    // The two names differ only in their 71st byte, and the 70-byte base alone is not found: no
    // prefix matches.
    const std::string base(70, 'b');
    config->recordBrushParam((base + "1").c_str(), 1, 1, 1, 1);
    config->recordBrushParam((base + "2").c_str(), 2, 2, 2, 2);
    EXPECT_EQ(config->isBrushInVector((base + "2").c_str()), 1);
    EXPECT_EQ(Read(config, (base + "1").c_str()).radius, 1.0f);
    EXPECT_EQ(config->isBrushInVector(base.c_str()), -1);
}

} // namespace
