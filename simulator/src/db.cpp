/*
 * Implements the SQLite wrapper: opening the connection, running scripts, and preparing, binding
 * and stepping single statements. The query templates in the header build a Stmt, bind its values
 * and then call drain() or rows(), and its destructor finalizes it even when a step throws. SQLite
 * failures on these paths surface as DbError.
 */
#include "db.h"

#include <sqlite3.h>

namespace sim {

// Reads a leading number the way stoll does, so "12abc" gives 12. NULL, a missing column,
// non-numeric text and overflow all give 0.
int64_t Row::i(size_t k) const {
    if (isNull(k)) return 0;
    try {
        return std::stoll(*cols[k]);
    } catch (...) {
        return 0;
    }
}

Db::Db(const std::string &path) {
    if (sqlite3_open_v2(path.c_str(), &m_db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails. The message is copied before
        // the close, and the close must happen here because the destructor does not run after a
        // throwing constructor.
        std::string msg = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        sqlite3_close(m_db);
        m_db = nullptr;
        throw DbError("cannot open database " + path + ": " + msg);
    }
    // Waits up to two seconds for another connection's lock before reporting busy.
    sqlite3_busy_timeout(m_db, 2000);
}

Db::~Db() {
    sqlite3_close(m_db);
}

// Reads the connection's latest error, so call it before any other SQLite call on that connection.
void Db::fail(const std::string &what) const {
    throw DbError(what + ": " + sqlite3_errmsg(m_db));
}

void Db::execScript(const std::string &sql) {
    char *err = nullptr;
    if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::string msg = err ? err : "error";
        sqlite3_free(err);
        throw DbError("sql: " + msg);
    }
}

int64_t Db::lastId() const {
    return sqlite3_last_insert_rowid(m_db);
}
int Db::changes() const {
    return sqlite3_changes(m_db);
}

Db::Stmt::Stmt(Db &db, const std::string &sql) : m_db(db) {
    if (sqlite3_prepare_v2(db.m_db, sql.c_str(), static_cast<int>(sql.size()), &m_st, nullptr) != SQLITE_OK)
        db.fail("prepare");
}

Db::Stmt::~Stmt() {
    sqlite3_finalize(m_st);
}

void Db::Stmt::bind(int idx, int64_t v) {
    if (sqlite3_bind_int64(m_st, idx, v) != SQLITE_OK) m_db.fail("bind");
}

void Db::Stmt::bind(int idx, const std::string &v) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so v need not outlive the call.
    if (sqlite3_bind_text(m_st, idx, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        m_db.fail("bind");
}

void Db::Stmt::bind(int idx, std::nullptr_t) {
    if (sqlite3_bind_null(m_st, idx) != SQLITE_OK) m_db.fail("bind");
}

void Db::Stmt::drain() {
    int rc;
    // Rows are discarded, but stepping to the end makes sure the statement completes.
    while ((rc = sqlite3_step(m_st)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) m_db.fail("step");
}

std::vector<Row> Db::Stmt::rows() {
    std::vector<Row> out;
    int rc;
    while ((rc = sqlite3_step(m_st)) == SQLITE_ROW) {
        Row r;
        int n = sqlite3_column_count(m_st);
        r.cols.reserve(n);
        for (int c = 0; c < n; ++c) {
            if (sqlite3_column_type(m_st, c) == SQLITE_NULL) {
                r.cols.emplace_back(std::nullopt);
            } else {
                auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_st, c));
                // Asked for after the text conversion, so the length matches the text form;
                // passing it explicitly keeps embedded NUL bytes.
                int len = sqlite3_column_bytes(m_st, c);
                r.cols.emplace_back(std::string(p ? p : "", static_cast<size_t>(len)));
            }
        }
        out.push_back(std::move(r));
    }
    if (rc != SQLITE_DONE) m_db.fail("step");
    return out;
}

} // namespace sim
