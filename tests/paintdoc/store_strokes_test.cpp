// The cell history queries against small hand-built histories: newest strokes, bounds, the newest
// snapshot of a cell (with pending snapshots), newest-snapshot maps and their move for undo and redo,
// pruning above and below a stroke, and the streamed rectangle read.
#include <random>

#include "store_test_support.h"

using namespace store_test;

namespace {

using StrokeQueries = StoreFixture;

// Key and layer of a row written straight into the table, with CellPattern as its content.
struct Snapshot {
    int stroke, posX, posY, layer;
};

// These rows bypass the save queue and are visible to the store's reads at once.
void Fill(sqlite3* db, std::initializer_list<Snapshot> snapshots) {
    for (const Snapshot& s : snapshots) PutCell(db, s.stroke, s.posX, s.posY, s.layer);
}

} // namespace

TEST_F(StrokeQueries, NewestStrokesAndBounds) {
    int minX = 9, minY = 9, maxX = 9, maxY = 9;
    // On an empty table, the any-layer maximum (-1) is 0, while a single layer's maximum is -1.
    EXPECT_EQ(store->GetMaxStroke(-1), 0);
    EXPECT_EQ(store->GetMaxStroke(1), -1);
    // On an empty table, the bounds still succeed and overwrite all four 9s with 0.
    EXPECT_EQ(store->GetBoundRect(minX, minY, maxX, maxY, -1, -1), 0);
    EXPECT_EQ(std::vector<int>({minX, minY, maxX, maxY}), std::vector<int>({0, 0, 0, 0}));

    // Layer 1 gets strokes 3, 5 and 9, and layer 2 gets stroke 8.
    Fill(db(), {{3, -2, 3, 1}, {5, 1, -1, 1}, {8, 4, 4, 2}, {9, 0, 0, 1}});
    EXPECT_EQ(store->GetMaxStroke(-1), 9);
    EXPECT_EQ(store->GetMaxStroke(1), 9);
    EXPECT_EQ(store->GetMaxStroke(2), 8);
    EXPECT_EQ(store->GetMaxStroke(3), -1);
    EXPECT_EQ(store->GetMinStroke(-1), 3);
    EXPECT_EQ(store->GetMinStroke(2), 8);
    // The previous stroke of layer 1 below 9 is 5, skipping layer 2's 8. Below 3 there is none,
    // which gives 0. GetNextStroke mirrors this going upward.
    EXPECT_EQ(store->GetLastStroke(9, 1), 5);
    EXPECT_EQ(store->GetLastStroke(3, 1), 0);
    EXPECT_EQ(store->GetNextStroke(3, 1), 5);
    EXPECT_EQ(store->GetNextStroke(9, 1), 0);
    EXPECT_EQ(store->GetStrokeLayerID(8), 2);
    EXPECT_EQ(store->GetStrokeLayerID(4), -1);

    // Layer -1 means any layer, and stroke -1 means no limit; otherwise only strokes at or below
    // `stroke` count. Bounds are listed as minX, minY, maxX, maxY. For example, any layer up to
    // stroke 4 holds only stroke 3's (-2, 3).
    struct BoundsCase {
        int layer, stroke;
        std::vector<int> bounds;
    } cases[] = {
        {1, 5, {-2, -1, 1, 3}},  // the layer's cells at (-2, 3) and (1, -1)
        {1, -1, {-2, -1, 1, 3}}, // ... and (0, 0) inside them
        {-1, -1, {-2, -1, 4, 4}}, {-1, 4, {-2, 3, -2, 3}}, {3, -1, {0, 0, 0, 0}},
    };
    for (const BoundsCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "layer " << c.layer << " stroke " << c.stroke);
        ASSERT_EQ(store->GetBoundRect(minX, minY, maxX, maxY, c.layer, c.stroke), 0);
        EXPECT_EQ(std::vector<int>({minX, minY, maxX, maxY}), c.bounds);
    }
    ASSERT_EQ(store->GetStrokeBoundRect(8, minX, minY, maxX, maxY), 0);
    EXPECT_EQ(std::vector<int>({minX, minY, maxX, maxY}), std::vector<int>({4, 4, 4, 4}));
}

