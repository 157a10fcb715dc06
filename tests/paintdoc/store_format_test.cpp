// The document file: the schema of a new file, reopening, the upgrade of older formats made here with raw
// SQL, and files that are not documents at all.
#include <sys/stat.h>

#include <fstream>

#include "store_test_support.h"

using namespace store_test;

namespace {

// Schema plus every row of every table, as text: equal dumps mean an unchanged file.
std::string Dump(const std::string& path) {
    RawDB raw(path);
    std::string text;
    for (const auto& row : Rows(raw.get(), "SELECT type, name, sql FROM sqlite_master ORDER BY name"))
        text += row[0] + "|" + row[1] + "|" + row[2] + "\n";
    for (const char* table : {"Layer", "StrokesDataInfo", "EventDataInfo"}) {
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
    EXPECT_EQ(Rows(raw.get(), "pragma index_info('StrokesDataInfoIndex3')").size(), 3u);
    for (const char* table : {"Layer", "StrokesDataInfo", "EventDataInfo"})
        EXPECT_EQ(Count(raw.get(), std::string("SELECT COUNT(*) FROM ") + table), 0) << table;
}

TEST(StoreFormat, ReopeningACurrentFileChangesNothing) {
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
    std::string before = Dump(path);
    {
        CDatabase store(path.c_str(), 8000);
        EXPECT_TRUE(store.IsOpen());
        EXPECT_EQ(store.GetMaxStroke(-1), 1);
    }
    EXPECT_EQ(Dump(path), before);
}

TEST(StoreFormat, ColumnExistedMatchesNamesExactly) {
    TempDir dir;
    std::string path = dir.File("doc.dwdb");
    CDatabase store(path.c_str(), 8000);
    EXPECT_TRUE(store.ColumnExisted("StrokesDataInfo", "posX"));
    EXPECT_FALSE(store.ColumnExisted("StrokesDataInfo", "PosX"));
    EXPECT_FALSE(store.ColumnExisted("NoSuchTable", "posX"));
}

// Older files, written here the way the older programs wrote them.
struct LegacyCase {
    const char* name;
    int format;
    void (*build)(sqlite3*);
    void (*check)(CDatabase&, sqlite3*);
};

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
    EXPECT_EQ(store.GetMaxStroke(2), 1);
}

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
        Exec(db, SqlFormat("INSERT INTO EventDataInfo VALUES(%d, 0, %d, %d, '', 0, 0, 0, 0, 0, 0);",
                           eventClass, eventClass, 1 + eventClass % 4));
    }
    Exec(db, "INSERT INTO EventDataInfo VALUES(20, 0, 11, 6, '', 0, 0, 0, 0, 0, 0);");
}

void CheckSingleLayer(CDatabase& store, sqlite3* db) {
    EXPECT_EQ(Rows(db, "SELECT StrokeID, posX, posY, layerID FROM StrokesDataInfo ORDER BY posX"),
              (std::vector<std::vector<std::string>>{{"5", "0", "0", "1"}, {"4", "3", "-1", "1"}}));
    std::vector<dw_layer_info> layers;
    ASSERT_EQ(store.GetLayerInfo(-1, layers), 0);
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_EQ(layers[0].layerID, 1);
    EXPECT_EQ(layers[0].layerType, 0);
    EXPECT_EQ(layers[0].bVisible, 1);
    EXPECT_EQ(layers[0].bActive, 1);
    EXPECT_EQ(layers[0].nAlpha, 255);
    EXPECT_EQ(layers[0].dOrder, 1.0);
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
            RawDB raw(path);
            c.build(raw.get());
        }
        CDatabase store(path.c_str(), 8000);
        ASSERT_TRUE(store.IsOpen());
        EXPECT_EQ(store.GetVersion(), 2); // the opening already upgraded it
        c.check(store, CDatabaseTestAccess::Connection(store));
    }
}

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
    EXPECT_NE(output.find("Error8:"), std::string::npos);
}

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
    ASSERT_EQ(store.OpenDB(other.c_str(), 8000), 0);
    EXPECT_EQ(store.GetFileName(), other);
    EXPECT_EQ(store.GetMaxStroke(-1), 0);
    RawDB raw(longPath);
    EXPECT_EQ(Count(raw.get(), "SELECT COUNT(*) FROM StrokesDataInfo WHERE StrokeID = 3"), 1);
}
