// The document file: the schema of a new file, reopening, the upgrade of older formats made here with raw
// SQL (and its failure, which leaves the file as it was), and files that are refused untouched: not
// documents at all, another program's, unwritable or locked.
#include <sys/stat.h>

#include <chrono>
#include <fstream>

#include "store_test_support.h"

using namespace store_test;

namespace {

// Schema plus every row of every table, as text: equal dumps mean an unchanged file.
std::string Dump(const std::string& path) {
    // Sorting keeps the dump independent of the order in which SQLite stores objects and rows.
    RawDB raw(path);
    std::string text;
    for (const auto& row : Rows(raw.get(), "SELECT type, name, sql FROM sqlite_master ORDER BY name"))
        text += row[0] + "|" + row[1] + "|" + row[2] + "\n";
    // A table that does not exist is skipped, so the dump also works on partial or older files.
    for (const char* table : {"Layer", "StrokesDataInfo", "EventDataInfo"}) {
        if (Count(raw.get(),
                  std::string("SELECT COUNT(*) FROM sqlite_master WHERE name = '") + table + "'") == 0)
            continue;
        // Rows are ordered by their first three columns, which is enough to give these tables a
        // fixed order.
        for (const auto& row : Rows(raw.get(), std::string("SELECT * FROM ") + table + " ORDER BY 1, 2, 3")) {
            for (const auto& value : row) text += value + ",";
            text += "\n";
        }
    }
    return text;
}

std::vector<std::string> Columns(sqlite3* db, const std::string& table) {
    std::vector<std::string> names;
    for (const auto& row : Rows(db, "pragma table_info('" + table + "')")) names.push_back(row[1]);
    return names;
}

} // namespace

// A new store reports format 2 and creates the three tables with their three indexes, the
// application id and no rows.
TEST(StoreFormat, NewFileHasTheThreeTablesAndIndexesAndNoRows) {
    TempDir dir;
    std::string path = dir.File("new.dwdb");
    {
        CDatabase store(path.c_str(), 8000);
        ASSERT_TRUE(store.IsOpen());
        EXPECT_EQ(store.GetFileName(), path);
        EXPECT_EQ(store.GetVersion(), 2);
    }
    RawDB raw(path);
    // Objects whose names start with sqlite_ are SQLite's own and are left out of the comparison.
    auto objects =
        Rows(raw.get(), "SELECT type, name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY name");
    std::vector<std::vector<std::string>> expected = {
        {"table", "EventDataInfo"},         {"table", "Layer"},
        {"table", "StrokesDataInfo"},       {"index", "StrokesDataInfoIndex1"},
        {"index", "StrokesDataInfoIndex2"}, {"index", "StrokesDataInfoIndex3"}};
    EXPECT_EQ(objects, expected);
    EXPECT_EQ(Columns(raw.get(), "Layer"),
              (std::vector<std::string>{"layerID", "layerType", "dOrder", "bVisible", "nOffsetX", "nOffsetY",
                                        "nAlpha", "nMethod", "bActive", "bDelete", "nLeft", "nTop", "nWidth",
                                        "nHeight"}));
    EXPECT_EQ(Columns(raw.get(), "StrokesDataInfo"),
              (std::vector<std::string>{"StrokeID", "posX", "posY", "layerID", "getData"}));
    EXPECT_EQ(Columns(raw.get(), "EventDataInfo"),
              (std::vector<std::string>{"EventIndex", "Time", "EventClass", "StrokeID", "FileName", "Para1",
                                        "Para2", "Para3", "Para4", "Para5", "Para6", "Para7", "Para8",
                                        "Para9", "FileNameFrom"}));
    // The third index spans three columns.
    EXPECT_EQ(Rows(raw.get(), "pragma index_info('StrokesDataInfoIndex3')").size(), 3u);
    EXPECT_EQ(Count(raw.get(), "PRAGMA application_id"), kDocumentApplicationId);
    for (const char* table : {"Layer", "StrokesDataInfo", "EventDataInfo"})
        EXPECT_EQ(Count(raw.get(), std::string("SELECT COUNT(*) FROM ") + table), 0) << table;
}