TEST_F(StrokeQueries, NewestSnapshotOfACell) {
    Fill(db(), {{4, 0, 0, 1}, {12, 0, 0, 1}, {6, 0, 0, 2}, {2, 5, 5, 1}});
    // Fixture rows at (0,0): stroke 4 and stroke 12 in layer 1, and stroke 6 in layer 2. Stroke 2
    // in layer 1 sits at (5,5).
    struct CellCase {
        const char* name;
        std::vector<Snapshot> queued; // pending in the queue (save thread held still)
        int stroke, layer;
        int found; // -1: none
    } cases[] = {
        {"older file snapshot", {}, 9, 1, 4},
        {"nothing at or below", {}, 3, 1, -1},
        {"exact stroke", {}, 12, 1, 12},
        {"another layer's stroke in between is ignored", {}, 7, 1, 4},
        {"queued newer than the file wins", {{8, 0, 0, 1}}, 9, 1, 8},
        {"file newer than the queue wins", {{3, 0, 0, 1}}, 9, 1, 4},
        {"queued of another layer is ignored", {{8, 0, 0, 3}}, 9, 1, 4},
        {"queued above the stroke is ignored", {{10, 0, 0, 1}}, 9, 1, 4},
        {"queued exact key", {{9, 0, 0, 1}}, 9, 1, 9},
        {"only queued", {{1, 7, 7, 1}}, 1, 1, -2}, // -2: at (7, 7)
    };
    for (const CellCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The pause keeps the queued snapshots pending through both reads. It is lifted before the
        // wait, which would never return while paused.
        CDatabaseTestAccess::Pause(*store, true);
        for (const Snapshot& s : c.queued)
            store->SaveCellInfo(CellPattern(s.stroke, s.posX, s.posY).data(), s.posX, s.posY, s.stroke,
                                s.layer);
        // posX doubles as posY, so the "only queued" case looks at (7,7) and every other case at
        // (0,0).
        int posX = c.found == -2 ? 7 : 0;
        int expected = c.found == -2 ? 1 : c.found;
        // The 0xEE fill and found = -7 show whether a hit overwrote every byte, and whether a miss
        // left `found` untouched.
        std::vector<unsigned char> cell(CELL_DATA_SIZE, 0xEE);
        int found = -7;
        int result = store->GetCellInfo(cell.data(), posX, posX, c.stroke, c.layer, &found);
        int foundWithoutBytes = -7;
        // A null buffer still performs the lookup and reports the stroke without copying.
        int resultWithoutBytes =
            store->GetCellInfo(nullptr, posX, posX, c.stroke, c.layer, &foundWithoutBytes);
        CDatabaseTestAccess::Pause(*store, false);
        if (expected < 0) {
            EXPECT_EQ(result, -1);
            EXPECT_EQ(found, -7);
            EXPECT_EQ(resultWithoutBytes, -1);
        } else {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(found, expected);
            EXPECT_EQ(cell, CellPattern(expected, posX, posX));
            EXPECT_EQ(resultWithoutBytes, 0);
            EXPECT_EQ(foundWithoutBytes, expected);
        }
        // Queued rows are written and then deleted, so each case starts from the four fixture
        // rows. Deleting before the wait could let a later write bring them back.
        store->WaitFinfishSaving();
        for (const Snapshot& s : c.queued) {
            Exec(db(),
                 SqlFormat("DELETE FROM StrokesDataInfo WHERE StrokeID = %d AND posX = %d AND posY = %d",
                           s.stroke, s.posX, s.posY));
        }
    }

    std::vector<unsigned char> cell(CELL_DATA_SIZE);
    // The direct read wants the exact stroke. It finds 12, but gives -1 for 11 even though 4 lies
    // below it.
    EXPECT_EQ(store->GetCellInfoDirect(cell.data(), 0, 0, 12), 0);
    EXPECT_EQ(cell, CellPattern(12, 0, 0));
    EXPECT_EQ(store->GetCellInfoDirect(cell.data(), 0, 0, 11), -1);
}

TEST_F(StrokeQueries, DamagedSnapshotsAreSkippedWithAMessage) {
    Fill(db(), {{4, 0, 0, 1}});
    // Two rows are added in table column order: stroke 6 at (0,0) with NULL data, and stroke 7 at
    // (1,0) with a 2-byte blob.
    Exec(db(), "INSERT INTO StrokesDataInfo VALUES(6, 0, 0, 1, NULL), (7, 1, 0, 1, x'0102');");
    StdoutCapture capture;
    std::vector<unsigned char> cell(CELL_DATA_SIZE);
    int found = -1;
    // The newest snapshot at or below 6 is damaged; the read reports it and finds nothing usable there.
    EXPECT_EQ(store->GetCellInfo(cell.data(), 0, 0, 6, 1, &found), -1);
    EXPECT_EQ(store->GetCellInfoDirect(cell.data(), 1, 0, 7), -1);
    std::map<STROKE_POS, void*, stroke_cmp> cells;
    // Stroke 7's only cell is damaged. The call still succeeds but leaves the map empty.
    EXPECT_EQ(store->GetStrokeInfo(7, true, cells), 0);
    EXPECT_TRUE(cells.empty());
    std::string output = capture.Text();
    EXPECT_NE(output.find("Error7:damaged cell (0, 0) of stroke 6 skipped"), std::string::npos) << output;
    EXPECT_NE(output.find("Error7:damaged cell (1, 0) of stroke 7 skipped"), std::string::npos) << output;
}

