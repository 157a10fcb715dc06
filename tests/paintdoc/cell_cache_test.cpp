// The cell buffer cache over a store with hand-written histories: lending and the map entries it makes,
// exact and newest reads, moving between strokes (both ways of building the map give the same map and
// keep only cells that did not change), undo and redo against copies taken while painting, the resident
// order, release requests, and three threads at once (run under ThreadSanitizer and AddressSanitizer).
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "brush/vl.h"
#include "layer_test_support.h"
#include "layers/CCellBufferCache.h"

// The way the last SetCache built its map: 0 none, 1 from the rows in between, 2 loaded whole.
struct CCellBufferCacheTestAccess {
    static int LastSetCachePath(const CCellBufferCache& cache) { return cache.m_nLastSetCachePath; }
};

namespace {

using layer_test::Bytes;
using layer_test::CellOf;
using store_test::CellPattern;

constexpr int kLayer = 1;

struct CellCacheTest : store_test::StoreFixture {
    void Put(int stroke, int cx, int cy, int layer = kLayer) {
        store_test::PutCell(db(), stroke, cx, cy, layer);
    }
    std::unique_ptr<CCellBufferCache> Cache(int stroke) {
        return std::make_unique<CCellBufferCache>(store.get(), kLayer, stroke, 256, 0, 0);
    }
    static NewestSnapshotMap MapOf(CCellBufferCache& cache) {
        NewestSnapshotMap map;
        cache.GetMaxStrokesInfo(map);
        return map;
    }
    // The layer's map at `stroke` as the store gives it.
    NewestSnapshotMap StoreMap(int stroke) {
        NewestSnapshotMap map;
        store->GetMaxStrokesInfo(stroke, map, kLayer);
        return map;
    }
};

bool AllZero(const Bytes& cell) {
    return std::all_of(cell.begin(), cell.end(), [](unsigned char b) { return b == 0; });
}

TEST_F(CellCacheTest, LendsZeroedCellsAndOnlyWritesEnterTheMap) {
    auto cache = Cache(4);
    unsigned char* cell = VLD_GetTileMemory(cache.get(), 5, -3, 1);
    ASSERT_NE(cell, nullptr);
    EXPECT_TRUE(AllZero(Bytes(cell, cell + CELL_DATA_SIZE)));
    EXPECT_EQ(VLD_GetTileMemory(cache.get(), 5, -3, 1), cell);
    EXPECT_EQ(MapOf(*cache).count({5, -3}), 0u);
    EXPECT_EQ(VLD_GetTileMemory(cache.get(), 5, -3, 0), cell);
    EXPECT_EQ(MapOf(*cache).at({5, -3}), 4);

    // Resident but without a map entry: nothing to hand to a refresh.
    VLD_GetTileMemory(cache.get(), 9, 9, 1);
    Bytes out(CELL_DATA_SIZE);
    EXPECT_TRUE(cache->IsResident(9, 9));
    EXPECT_EQ(cache->GetCellBuffer(9, 9, 4, out.data()), -1);
}

TEST_F(CellCacheTest, LendingReadsTheNewestSnapshotRefreshReadsTheExactOne) {
    for (int stroke : {2, 5, 9}) Put(stroke, 0, 0);
    Put(3, 0, 0, kLayer + 1); // another layer's snapshot is never seen
    auto cache = Cache(7);
    EXPECT_EQ(MapOf(*cache), (NewestSnapshotMap{{{0, 0}, 5}}));

    // Refresh reads, in order: exact strokes only; the one the map names becomes resident.
    struct Step {
        int stroke;
        int result;
        int pattern; // expected snapshot, -1 for none
        bool residentAfter;
    } steps[] = {{6, -1, -1, false}, {2, 0, 2, false}, {5, 0, 5, true}, {3, 0, 5, true}};
    for (const Step& s : steps) {
        Bytes out(CELL_DATA_SIZE, 0xEE);
        EXPECT_EQ(cache->GetCellBuffer(0, 0, s.stroke, out.data()), s.result) << s.stroke;
        if (s.pattern >= 0) {
            EXPECT_EQ(out, CellPattern(s.pattern, 0, 0)) << s.stroke;
        }
        EXPECT_EQ(cache->IsResident(0, 0), s.residentAfter) << s.stroke;
    }
    auto lending = Cache(8);
    unsigned char* cell = VLD_GetTileMemory(lending.get(), 0, 0, 1);
    EXPECT_EQ(Bytes(cell, cell + CELL_DATA_SIZE), CellPattern(5, 0, 0));
}

TEST_F(CellCacheTest, PixelsComeFromTheResidentCellOrTheExactSnapshot) {
    Put(4, -1, -2);
    Put(6, -1, -2);
    auto cache = Cache(6);
    // Layer pixel (-1, -65) lies in cell (-1, -2) at column 63, row 63.
    const Bytes four = CellPattern(4, -1, -2), six = CellPattern(6, -1, -2);
    auto pixelOf = [](const Bytes& cell) {
        unsigned int p;
        std::memcpy(&p, &cell[(63 * 64 + 63) * 4], 4);
        return p;
    };
    unsigned int pixel = 0;
    EXPECT_EQ(cache->GetPixelValue(-1, -65, 5, pixel), -1); // no snapshot of exactly stroke 5
    EXPECT_EQ(cache->GetPixelValue(-1, -65, 4, pixel), 0);
    EXPECT_EQ(pixel, pixelOf(four));
    EXPECT_FALSE(cache->IsResident(-1, -2)); // not the snapshot the map names
    EXPECT_EQ(cache->GetPixelValue(-1, -65, 6, pixel), 0);
    EXPECT_EQ(pixel, pixelOf(six));
    EXPECT_TRUE(cache->IsResident(-1, -2));
    EXPECT_EQ(cache->GetPixelValue(-1, -65, 4, pixel), 0); // resident: whatever stroke it holds
    EXPECT_EQ(pixel, pixelOf(six));
}

TEST_F(CellCacheTest, PaintingModeKeepsRefreshReadsOutOfTheResidentSet) {
    Put(1, 2, 2);
    auto cache = Cache(1);
    cache->SetCacheForPainting(2);
    Bytes out(CELL_DATA_SIZE);
    EXPECT_EQ(cache->GetCellBuffer(2, 2, 1, out.data()), 0);
    EXPECT_EQ(out, CellPattern(1, 2, 2));
    EXPECT_FALSE(cache->IsResident(2, 2));
    // The same stroke unchanged only ends painting mode; then refresh reads stay.
    EXPECT_EQ(cache->SetCache(2), 0);
    EXPECT_FALSE(cache->IsPainting());
    EXPECT_EQ(CCellBufferCacheTestAccess::LastSetCachePath(*cache), 0);
    EXPECT_EQ(cache->GetCellBuffer(2, 2, 1, out.data()), 0);
    EXPECT_TRUE(cache->IsResident(2, 2));
}

TEST_F(CellCacheTest, ShortMovesUseTheRowsInBetweenAndGiveTheSameMapAsAReload) {
    for (int s = 0; s <= 20; ++s) Put(s, s % 5, s % 3);
    const struct {
        int to;
        int path;
    } cases[] = {{6, 1}, {18, 1}, {9, 1}, {11, 1}, {5, 2}, {19, 2}, {0, 2}, {-1, 2}};
    for (const auto& c : cases) {
        auto cache = Cache(10);
        EXPECT_EQ(cache->SetCache(c.to), 0);
        EXPECT_EQ(CCellBufferCacheTestAccess::LastSetCachePath(*cache), c.path) << c.to;
        EXPECT_EQ(MapOf(*cache), StoreMap(c.to)) << c.to;
        EXPECT_EQ(cache->GetStroke(), c.to);
    }
}

// Random histories: any sequence of moves leaves the map the store gives at that stroke, and every resident
// cell as of that stroke (the cells that did not change keep their buffer).
TEST_F(CellCacheTest, RandomMovesKeepTheMapAndResidentCellsExact) {
    std::mt19937 random(20261213);
    std::map<std::pair<int, int>, std::set<int>> history;
    for (int i = 0; i < 120; ++i) {
        const int stroke = static_cast<int>(random() % 30), cx = static_cast<int>(random() % 6) - 3,
                  cy = static_cast<int>(random() % 5) - 2;
        Put(stroke, cx, cy);
        history[{cx, cy}].insert(stroke);
        if (i % 4 == 0) Put(stroke, cx + 10, cy, kLayer + 1); // never seen by this layer
    }
    auto cache = Cache(15);
    for (int move = 0; move < 60; ++move) {
        // Read a few cells (written cells are covered where they are also stored), then move.
        for (int t = 0; t < 4; ++t)
            VLD_GetTileMemory(cache.get(), static_cast<int>(random() % 6) - 3,
                              static_cast<int>(random() % 5) - 2, 1);
        std::map<std::pair<int, int>, unsigned char*> before;
        for (const auto& [pos, strokes] : history)
            if (cache->IsResident(pos.first, pos.second))
                before[pos] = VLD_GetTileMemory(cache.get(), pos.first, pos.second, 1);
        const NewestSnapshotMap was = MapOf(*cache);
        const int to = static_cast<int>(random() % 34) - 2;
        ASSERT_EQ(cache->SetCache(to), 0);
        const NewestSnapshotMap now = StoreMap(to);
        ASSERT_EQ(MapOf(*cache), now) << "move " << move << " to " << to;
        for (const auto& [pos, pointer] : before) {
            const STROKE_POSXY key{pos.first, pos.second};
            const bool kept = (was.count(key) == 0 && now.count(key) == 0) ||
                              (was.count(key) != 0 && now.count(key) != 0 && was.at(key) == now.at(key));
            EXPECT_EQ(cache->IsResident(pos.first, pos.second), kept) << pos.first << "," << pos.second;
            if (!kept || now.count(key) == 0) continue;
            EXPECT_EQ(VLD_GetTileMemory(cache.get(), pos.first, pos.second, 1), pointer);
            EXPECT_EQ(CellOf(*cache, pos.first, pos.second), CellPattern(now.at(key), pos.first, pos.second));
        }
    }
}

TEST_F(CellCacheTest, UndoAndRedoShowTheCellsAsTheyWerePainted) {
    auto cache = Cache(0);
    std::mt19937 random(7);
    std::map<int, std::map<std::pair<int, int>, Bytes>> shown; // stroke -> every cell with content
    std::map<std::pair<int, int>, Bytes> current;
    for (int stroke = 1; stroke <= 14; ++stroke) {
        cache->SetCacheForPainting(stroke);
        for (int n = 0; n < 3; ++n) {
            const int cx = static_cast<int>(random() % 4), cy = static_cast<int>(random() % 3);
            unsigned char* cell;
            {
                CellWriteBatch batch(*cache);
                cell = VLD_GetTileMemory(cache.get(), cx, cy, 0);
                for (int i = 0; i < CELL_DATA_SIZE; i += 97)
                    cell[i] = static_cast<unsigned char>(stroke * 16 + n);
            }
            store->SaveCellInfo(cell, cx, cy, stroke, kLayer);
            current[{cx, cy}] = Bytes(cell, cell + CELL_DATA_SIZE);
        }
        shown[stroke] = current;
    }
    shown[0] = {};
    for (int to : {13, 9, 12, 2, 14, 0, 5, 6, 14}) {
        ASSERT_EQ(cache->SetCache(to), 0);
        const auto& expected = shown[to];
        EXPECT_EQ(MapOf(*cache).size(), expected.size()) << to;
        for (const auto& [pos, bytes] : expected)
            EXPECT_EQ(CellOf(*cache, pos.first, pos.second), bytes)
                << "stroke " << to << " cell " << pos.first;
    }
}

TEST_F(CellCacheTest, RemoveCacheFreesEverythingAndReloadAddsIntoTheMap) {
    Put(3, 1, 1);
    Put(6, 2, 2);
    auto cache = Cache(2);
    VLD_GetTileMemory(cache.get(), 7, 7, 0); // an entry the store does not know
    VLD_GetTileMemory(cache.get(), 8, 8, 1);
    EXPECT_EQ(cache->RemoveCache(true, 4), 0);
    EXPECT_EQ(cache->GetResidentCount(), 0u);
    EXPECT_EQ(cache->GetStroke(), 4);
    EXPECT_EQ(MapOf(*cache), (NewestSnapshotMap{{{1, 1}, 3}, {{7, 7}, 2}}));
    EXPECT_EQ(cache->RemoveCache(false, 99), 0);
    EXPECT_EQ(cache->GetStroke(), 4);
}

// Cells the caller has just queued are taken as they are, while the save thread still holds them: their
// entries and buffers replace the old ones, other positions keep theirs, a cell given without bytes is
// read from the queue, and once written the store gives the same map and cells.
TEST_F(CellCacheTest, QueuedCellsAreTakenWithoutReadingTheStoreBack) {
    Put(2, 0, 0);
    Put(2, 1, 0);
    Put(3, 5, 5);
    auto cache = Cache(3);
    const Bytes kept = CellOf(*cache, 5, 5);
    CellOf(*cache, 0, 0); // resident with its old bytes
    constexpr int kNext = 4;
    const Bytes zeros(CELL_DATA_SIZE, 0);
    {
        store_test::SaveThreadHeld held(*store);
        std::vector<CCellBufferCache::QueuedCell> queued;
        const struct {
            int x, y;
            bool transparent;
        } cells[] = {{0, 0, false}, {1, 0, true}, {2, -1, false}};
        for (const auto& [x, y, transparent] : cells) {
            const Bytes bytes = transparent ? zeros : CellPattern(kNext, x, y);
            ASSERT_EQ(store->SaveCellInfo(bytes.data(), x, y, kNext, kLayer), 0);
            std::unique_ptr<unsigned char[]> copy;
            if (!transparent) {
                copy = std::make_unique<unsigned char[]>(CELL_DATA_SIZE);
                std::memcpy(copy.get(), bytes.data(), CELL_DATA_SIZE);
            }
            queued.push_back({STROKE_POSXY{x, y}, std::move(copy)});
        }
        ASSERT_EQ(cache->SetQueuedCells(kNext, queued), 0);
        EXPECT_EQ(cache->GetStroke(), kNext);
        EXPECT_EQ(MapOf(*cache),
                  (NewestSnapshotMap{{{0, 0}, kNext}, {{1, 0}, kNext}, {{2, -1}, kNext}, {{5, 5}, 3}}));
        EXPECT_TRUE(cache->IsResident(0, 0));
        EXPECT_FALSE(cache->IsResident(1, 0));
        EXPECT_TRUE(cache->IsResident(5, 5));
        EXPECT_EQ(CellOf(*cache, 0, 0), CellPattern(kNext, 0, 0));
        EXPECT_EQ(CellOf(*cache, 2, -1), CellPattern(kNext, 2, -1));
        EXPECT_EQ(CellOf(*cache, 1, 0), zeros); // from the queue
        EXPECT_EQ(CellOf(*cache, 5, 5), kept);
        EXPECT_EQ(CDatabaseTestAccess::QueuedCells(*store), 3u);
        EXPECT_TRUE(held.Release()) << "the save thread had to be let go: something waited for it";
    }
    ASSERT_EQ(store->WaitFinfishSaving(), 1);
    EXPECT_EQ(MapOf(*cache), StoreMap(kNext));
    auto reloaded = Cache(kNext);
    for (const auto& [pos, stroke] : StoreMap(kNext))
        EXPECT_EQ(CellOf(*cache, pos.posX, pos.posY), CellOf(*reloaded, pos.posX, pos.posY)) << pos.posX;

    // Below the current stroke the map could not be right: refused, nothing changed.
    std::vector<CCellBufferCache::QueuedCell> late;
    late.push_back({STROKE_POSXY{9, 9}, nullptr});
    EXPECT_EQ(cache->SetQueuedCells(kNext - 1, late), -1);
    EXPECT_EQ(cache->GetStroke(), kNext);
    EXPECT_EQ(MapOf(*cache), StoreMap(kNext));
}

TEST_F(CellCacheTest, ResidentOrderIsFarthestFirstAroundTheCentre) {
    auto cache = Cache(0);
    const struct {
        STROKE_POSXY first, second;
    } before[] = {{{3, 0}, {1, 1}}, {{1, 2}, {2, 1}}, {{2, 0}, {-2, 0}}, {{0, -5}, {4, 0}}};
    for (const auto& c : before) {
        EXPECT_TRUE(cache->Compare(c.first, c.second)) << c.first.posX << "," << c.first.posY;
        EXPECT_FALSE(cache->Compare(c.second, c.first));
    }
    EXPECT_FALSE(cache->Compare({2, 2}, {2, 2}));
    cache->SetCacheCenter(10, 10);
    EXPECT_TRUE(cache->Compare({0, 0}, {9, 9}));
    EXPECT_TRUE(stroke_posxy_class_cmp()({0, 0, cache.get()}, {9, 9, cache.get()}));
}

TEST_F(CellCacheTest, CapacityEvictsNothing) {
    auto cache = Cache(0);
    EXPECT_EQ(cache->GetCapacity(), 256);
    for (int i = 0; i < 300; ++i) VLD_GetTileMemory(cache.get(), i % 20, i / 20, 0);
    EXPECT_EQ(cache->GetResidentCount(), 300u);
}

TEST_F(CellCacheTest, AReleasePostedByAnotherThreadIsCarriedOutOnTheMainThread) {
    auto cache = Cache(0);
    VLD_GetTileMemory(cache.get(), 1, 1, 0);
    EXPECT_FALSE(cache->ReleaseCacheIfPosted());
    std::thread([&] { cache->PostReleaseCache(); }).join();
    EXPECT_EQ(cache->GetResidentCount(), 1u); // posting frees nothing
    EXPECT_TRUE(cache->ReleaseCacheIfPosted());
    EXPECT_EQ(cache->GetResidentCount(), 0u);
    EXPECT_EQ(MapOf(*cache).count({1, 1}), 1u);
    EXPECT_FALSE(cache->ReleaseCacheIfPosted());
}

// The main thread paints whole cells (every byte one value), moves between strokes and frees; one thread
// copies cells as the copy-out does, another as a refresh does. Every copy must be one value throughout,
// never half a write; the sanitizers watch the buffers' lifetimes.
TEST_F(CellCacheTest, CopiesOnOtherThreadsSeeWholeCellsWhileTheMainThreadPaintsAndMoves) {
    auto cache = Cache(0);
    std::atomic<bool> stop{false};
    std::atomic<int> copies{0}, torn{0}, painted{0};
    auto whole = [&](const unsigned char* cell) {
        painted += cell[0] != 0;
        for (int i = 1; i < CELL_DATA_SIZE; ++i)
            if (cell[i] != cell[0]) return false;
        return true;
    };
    std::thread copier([&] {
        for (int i = 0; !stop; ++i) {
            cache->ReadCell(i % 4, (i / 4) % 4,
                            [&](const unsigned char* cell) { torn += whole(cell) ? 0 : 1; });
            ++copies;
        }
    });
    std::thread refresher([&] {
        Bytes out(CELL_DATA_SIZE);
        while (!stop) {
            NewestSnapshotMap map;
            cache->GetMaxStrokesInfo(map);
            for (const auto& [pos, stroke] : map) {
                if (cache->GetCellBuffer(pos.posX, pos.posY, stroke, out.data()) == 0)
                    torn += whole(out.data()) ? 0 : 1;
                ++copies;
            }
        }
    });
    std::mt19937 random(99);
    int stroke = 0;
    for (int step = 0; step < 400; ++step) {
        const int action = static_cast<int>(random() % 10);
        if (action < 7) {
            cache->SetCacheForPainting(++stroke);
            for (int n = 0; n < 3; ++n) {
                const int cx = static_cast<int>(random() % 4), cy = static_cast<int>(random() % 4);
                unsigned char* cell;
                {
                    CellWriteBatch batch(*cache);
                    cell = VLD_GetTileMemory(cache.get(), cx, cy, 0);
                    std::memset(cell, (stroke * 3 + n) % 251 + 1, CELL_DATA_SIZE);
                }
                store->SaveCellInfo(cell, cx, cy, stroke, kLayer);
            }
        } else if (action < 9) {
            cache->SetCache(std::max(0, stroke - static_cast<int>(random() % 10)));
            cache->SetCache(stroke);
        } else {
            cache->RemoveCache(false, -1);
        }
    }
    stop = true;
    copier.join();
    refresher.join();
    EXPECT_GT(painted.load(), 0);
    EXPECT_EQ(torn.load(), 0) << "of " << copies.load() << " copies";
}

} // namespace