// Reopening must not write to a current file. The second pass resets the application id to 0
// first, so opening does not set the id on a document that lacks it either.
TEST(StoreFormat, ReopeningACurrentFileChangesNoByte) {
    for (bool withApplicationId : {true, false}) {
        SCOPED_TRACE(withApplicationId ? "a document made now" : "a document from before the application id");
        TempDir dir;
        std::string path = dir.File("doc.dwdb");
        {
            CDatabase store(path.c_str(), 8000);
            dw_layer_info layer = {1, 0, 1.5, 1, 2, 3, 200, 0, 1, 0, 0, 0, 0, 0};
            store.UpdateOrCreateLayer(&layer);
            store.SaveCellInfo(CellPattern(1, 0, 0).data(), 0, 0, 1, 1);
            myeventinfo event;
            event.EventIndex = 1;
            event.EventClass = 11;
            event.FileName = "brush";
            store.SaveEventInfo(&event);
        }
        if (!withApplicationId) {
            RawDB raw(path);
            Exec(raw.get(), "PRAGMA application_id = 0");
        }
        // The bytes are taken after the first store has closed, so they include everything it
        // saved.
        std::string before = FileBytes(path);
        {
            CDatabase store(path.c_str(), 8000);
            EXPECT_TRUE(store.IsOpen());
            EXPECT_EQ(store.GetMaxStroke(-1), 1);
        }
        EXPECT_EQ(FileBytes(path), before);
        // No journal may be left beside the file after the second store closes.
        EXPECT_FALSE(std::filesystem::exists(path + "-journal"));
    }
}

TEST(StoreFormat, ColumnExistedMatchesNamesExactly) {
    TempDir dir;
    std::string path = dir.File("doc.dwdb");
    CDatabase store(path.c_str(), 8000);
    // Only the exact spelling matches: "PosX" and an unknown table both give false.
    EXPECT_TRUE(store.ColumnExisted("StrokesDataInfo", "posX"));
    EXPECT_FALSE(store.ColumnExisted("StrokesDataInfo", "PosX"));
    EXPECT_FALSE(store.ColumnExisted("NoSuchTable", "posX"));
}

// Older files, written here the way the older programs wrote them.
struct LegacyCase {
    // Each legacy case names a format, builds the old file with raw SQL, and then checks it
    // through the opened store and that store's own connection.
    const char* name;
    int format;
    void (*build)(sqlite3*);
    void (*check)(CDatabase&, sqlite3*);
};

// An older layered file: Layer lacks layerType and the four bounds columns, and EventDataInfo
// lacks Para7 to Para9 and FileNameFrom.
void BuildOldLayered(sqlite3* db) {
    Exec(db,
         "CREATE TABLE Layer(layerID INTEGER, dOrder Double,bVisible INTEGER,nOffsetX INTEGER,nOffsetY "
         "INTEGER,nAlpha INTEGER,nMethod INTEGER,bActive INTEGER,bDelete INTEGER, PRIMARY KEY(layerID));");
    Exec(db,
         "CREATE TABLE StrokesDataInfo(StrokeID INTEGER,posX INTEGER,posY INTEGER,layerID INTEGER,getData "
         "BLOB,PRIMARY KEY(StrokeID,posX,posY));");
    Exec(
        db,
        "CREATE TABLE EventDataInfo(EventIndex INTEGER,Time Double,EventClass INTEGER,StrokeID INTEGER "
        ",FileName VARCHAR, Para1 Double, Para2 Double, Para3 Double,Para4 Double,Para5 Double,Para6 Double, "
        "PRIMARY KEY(EventIndex));");
    Exec(db, "INSERT INTO Layer VALUES(1, 1.0, 1, 5, 6, 255, 0, 1, 0), (2, 2.0, 0, 0, 0, 128, 0, 0, 0);");
    Exec(db, "INSERT INTO EventDataInfo VALUES(1, 0, 11, 1, 'pen', 1, 2, 3, 4, 5, 6);");
    PutCell(db, 1, 0, 0, 2);
}