TEST_F(StrokeQueries, StrokeInfoCopiesEverySnapshotOfAStroke) {
    Fill(db(), {{5, 0, 0, 1}, {5, 2, -1, 1}, {6, 0, 0, 1}});
    std::map<STROKE_POS, void*, stroke_cmp> cells;
    // With `true`, each map value is a CELL_DATA_SIZE copy of the snapshot. The caller releases
    // each one with free, as done below.
    ASSERT_EQ(store->GetStrokeInfo(5, true, cells), 0);
    ASSERT_EQ(cells.size(), 2u);
    for (auto& [key, data] : cells) {
        EXPECT_EQ(key.StrokeID, 5);
        ASSERT_NE(data, nullptr);
        auto* bytes = static_cast<unsigned char*>(data);
        EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + CELL_DATA_SIZE),
                  CellPattern(5, key.posX, key.posY));
        std::free(data);
    }
    cells.clear();
    // With `false`, keys are filled but values are left null.
    ASSERT_EQ(store->GetStrokeInfo(6, false, cells), 0);
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_EQ(cells.begin()->second, nullptr);
}

TEST_F(StrokeQueries, MovingTheNewestSnapshotMap) {
    // (0,0): painted at 8 only; (1,0): 5 and 8; (2,0): 7 and 9; (3,0): another layer at 9.
    Fill(db(), {{8, 0, 0, 1}, {5, 1, 0, 1}, {8, 1, 0, 1}, {7, 2, 0, 1}, {9, 2, 0, 1}, {9, 3, 0, 2}});
    NewestSnapshotMap at10, at6, result;
    // The map sends (posX, posY) to the newest stroke at or below 10 in layer 1. (3,0) drops out
    // because it is in layer 2.
    ASSERT_EQ(store->GetMaxStrokesInfo(10, at10, 1), 0);
    EXPECT_EQ(at10, (NewestSnapshotMap{{{0, 0}, 8}, {{1, 0}, 8}, {{2, 0}, 9}}));

    // Moving the map from 10 down to 6: (0,0) has nothing at or below 6, (1,0) falls back to 5,
    // and (2,0)'s 7 is above 6. Only (1,0)→5 is left.
    ASSERT_EQ(store->GetStrokesInfoFrom(10, &at10, 6, &result, 1), 0);
    EXPECT_EQ(result, (NewestSnapshotMap{{{1, 0}, 5}}));
    at6 = result;
    ASSERT_EQ(store->GetStrokesInfoFrom(6, &at6, 10, &result, 1), 0);
    EXPECT_EQ(result, at10);
    // The move replaces `result`, whose prior contents were at10's map, rather than adding to it.
    ASSERT_EQ(store->GetStrokesInfoFrom(6, &at6, 6, &result, 1), 0);
    EXPECT_EQ(result, at6);

    // GetMaxStrokesInfo adds into the map and keeps other entries.
    NewestSnapshotMap merged{{{50, 50}, 1}};
    // Layer -1 looks at all layers up to stroke 7: (1,0)→5 and (2,0)→7. (0,0) and (3,0) have
    // nothing that low.
    ASSERT_EQ(store->GetMaxStrokesInfo(7, merged, -1), 0);
    EXPECT_EQ(merged, (NewestSnapshotMap{{{1, 0}, 5}, {{2, 0}, 7}, {{50, 50}, 1}}));
}

// Undo and redo rest on this: moving a layer's map from any stroke to any other must give the same map
// as building it afresh at the target.
TEST_F(StrokeQueries, MovingAMapAgreesWithBuildingItAfresh) {
    // The fixed seed makes every run build the same history. Each stroke gets one layer and 1–5
    // cells in x -2..3 and y 0..3, and the BEGIN/COMMIT pair makes the inserts one transaction.
    std::mt19937 random(20240611);
    Exec(db(), "BEGIN");
    for (int stroke = 1; stroke <= 60; ++stroke) {
        int layer = 1 + static_cast<int>(random() % 3);
        int cells = 1 + static_cast<int>(random() % 5);
        for (int i = 0; i < cells; ++i)
            PutCell(db(), stroke, static_cast<int>(random() % 6) - 2, static_cast<int>(random() % 4), layer);
    }
    Exec(db(), "COMMIT");
    for (int trial = 0; trial < 60; ++trial) {
        int layer = 1 + static_cast<int>(random() % 3);
        // Targets reach 63, which is above the top stroke 60, and include 0, which is below every
        // stroke.
        int from = static_cast<int>(random() % 64);
        int to = static_cast<int>(random() % 64);
        // The stray (99,99) entry must vanish, proving the move replaces its output.
        NewestSnapshotMap current, expected, moved{{{99, 99}, 1}};
        ASSERT_EQ(store->GetMaxStrokesInfo(from, current, layer), 0);
        ASSERT_EQ(store->GetMaxStrokesInfo(to, expected, layer), 0);
        ASSERT_EQ(store->GetStrokesInfoFrom(from, &current, to, &moved, layer), 0);
        EXPECT_EQ(moved, expected) << "layer " << layer << " from " << from << " to " << to;
    }
}

