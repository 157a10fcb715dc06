// Small helpers for the document store's SQL: a prepared statement that finalises itself and statement
// texts formatted without the locale.
//
// The store prepares every statement anew on each call, so a statement's life is one C++ scope. Numbers in
// SQL texts are printed with "%d" (the C library never groups or localises it) or with FormatFixed6, which
// prints like "%f" but always with a decimal point, whatever LC_NUMERIC says.
#pragma once

#include <sqlite3.h>

#include <string>

// printf-style formatting of a statement text. Use "%d" (and "%s" for trusted names) only: "%f" would
// follow the process's locale.
std::string SqlFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

// `value` with six decimals and a '.' as the decimal point, as "%f" prints it in the C locale.
std::string FormatFixed6(double value);

// Runs a statement text with sqlite3_exec; SQLite's result code. A lock held elsewhere is waited for as
// long as the connection's busy timeout says, once. `db` may be null (the store is not open):
// SQLITE_MISUSE.
int ExecSql(sqlite3* db, const char* sql);

// One prepared statement, finalised when it goes out of scope. Preparing against a null connection fails
// with SQLITE_MISUSE instead of touching SQLite, so a store that never opened fails every query cleanly.
class CSqlStatement {
public:
    CSqlStatement(sqlite3* db, const std::string& sql);
    ~CSqlStatement() { sqlite3_finalize(m_pStmt); }
    CSqlStatement(const CSqlStatement&) = delete;
    CSqlStatement& operator=(const CSqlStatement&) = delete;

    // True when the statement was prepared.
    bool Prepared() const { return m_pStmt != nullptr; }
    // The prepare's result code.
    int PrepareResult() const { return m_nPrepare; }
    sqlite3_stmt* Get() const { return m_pStmt; }

    // sqlite3_step; SQLITE_ROW, SQLITE_DONE or an error code.
    int Step() { return sqlite3_step(m_pStmt); }
    // Steps to the end; SQLite's final code.
    int Run();
    // Binds with `bind(statement)`, runs to the end and resets for the next use; SQLite's final code, or
    // the prepare's when the statement was not prepared.
    template <class Bind> int RunWith(Bind bind) {
        if (!m_pStmt) return m_nPrepare;
        bind(m_pStmt);
        int rc = Run();
        Reset();
        return rc;
    }
    // Makes the statement ready to run again with new bindings.
    void Reset() {
        sqlite3_reset(m_pStmt);
        sqlite3_clear_bindings(m_pStmt);
    }

    int ColumnInt(int column) const { return sqlite3_column_int(m_pStmt, column); }
    double ColumnDouble(int column) const { return sqlite3_column_double(m_pStmt, column); }
    bool ColumnIsNull(int column) const { return sqlite3_column_type(m_pStmt, column) == SQLITE_NULL; }
    // The column's text, empty for NULL.
    std::string ColumnText(int column) const;
    // The column's blob if it holds exactly `size` bytes, else null (a damaged row).
    const void* ColumnBlob(int column, int size) const;

private:
    sqlite3_stmt* m_pStmt = nullptr;
    int m_nPrepare = SQLITE_MISUSE;
};