// After the upgrade, the added columns read as zero or empty, and the old values stay in place.
void CheckOldLayered(CDatabase& store, sqlite3*) {
    std::vector<dw_layer_info> layers;
    ASSERT_EQ(store.GetLayerInfo(-1, layers), 0);
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_EQ(layers[0].nOffsetX, 5);
    EXPECT_EQ(layers[1].nAlpha, 128);
    for (const auto& layer : layers) {
        EXPECT_EQ(layer.layerType, 0);
        EXPECT_EQ(layer.nLeft | layer.nTop | layer.nWidth | layer.nHeight, 0);
    }
    myeventinfo event;
    event.EventIndex = -1;
    ASSERT_EQ(store.GetNextEventInfo(&event, 0, false), 1);
    EXPECT_EQ(event.Para6, 6.0f);
    EXPECT_EQ(event.Para7, 0.0f);
    EXPECT_EQ(event.Para8, 0.0f);
    EXPECT_EQ(event.Para9, 0.0f);
    EXPECT_EQ(event.FileName, "pen");
    EXPECT_EQ(event.FileNameFrom, "");
    // The single cell that the builder put is found through GetMaxStroke(2), as stroke 1.
    EXPECT_EQ(store.GetMaxStroke(2), 1);
}

// A single-layer file has no Layer table and no layerID column. Cell (0,0) holds strokes 1 to 5,
// and cell (3,-1) holds strokes 2 and 4.
void BuildSingleLayer(sqlite3* db) {
    Exec(db, "CREATE TABLE StrokesDataInfo(StrokeID INTEGER,posX INTEGER,posY INTEGER,getData BLOB,PRIMARY "
             "KEY(StrokeID,posX,posY));");
    Exec(
        db,
        "CREATE TABLE EventDataInfo(EventIndex INTEGER,Time Double,EventClass INTEGER,StrokeID INTEGER "
        ",FileName VARCHAR, Para1 Double, Para2 Double, Para3 Double,Para4 Double,Para5 Double,Para6 Double, "
        "PRIMARY KEY(EventIndex));");
    for (int stroke = 1; stroke <= 5; ++stroke) {
        Exec(db, SqlFormat("INSERT INTO StrokesDataInfo VALUES(%d, 0, 0, zeroblob(16384));", stroke));
    }
    for (int stroke : {2, 4})
        Exec(db, SqlFormat("INSERT INTO StrokesDataInfo VALUES(%d, 3, -1, zeroblob(16384));", stroke));
    // One event of each class 1 to 11 below the newest stroke, and one at it.
    for (int eventClass = 1; eventClass <= 11; ++eventClass) {
        // Event i has class i and stroke 1 + i % 4. For example, class 4 is at stroke 1 and class
        // 11 at stroke 4, so every one lies below the newest stroke, 5.
        Exec(db, SqlFormat("INSERT INTO EventDataInfo VALUES(%d, 0, %d, %d, '', 0, 0, 0, 0, 0, 0);",
                           eventClass, eventClass, 1 + eventClass % 4));
    }
    Exec(db, "INSERT INTO EventDataInfo VALUES(20, 0, 11, 6, '', 0, 0, 0, 0, 0, 0);");
}

