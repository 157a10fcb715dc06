// Shared fixtures of the document store's tests: a temporary folder, raw SQL on a file or on the store's
// own connection, recognisable cell contents, seams that hold the save thread still, writes refused on
// demand, and child processes in which a test may limit file sizes or mount file systems.
#pragma once

#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "store/CDatabase.h"
#include "store/CSqlStatement.h"
#include "support/private_mounts.h"
#include "support/temp_dir.h"

// The store's private state, for tests that must hold queue states still or look at the connection.
struct CDatabaseTestAccess {
    static sqlite3* Connection(CDatabase& store) { return store.m_pDB; }
    // While paused the save thread takes nothing from the queues. Never wait for saves while paused.
    static void Pause(CDatabase& store, bool paused) {
        {
            std::lock_guard<std::mutex> lock(store.m_mutexQueue);
            store.m_bPaused = paused;
        }
        store.m_condWork.notify_all();
    }
    static size_t QueuedCells(CDatabase& store) {
        std::lock_guard<std::mutex> lock(store.m_mutexQueue);
        return store.m_mapCellQueue.size();
    }
    // Holds the queue lock: the save thread stops at its next look at the queues.
    static std::unique_lock<std::mutex> LockQueue(CDatabase& store) {
        return std::unique_lock<std::mutex>(store.m_mutexQueue);
    }
};

namespace store_test {

using test_support::TempDir;

// A cell whose every byte is derived from (stroke, posX, posY), so a read tells which snapshot it found.
inline std::vector<unsigned char> CellPattern(int stroke, int posX, int posY) {
    std::vector<unsigned char> cell(CELL_DATA_SIZE);
    unsigned seed = static_cast<unsigned>(stroke * 7919 + posX * 131 + posY * 17 + 1);
    for (size_t i = 0; i < cell.size(); ++i) cell[i] = static_cast<unsigned char>((seed + i * 31) >> 3);
    return cell;
}

// Holds the save thread still for its lifetime, so that whatever is queued meanwhile stays queued. A call
// that waited for saves while it is held would never return: after `patience` the hold is given up and
// Release() says so, so such a fault fails the test instead of hanging it.
class SaveThreadHeld {
public:
    explicit SaveThreadHeld(CDatabase& store, std::chrono::seconds patience = std::chrono::seconds(120))
        : m_store(store) {
        CDatabaseTestAccess::Pause(m_store, true);
        m_watch = std::thread([this, patience] {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (m_cond.wait_for(lock, patience, [this] { return m_released; })) return;
            m_gaveUp = true;
            CDatabaseTestAccess::Pause(m_store, false);
        });
    }
    ~SaveThreadHeld() { Release(); }
    SaveThreadHeld(const SaveThreadHeld&) = delete;
    SaveThreadHeld& operator=(const SaveThreadHeld&) = delete;

    // Lets the save thread go on. False when the hold had already been given up.
    bool Release() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_released = true;
        }
        m_cond.notify_all();
        if (m_watch.joinable()) m_watch.join();
        CDatabaseTestAccess::Pause(m_store, false);
        return !m_gaveUp;
    }

private:
    CDatabase& m_store;
    std::mutex m_mutex;
    std::condition_variable m_cond;
    bool m_released = false;
    bool m_gaveUp = false;
    std::thread m_watch;
};

// Captures the standard output for the object's life; a failed assertion cannot leave it captured.
class StdoutCapture {
public:
    StdoutCapture() { testing::internal::CaptureStdout(); }
    ~StdoutCapture() {
        if (!m_done) testing::internal::GetCapturedStdout();
    }
    StdoutCapture(const StdoutCapture&) = delete;
    StdoutCapture& operator=(const StdoutCapture&) = delete;
    std::string Text() {
        m_done = true;
        return testing::internal::GetCapturedStdout();
    }

private:
    bool m_done = false;
};

inline void Exec(sqlite3* db, const std::string& sql) {
    char* error = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    ASSERT_EQ(rc, SQLITE_OK) << sql << ": " << (error ? error : "");
    sqlite3_free(error);
}

