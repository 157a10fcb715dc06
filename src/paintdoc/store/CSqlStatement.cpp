// The document store's SQL helpers: statement scope and locale-free formatting.
#include "store/CSqlStatement.h"

#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <vector>

// Formats twice, first to measure and then into a buffer of that length plus the terminator;
// `again` is needed because the first vsnprintf consumes `args`. A zero length or an encoding
// error (negative) yields an empty string.
std::string SqlFormat(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text;
    if (length > 0) {
        std::vector<char> buffer(static_cast<size_t>(length) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, again);
        text.assign(buffer.data(), static_cast<size_t>(length));
    }
    va_end(again);
    return text;
}

std::string FormatFixed6(double value) {
    char buffer[400]; // the widest double in fixed notation has 309 digits before the point
    // std::to_chars never consults the locale, so the decimal point is always '.'.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    return std::string(buffer, result.ptr);
}

int ExecSql(sqlite3* db, const char* sql) {
    if (!db) return SQLITE_MISUSE;
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// With a null db, m_nPrepare stays SQLITE_MISUSE; on any failure the handle is finalized and set
// null so Prepared() reports false.
CSqlStatement::CSqlStatement(sqlite3* db, const std::string& sql) {
    if (db) m_nPrepare = sqlite3_prepare_v2(db, sql.c_str(), -1, &m_pStmt, nullptr);
    if (m_nPrepare != SQLITE_OK) {
        sqlite3_finalize(m_pStmt);
        m_pStmt = nullptr;
    }
}

int CSqlStatement::Run() {
    // Rows produced along the way are discarded.
    int rc = sqlite3_step(m_pStmt);
    while (rc == SQLITE_ROW) rc = sqlite3_step(m_pStmt);
    return rc;
}

std::string CSqlStatement::ColumnText(int column) const {
    const unsigned char* text = sqlite3_column_text(m_pStmt, column);
    if (!text) return std::string();
    // The length comes from sqlite3_column_bytes, taken after the text conversion, so embedded
    // zero bytes are kept.
    return std::string(reinterpret_cast<const char*>(text),
                       static_cast<size_t>(sqlite3_column_bytes(m_pStmt, column)));
}

const void* CSqlStatement::ColumnBlob(int column, int size) const {
    const void* data = sqlite3_column_blob(m_pStmt, column);
    if (!data || sqlite3_column_bytes(m_pStmt, column) != size) return nullptr;
    return data;
}