// Only the newest stroke of each cell stays (5 at (0,0), 4 at (3,-1)), and each is placed on layer
// 1.
void CheckSingleLayer(CDatabase& store, sqlite3* db) {
    EXPECT_EQ(Rows(db, "SELECT StrokeID, posX, posY, layerID FROM StrokesDataInfo ORDER BY posX"),
              (std::vector<std::vector<std::string>>{{"5", "0", "0", "1"}, {"4", "3", "-1", "1"}}));
    // The upgrade creates exactly one layer: id 1, type 0, visible and active, fully opaque, at
    // order 1.
    std::vector<dw_layer_info> layers;
    ASSERT_EQ(store.GetLayerInfo(-1, layers), 0);
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_EQ(layers[0].layerID, 1);
    EXPECT_EQ(layers[0].layerType, 0);
    EXPECT_EQ(layers[0].bVisible, 1);
    EXPECT_EQ(layers[0].bActive, 1);
    EXPECT_EQ(layers[0].nAlpha, 255);
    EXPECT_EQ(layers[0].dOrder, 1.0);
    // Of events 1 to 11, those with classes 4, 5, 8, 10 and 11 are removed, whatever their stroke.
    // Event 20, at stroke 6, stays.
    EXPECT_EQ(Rows(db, "SELECT EventIndex FROM EventDataInfo ORDER BY EventIndex"),
              (std::vector<std::vector<std::string>>{{"1"}, {"2"}, {"3"}, {"6"}, {"7"}, {"9"}, {"20"}}));
}

TEST(StoreFormat, OlderFormatsAreBroughtUpToDate) {
    const LegacyCase cases[] = {
        {"layered file without the later columns", 2, BuildOldLayered, CheckOldLayered},
        {"single-layer file", 1, BuildSingleLayer, CheckSingleLayer},
    };
    for (const LegacyCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::string path = dir.File("old.dwdb");
        {
            // The raw connection is closed at the end of this block, before the store opens the
            // file.
            RawDB raw(path);
            c.build(raw.get());
        }
        CDatabase store(path.c_str(), 8000);
        ASSERT_TRUE(store.IsOpen());
        // The store's own connection is passed in, so the checks see the file exactly as the store
        // does.
        EXPECT_EQ(store.GetVersion(), 2); // the opening already upgraded it
        c.check(store, CDatabaseTestAccess::Connection(store));
    }
}

// Every call on a store that failed to open returns -1. WaitFinfishSaving returns 1 because
// nothing is pending, and the text file keeps its 5000 bytes.
TEST(StoreFormat, FilesThatAreNotDocumentsFailCleanly) {
    TempDir dir;
    StdoutCapture capture;
    {
        std::string text = dir.File("text.dwdb");
        std::ofstream(text) << std::string(5000, 'x');
        CDatabase store(text.c_str(), 8000);
        EXPECT_FALSE(store.IsOpen());
        EXPECT_EQ(store.GetMaxStroke(-1), -1);
        EXPECT_EQ(store.GetMaxEventIndex(), -1);
        EXPECT_EQ(store.SaveCellInfo(CellPattern(1, 0, 0).data(), 0, 0, 1, 1), -1);
        myeventinfo event;
        EXPECT_EQ(store.SaveEventInfo(&event), -1);
        EXPECT_EQ(store.GetCellInfo(nullptr, 0, 0, 1, 1, nullptr), -1);
        EXPECT_EQ(store.CopyLayer(1, 2), -1);
        EXPECT_EQ(store.WaitFinfishSaving(), 1);
        std::ifstream check(text);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(check), {}), std::string(5000, 'x'));
    }
    {
        // A real document cut short: the header promises pages that are not there.
        std::string cut = dir.File("cut.dwdb");
        {
            CDatabase store(cut.c_str(), 8000);
            for (int x = 0; x < 20; ++x) store.SaveCellInfo(CellPattern(1, x, 0).data(), x, 0, 1, 1);
        }
        // Cutting the file to half its size leaves the header promising more pages than the file
        // holds.
        std::filesystem::resize_file(cut, std::filesystem::file_size(cut) / 2);
        CDatabase store(cut.c_str(), 8000);
        EXPECT_FALSE(store.IsOpen());
        EXPECT_EQ(store.GetLastStroke(5, 1), -1);
    }
    {
        // A folder where the file should be.
        CDatabase store(dir.Path().c_str(), 8000);
        EXPECT_FALSE(store.IsOpen());
    }
    std::string output = capture.Text();
    // Each of the three refusals goes through the same capture, so at least one Error8 message is
    // required.
    EXPECT_NE(output.find("Error8:"), std::string::npos);
}