// Every row of `sql`, each column as text ("NULL" for NULL).
inline std::vector<std::vector<std::string>> Rows(sqlite3* db, const std::string& sql) {
    std::vector<std::vector<std::string>> rows;
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sql;
    while (statement && sqlite3_step(statement) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int c = 0; c < sqlite3_column_count(statement); ++c) {
            const unsigned char* text = sqlite3_column_text(statement, c);
            row.push_back(text ? reinterpret_cast<const char*>(text) : "NULL");
        }
        rows.push_back(row);
    }
    sqlite3_finalize(statement);
    return rows;
}

inline int Count(sqlite3* db, const std::string& sql) {
    auto rows = Rows(db, sql);
    return rows.empty() ? -1 : std::stoi(rows[0][0]);
}

// Writes snapshot (stroke, posX, posY) of `layer` straight into the table, holding CellPattern.
inline void PutCell(sqlite3* db, int stroke, int posX, int posY, int layer) {
    std::vector<unsigned char> cell = CellPattern(stroke, posX, posY);
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db,
                                 "INSERT OR REPLACE INTO StrokesDataInfo(StrokeID,posX,posY,layerID,getData) "
                                 "VALUES(?,?,?,?,?)",
                                 -1, &statement, nullptr),
              SQLITE_OK);
    sqlite3_bind_int(statement, 1, stroke);
    sqlite3_bind_int(statement, 2, posX);
    sqlite3_bind_int(statement, 3, posY);
    sqlite3_bind_int(statement, 4, layer);
    sqlite3_bind_blob(statement, 5, cell.data(), CELL_DATA_SIZE, SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE);
    sqlite3_finalize(statement);
}

// An event row written straight into the table: index, class, stroke, Para1 and FileName.
inline void PutEvent(sqlite3* db, int index, int eventClass, int stroke, double para1 = 0,
                     const std::string& fileName = "") {
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db,
                                 "INSERT OR REPLACE INTO EventDataInfo(EventIndex,Time,EventClass,StrokeID,"
                                 "FileName,Para1) VALUES(?,0,?,?,?,?)",
                                 -1, &statement, nullptr),
              SQLITE_OK);
    sqlite3_bind_int(statement, 1, index);
    sqlite3_bind_int(statement, 2, eventClass);
    sqlite3_bind_int(statement, 3, stroke);
    sqlite3_bind_text(statement, 4, fileName.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_double(statement, 5, para1);
    EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE);
    sqlite3_finalize(statement);
}

// A raw connection to a file, closed with the object.
class RawDB {
public:
    explicit RawDB(const std::string& path) {
        EXPECT_EQ(sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
                  SQLITE_OK);
    }
    ~RawDB() { sqlite3_close_v2(m_db); }
    RawDB(const RawDB&) = delete;
    RawDB& operator=(const RawDB&) = delete;
    sqlite3* get() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
};

// Every byte of a file; "" when it does not exist.
inline std::string FileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// Makes the store's own writes fail on demand: a temporary trigger (it lives in the connection, not in the
// file) rolls back the transaction of every insert into `table` whose `column` the current rule picks.
// Install it while nothing is pending; the rule runs on the save thread.
class RefusedWrites {
public:
    RefusedWrites(sqlite3* db, const std::string& table, const std::string& column)
        : m_state(std::make_shared<State>()) {
        std::string function = "test_refuse_" + table;
        auto* owner = new std::shared_ptr<State>(m_state); // the connection's, released with the function
        EXPECT_EQ(sqlite3_create_function_v2(db, function.c_str(), 1, SQLITE_UTF8, owner, &Call, nullptr,
                                             nullptr, &Release),
                  SQLITE_OK);
        Exec(db, "CREATE TEMP TRIGGER " + function + " BEFORE INSERT ON main." + table + " WHEN " + function +
                     "(NEW." + column + ") BEGIN SELECT RAISE(ROLLBACK, 'refused by the test'); END;");
    }
    void Refuse(std::function<bool(int)> rule) {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->rule = std::move(rule);
    }
    int Refusals() const {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        return m_state->refusals;
    }

private:
    struct State {
        std::mutex mutex;
        std::function<bool(int)> rule;
        int refusals = 0;
    };
    static void Call(sqlite3_context* context, int, sqlite3_value** values) {
        State& state = **static_cast<std::shared_ptr<State>*>(sqlite3_user_data(context));
        std::lock_guard<std::mutex> lock(state.mutex);
        bool refuse = state.rule && state.rule(sqlite3_value_int(values[0]));
        if (refuse) ++state.refusals;
        sqlite3_result_int(context, refuse ? 1 : 0);
    }
    static void Release(void* owner) { delete static_cast<std::shared_ptr<State>*>(owner); }
    std::shared_ptr<State> m_state;
};