TEST_F(StrokeQueries, PruningAboveAndBelow) {
    Fill(db(),
         {{3, 0, 0, 1}, {8, 0, 0, 1}, {11, 0, 0, 1}, {2, 1, 0, 1}, {6, 0, 0, 2}, {7, 0, 0, 2}, {4, 5, 5, 2}});
    // Layer 1 (0,0) keeps 8 and drops 3. Layer 2 (0,0) keeps 7 and drops 6. Strokes 2 and 4 are
    // the only ones at their positions.
    ASSERT_EQ(store->DeleteBelowStrokes(8, -1), 0);
    // Each layer keeps its newest snapshot at or below 8 per position; stroke 11 stays for redo.
    EXPECT_EQ(Rows(db(), "SELECT StrokeID FROM StrokesDataInfo ORDER BY StrokeID"),
              (std::vector<std::vector<std::string>>{{"2"}, {"4"}, {"7"}, {"8"}, {"11"}}));

    // Stroke 1 is older than layer 1's 8 at (0,0), so it is pruned. Layer 3's stroke 5 survives.
    Fill(db(), {{1, 0, 0, 1}, {5, 5, 5, 3}});
    ASSERT_EQ(store->DeleteBelowStrokes(9, 1), 0); // only layer 1's history is compacted
    EXPECT_EQ(Rows(db(), "SELECT StrokeID FROM StrokesDataInfo ORDER BY StrokeID"),
              (std::vector<std::vector<std::string>>{{"2"}, {"4"}, {"5"}, {"7"}, {"8"}, {"11"}}));

    // Pruning above waits for what is still queued, so a queued snapshot cannot come back afterwards.
    store->SaveCellInfo(CellPattern(12, 0, 0).data(), 0, 0, 12, 1);
    // Pruning above 7 removes 8, 11 and the queued 12. Layer 1 is left with only stroke 2 at
    // (1,0).
    ASSERT_EQ(store->DeleteAboveStrokes(7), 0);
    EXPECT_EQ(store->GetMaxStroke(-1), 7);
    EXPECT_EQ(store->GetMaxStroke(1), 2);
}

TEST_F(StrokeQueries, StreamingARectangle) {
    Exec(db(), "BEGIN");
    // Each of the 30×20 positions gets one snapshot, from stroke 1, 2 or 3.
    for (int i = 0; i < 600; ++i) PutCell(db(), 1 + i % 3, i % 30, i / 30, 1);
    PutCell(db(), 9, 0, 0, 1);  // above the stroke asked for
    PutCell(db(), 1, 40, 0, 1); // outside the rectangle
    Exec(db(), "COMMIT");
    // The query covers strokes at or below 5 inside the rectangle, with 29 and 19 included.
    void* query = store->BeginGetCellsInfo(5, VL_RECT{0, 0, 29, 19});
    ASSERT_NE(query, nullptr);
    std::vector<CELL_ITEM> list;
    std::mutex listLock;
    // Asking for 0 rows takes nothing and returns 0.
    EXPECT_EQ(store->GetNextCellsInfo(query, list, 0, &listLock, nullptr), 0);
    std::vector<int> counts;
    for (int i = 0; i < 4; ++i)
        counts.push_back(store->GetNextCellsInfo(query, list, 256, &listLock, nullptr));
    // 600 rows come out as 256 + 256 + 88. The next call returns 0 once the query is exhausted.
    EXPECT_EQ(counts, (std::vector<int>{256, 256, 88, 0}));
    EXPECT_EQ(store->EndGetCellsInfo(query), 0);
    ASSERT_EQ(list.size(), 600u);
    const CELL_ITEM& item = list[45]; // rows come grouped by (posX, posY)
    EXPECT_EQ(std::vector<unsigned char>(item.data, item.data + CELL_DATA_SIZE),
              CellPattern(item.stroke, item.posX, item.posY));

    // With cancel already set, the next read returns -1. The query must still be ended to release
    // it.
    std::atomic<bool> cancel{true};
    query = store->BeginGetCellsInfo(5, VL_RECT{0, 0, 29, 19});
    EXPECT_EQ(store->GetNextCellsInfo(query, list, 256, nullptr, &cancel), -1);
    store->EndGetCellsInfo(query);
}