// Only Layer exists, with one row. Opening creates the other two tables and keeps that row, and
// the new tables start empty.
TEST(StoreFormat, MissingTablesAreCreatedAndExistingRowsKept) {
    TempDir dir;
    std::string path = dir.File("partial.dwdb");
    {
        RawDB raw(path);
        Exec(raw.get(),
             "CREATE TABLE Layer(layerID INTEGER, layerType INTEGER, dOrder Double,bVisible INTEGER,"
             "nOffsetX INTEGER,nOffsetY INTEGER,nAlpha INTEGER,nMethod INTEGER,bActive INTEGER,bDelete "
             "INTEGER,nLeft INTEGER,nTop INTEGER,nWidth INTEGER,nHeight INTEGER, PRIMARY KEY(layerID));");
        Exec(raw.get(), "INSERT INTO Layer VALUES(7, 0, 1.0, 1, 0, 0, 255, 0, 1, 0, 0, 0, 0, 0);");
    }
    CDatabase store(path.c_str(), 8000);
    ASSERT_TRUE(store.IsOpen());
    EXPECT_EQ(store.GetMaxLayerID(), 7);
    EXPECT_EQ(store.GetMaxStroke(-1), 0);
    EXPECT_EQ(store.GetMaxEventIndex(), 0);
}

TEST(StoreFormat, LongPathsAndReopeningAnotherFile) {
    TempDir dir;
    // Adds 60-character folders until the path is within 70 characters of `length`. The file name
    // then fills the rest, minus "/" and ".dwdb" (6 characters), so the full path is exactly
    // `length` characters long.
    auto deepPath = [&](size_t length) {
        std::string folder = dir.Path();
        while (folder.size() + 70 < length) folder += "/" + std::string(60, 'd');
        std::filesystem::create_directories(folder);
        return folder + "/" + std::string(length - folder.size() - 6, 'f') + ".dwdb";
    };
    // Longer than SQLite can open: a clean failure, nothing written past any buffer.
    {
        StdoutCapture capture;
        std::string tooLong = deepPath(4000);
        CDatabase store(tooLong.c_str(), 8000);
        EXPECT_FALSE(store.IsOpen());
        // A failed open leaves the file name empty.
        EXPECT_STREQ(store.GetFileName(), "");
        EXPECT_NE(capture.Text().find("Error8:"), std::string::npos);
    }
    std::string longPath = deepPath(500);
    CDatabase store(longPath.c_str(), 8000);
    ASSERT_TRUE(store.IsOpen());
    EXPECT_EQ(store.GetFileName(), longPath);
    store.SaveCellInfo(CellPattern(3, 1, 1).data(), 1, 1, 3, 1);

    // OpenDB on an open store writes what is pending to the old file first.
    std::string other = dir.File("other.dwdb");
    // OpenDB on the open store switches it to the new, empty file. The cell queued above must end
    // up in the old file, as the raw check shows.
    ASSERT_EQ(store.OpenDB(other.c_str(), 8000), 0);
    EXPECT_EQ(store.GetFileName(), other);
    EXPECT_EQ(store.GetMaxStroke(-1), 0);
    RawDB raw(longPath);
    EXPECT_EQ(Count(raw.get(), "SELECT COUNT(*) FROM StrokesDataInfo WHERE StrokeID = 3"), 1);
}