// A child's exit status when it could not make its fault on this machine (it printed why).
constexpr int kChildSkipped = 77;

// Runs `body` in a child process, where it may limit file sizes or mount file systems without touching
// the test process, and expects it to pass; a child that ends with kChildSkipped skips that case alone.
// The child is a fresh copy of the test program run up to this case (a death test in the threadsafe
// style): the test process has threads (the GL driver's), and a fork of it may not safely start threads
// of its own.
inline void ExpectPassesInChild(const std::function<void()>& body) {
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // restored after the test
    auto passedOrSkipped = [](int status) {
        return WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == kChildSkipped);
    };
    // The child's failures go to its standard error, which the death test shows.
    auto runAndReport = [&body] {
        testing::TestPartResultArray results;
        {
            testing::ScopedFakeTestPartResultReporter intercept(
                testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &results);
            body();
        }
        bool failed = false;
        for (int i = 0; i < results.size(); ++i) {
            const testing::TestPartResult& result = results.GetTestPartResult(i);
            if (!result.failed()) continue;
            failed = true;
            std::fprintf(stderr, "%s:%d: %s\n", result.file_name() ? result.file_name() : "?",
                         result.line_number(), result.message());
        }
        std::fflush(stdout);
        std::fflush(stderr);
        _exit(failed ? 1 : 0);
    };
    EXPECT_EXIT(runAndReport(), passedOrSkipped, "");
}

// Runs `child` in a forked process that reports numbers through its argument, kills it once it reported
// `reports` of them, and returns the last number it reported (-1 when it ended by itself).
inline int RunUntilKilled(int reports, const std::function<void(const std::function<void(int)>&)>& child) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return -1;
    std::fflush(stdout);
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        close(pipeFds[0]);
        child([&](int number) {
            if (write(pipeFds[1], &number, sizeof number) != sizeof number) _exit(1);
        });
        _exit(2);
    }
    close(pipeFds[1]);
    int last = 0, number = 0, count = 0;
    while (count < reports && read(pipeFds[0], &number, sizeof number) == sizeof number)
        last = number, ++count;
    kill(pid, SIGKILL);
    while (read(pipeFds[0], &number, sizeof number) == sizeof number) last = number;
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL ? last : -1;
}

// In a child only: the soft limit on the size of the files it writes (RLIM_INFINITY: back to the hard
// limit). Writing past it fails with EFBIG instead of a signal.
inline void SetFileSizeLimit(rlim_t limit) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit current{};
    getrlimit(RLIMIT_FSIZE, &current);
    current.rlim_cur = limit == RLIM_INFINITY ? current.rlim_max : limit;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &current), 0);
}

// A store on a fresh file in its own temporary folder.
struct StoreFixture : ::testing::Test {
    TempDir dir;
    std::string path = dir.File("doc.dwdb");
    std::unique_ptr<CDatabase> store = std::make_unique<CDatabase>(path.c_str(), 8000);
    sqlite3* db() { return CDatabaseTestAccess::Connection(*store); }
};

} // namespace store_test
