// Saves that the file refuses: a file size limit, a full file system, a lock that another connection
// holds, a folder where the journal file should be. Each failure is returned once by the next wait or
// query, within a bounded time; the refused rows stay queued and readable, and are written once the cause
// is gone. Closing while saves still fail reports what is lost.
#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>

#include "store_test_support.h"

using namespace store_test;

namespace {

// Makes the file refuse writes and mends it again, inside the child that runs one case.
struct FaultMaker {
    const char* name;
    // Before the store opens the document in `folder`; false when the fault cannot be made here.
    std::function<bool(const std::string& folder)> prepare;
    std::function<void(const std::string& path)> make;
    std::function<void(const std::string& path)> mend;
};

std::vector<FaultMaker> FaultMakers() {
    auto lock = std::make_shared<std::unique_ptr<RawDB>>();
    return {
        {"a file size limit", [](const std::string&) { return true; },
         [](const std::string& path) { SetFileSizeLimit(std::filesystem::file_size(path) + 65536); },
         [](const std::string&) { SetFileSizeLimit(RLIM_INFINITY); }},
        {"a full file system",
         [](const std::string& folder) {
             return test_support::enterPrivateMountNamespace() &&
                    test_support::mountTmpfs(folder, "size=16m");
         },
         [](const std::string& path) {
             int filler = open((path + ".filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
             ASSERT_GE(filler, 0);
             std::vector<char> chunk(65536, 'f');
             for (size_t size = chunk.size(); size > 0; size /= 2) {
                 while (write(filler, chunk.data(), size) == static_cast<ssize_t>(size)) {
                 }
             }
             close(filler);
         },
         [](const std::string& path) { std::filesystem::remove(path + ".filler"); }},
        {"a lock that another connection holds", [](const std::string&) { return true; },
         [lock](const std::string& path) {
             *lock = std::make_unique<RawDB>(path);
             Exec((*lock)->get(), "BEGIN EXCLUSIVE");
         },
         [lock](const std::string&) { lock->reset(); }},
        {"a folder where the journal should be", [](const std::string&) { return true; },
         [](const std::string& path) { ASSERT_EQ(mkdir((path + "-journal").c_str(), 0700), 0); },
         [](const std::string& path) { ASSERT_EQ(rmdir((path + "-journal").c_str()), 0); }},
    };
}

void QueueStroke(CDatabase& store, int stroke, int cells) {
    for (int x = 0; x < cells; ++x) store.SaveCellInfo(CellPattern(stroke, x, 0).data(), x, 0, stroke, 1);
    myeventinfo event;
    event.EventIndex = stroke;
    event.EventClass = 11;
    event.StrokeID = stroke;
    store.SaveEventInfo(&event);
}

void FailAndRecover(const FaultMaker& fault, const std::string& folder) {
    std::string path = folder + "/doc.dwdb";
    if (!fault.prepare(folder)) _exit(kChildSkipped);
    CDatabase store(path.c_str(), 8000);
    ASSERT_TRUE(store.IsOpen());
    QueueStroke(store, 1, 8);
    ASSERT_EQ(store.WaitFinfishSaving(), 1);

    StdoutCapture capture; // from before the fault: the save thread reports it as soon as it fails
    fault.make(path);
    for (int stroke = 2; stroke <= 31; ++stroke) QueueStroke(store, stroke, 10);
    auto began = std::chrono::steady_clock::now();
    int failed = store.WaitFinfishSaving();
    std::string output = capture.Text();
    EXPECT_EQ(failed, -1);
    EXPECT_NE(output.find("Error5:" + path + ": saving failed"), std::string::npos) << output;
    // Bounded: a lock is waited for a few seconds, not minutes.
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(30));
    EXPECT_FALSE(store.BeSaved());
    EXPECT_EQ(store.GetMaxStroke(-1), -1); // the failure of the retry, returned by a query
    std::vector<unsigned char> cell(CELL_DATA_SIZE);
    for (int stroke = 2; stroke <= 31; ++stroke) {
        for (int x = 0; x < 10; ++x) {
            ASSERT_EQ(store.GetCellInfoDirect(cell.data(), x, 0, stroke), 0) << stroke << ", " << x;
            ASSERT_EQ(cell, CellPattern(stroke, x, 0));
        }
    }

    fault.mend(path);
    int result = -1;
    for (int i = 0; i < 3 && result != 1; ++i) result = store.WaitFinfishSaving();
    EXPECT_EQ(result, 1);
    EXPECT_EQ(store.GetMaxStroke(-1), 31);
    EXPECT_EQ(store.CloseDB(), 0);
    RawDB raw(path);
    EXPECT_EQ(Rows(raw.get(), "pragma integrity_check"), (std::vector<std::vector<std::string>>{{"ok"}}));
    EXPECT_EQ(Count(raw.get(), "SELECT COUNT(*) FROM StrokesDataInfo"), 8 + 30 * 10);
    EXPECT_EQ(Count(raw.get(), "SELECT COUNT(*) FROM EventDataInfo"), 31);
}

} // namespace

TEST(SaveFailures, AreReturnedOnceAndTheRowsKeptUntilTheCauseIsGone) {
    for (const FaultMaker& fault : FaultMakers()) {
        SCOPED_TRACE(fault.name);
        TempDir dir;
        ExpectPassesInChild([&] { FailAndRecover(fault, dir.Path()); });
    }
}

TEST(SaveFailures, ClosingWhileSavesFailReportsWhatIsLost) {
    TempDir dir;
    std::string path = dir.File("doc.dwdb");
    CDatabase store(path.c_str(), 8000);
    ASSERT_TRUE(store.IsOpen());
    ASSERT_EQ(mkdir((path + "-journal").c_str(), 0700), 0);
    QueueStroke(store, 1, 5);
    StdoutCapture capture;
    EXPECT_EQ(store.CloseDB(), -1);
    std::string output = capture.Text();
    EXPECT_NE(output.find("closed with 5 cells and 1 events not saved"), std::string::npos) << output;
    EXPECT_FALSE(store.IsOpen());
    EXPECT_EQ(store.SaveCellInfo(CellPattern(1, 0, 0).data(), 0, 0, 1, 1), -1);

    ASSERT_EQ(rmdir((path + "-journal").c_str()), 0);
    ASSERT_EQ(store.OpenDB(path.c_str(), 8000), 0);
    EXPECT_EQ(store.GetMaxStroke(-1), 0);
    EXPECT_EQ(store.CloseDB(), 0);
}