namespace {

// The store closes at the end of the function, so the returned file holds one saved cell.
void MakeDocument(const std::string& path) {
    CDatabase store(path.c_str(), 8000);
    ASSERT_TRUE(store.IsOpen());
    store.SaveCellInfo(CellPattern(1, 0, 0).data(), 0, 0, 1, 1);
}

// A file the opening must refuse, made in the child that runs the case. `keep` holds what must stay alive
// while the store opens (a connection holding the lock).
struct RefusedFile {
    // make prepares the file, may change the path, and returns false when the case cannot be set
    // up here. The child then exits as skipped.
    const char* name;
    std::function<bool(const std::string& folder, std::string& path, std::unique_ptr<RawDB>& keep)> make;
    const char* reason; // in the printed reason
};

// Each entry must be refused with an Error8 message naming the path and its reason, and must leave
// the file's existence and bytes as they were.
const RefusedFile kRefusedFiles[] = {
    {"another program's SQLite file",
     [](const std::string&, std::string& path, std::unique_ptr<RawDB>&) {
         RawDB raw(path);
         Exec(raw.get(), "CREATE TABLE notes(id INTEGER PRIMARY KEY, text TEXT); INSERT INTO notes(text) "
                         "VALUES('keep me');");
         return true;
     },
     "not a document: it has a table notes"},
    {"a document's table without its columns",
     [](const std::string&, std::string& path, std::unique_ptr<RawDB>&) {
         RawDB raw(path);
         // StrokesDataInfo exists here but lacks posX, so the file is refused rather than
         // upgraded.
         Exec(raw.get(), "CREATE TABLE StrokesDataInfo(StrokeID INTEGER, picture BLOB);");
         return true;
     },
     "table StrokesDataInfo lacks column posX"},
    {"a layered document whose cells lack their layer",
     [](const std::string&, std::string& path, std::unique_ptr<RawDB>&) {
         RawDB raw(path);
         // Unlike a single-layer file, this one has a Layer table. Its cells lacking layerID is
         // therefore refused, not upgraded.
         Exec(raw.get(),
              "CREATE TABLE StrokesDataInfo(StrokeID INTEGER,posX INTEGER,posY INTEGER,getData BLOB);"
              "CREATE TABLE Layer(layerID INTEGER, dOrder Double,bVisible INTEGER,nOffsetX INTEGER,"
              "nOffsetY INTEGER,nAlpha INTEGER,nMethod INTEGER,bActive INTEGER,bDelete INTEGER);");
         return true;
     },
     "table StrokesDataInfo lacks column layerID"},
    {"another program's application id",
     [](const std::string&, std::string& path, std::unique_ptr<RawDB>&) {
         MakeDocument(path);
         RawDB raw(path);
         // Any nonzero application id other than the document's own is refused.
         Exec(raw.get(), "PRAGMA application_id = 7");
         return true;
     },
     "another program's file (application id 7)"},
    {"a text file",
     [](const std::string&, std::string& path, std::unique_ptr<RawDB>&) {
         std::ofstream(path) << std::string(5000, 'x');
         return true;
     },
     "file is not a database"},
    {"a lock that another program holds",
     [](const std::string&, std::string& path, std::unique_ptr<RawDB>& keep) {
         MakeDocument(path);
         // keep holds the exclusive transaction until after the open, so the lock lasts for the
         // whole attempt.
         keep = std::make_unique<RawDB>(path);
         Exec(keep->get(), "BEGIN EXCLUSIVE");
         return true;
     },
     "another program holds the file's lock"},
    {"a file size limit below one page",
     [](const std::string&, std::string& path, std::unique_ptr<RawDB>&) {
         MakeDocument(path);
         // 1024 bytes is below one page, so no write to the file can succeed.
         SetFileSizeLimit(1024);
         return true;
     },
     "the file cannot be written"},
    {"a document on a read-only file system",
     [](const std::string& folder, std::string& path, std::unique_ptr<RawDB>&) {
         MakeDocument(path);
         // The mount lives in the child's private namespace. When it cannot be made, the case is
         // skipped.
         return test_support::enterPrivateMountNamespace() && test_support::mountReadOnly(folder);
     },
     "the file cannot be written"},
    {"a new document in a read-only folder",
     [](const std::string& folder, std::string&, std::unique_ptr<RawDB>&) {
         // No file exists yet. The open must fail and must not create one.
         return test_support::enterPrivateMountNamespace() && test_support::mountReadOnly(folder);
     },
     "unable to open database file"},
    {"a file where a folder should be",
     [](const std::string& folder, std::string& path, std::unique_ptr<RawDB>&) {
         std::ofstream(folder + "/plain") << "a file";
         // A plain file stands where the document's folder should be.
         path = folder + "/plain/doc.dwdb";
         return true;
     },
     "unable to open database file"},
};

void OpenRefused(const RefusedFile& file, const std::string& folder) {
    std::string path = folder + "/doc.dwdb";
    std::unique_ptr<RawDB> keep;
    if (!file.make(folder, path, keep)) _exit(kChildSkipped);
    // Whether the file existed, and its bytes, are both taken before the open so that they can be
    // compared after it.
    bool existed = std::filesystem::exists(path);
    std::string before = FileBytes(path);
    auto began = std::chrono::steady_clock::now();
    StdoutCapture capture;
    CDatabase store(path.c_str(), 8000);
    std::string output = capture.Text();
    // Even the held lock must end the attempt within 20 seconds.
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(20)); // a lock ends the wait
    EXPECT_FALSE(store.IsOpen());
    EXPECT_NE(output.find("Error8:" + path + ": " + file.reason), std::string::npos) << output;
    // The lock is released only after the store's attempt, and before the file is compared.
    keep.reset();
    EXPECT_EQ(std::filesystem::exists(path), existed);
    EXPECT_EQ(FileBytes(path), before);
}

} // namespace

// Each case runs in its own child, so the size limits and mounts it sets up stay within that
// child.
TEST(StoreFormat, FilesThatCannotBeDocumentsAreRefusedUntouched) {
    for (const RefusedFile& file : kRefusedFiles) {
        SCOPED_TRACE(file.name);
        TempDir dir;
        ExpectPassesInChild([&] { OpenRefused(file, dir.Path()); });
    }
}

// The upgrade of a single-layer file fails at its last step; nothing of it may stay, and opening again
// once the cause is gone upgrades the file in full.
TEST(StoreFormat, AFailedUpgradeLeavesTheFileAsItWas) {
    // make sets up a fault that breaks the upgrade, and mend removes it.
    struct UpgradeFault {
        const char* name;
        void (*make)(const std::string& path);
        void (*mend)(const std::string& path);
    } faults[] = {
        {"a deletion the file refuses",
         [](const std::string& path) {
             RawDB raw(path);
             // The upgrade deletes events, as CheckSingleLayer shows, so this trigger makes that
             // step abort.
             Exec(raw.get(), "CREATE TRIGGER keep_events BEFORE DELETE ON EventDataInfo BEGIN SELECT "
                             "RAISE(ABORT, 'events are kept'); END;");
         },
         [](const std::string& path) {
             RawDB raw(path);
             Exec(raw.get(), "DROP TRIGGER keep_events;");
         }},
        {"a file size limit at the file's size",
         [](const std::string& path) { SetFileSizeLimit(std::filesystem::file_size(path)); },
         [](const std::string&) { SetFileSizeLimit(RLIM_INFINITY); }},
    };
    for (const UpgradeFault& fault : faults) {
        SCOPED_TRACE(fault.name);
        TempDir dir;
        ExpectPassesInChild([&] {
            std::string path = dir.File("old.dwdb");
            {
                RawDB raw(path);
                BuildSingleLayer(raw.get());
            }
            fault.make(path);
            // The dump is taken after the fault is made, so the trigger itself is part of the text
            // that must stay unchanged.
            std::string before = Dump(path);
            {
                StdoutCapture capture;
                CDatabase store(path.c_str(), 8000);
                EXPECT_FALSE(store.IsOpen()) << capture.Text();
            }
            // The failed upgrade must leave no trace in schema or rows.
            EXPECT_EQ(Dump(path), before);
            fault.mend(path);
            CDatabase store(path.c_str(), 8000);
            ASSERT_TRUE(store.IsOpen());
            // Once the fault is mended, the next open completes the whole upgrade.
            CheckSingleLayer(store, CDatabaseTestAccess::Connection(store));
        });
    }
}
