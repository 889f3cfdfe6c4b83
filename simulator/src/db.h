// Thin RAII layer over the SQLite C API. Every statement binds its values; no text is ever
// spliced into SQL.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// Forward declarations keep sqlite3.h out of every file that includes this header.
struct sqlite3;
struct sqlite3_stmt;

namespace sim {

struct DbError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One result row; every column is read back as text (or absent for NULL).
struct Row {
    std::vector<std::optional<std::string>> cols;
    // NULL, a missing column and empty text all read as ""; use isNull to tell them apart.
    std::string s(size_t i) const { return i < cols.size() && cols[i] ? *cols[i] : std::string(); }
    int64_t i(size_t i) const;
    bool isNull(size_t i) const { return i >= cols.size() || !cols[i]; }
};

class Db {
  public:
    explicit Db(const std::string &path);
    ~Db();
    // A copy would close the same handle twice.
    Db(const Db &) = delete;
    Db &operator=(const Db &) = delete;

    void execScript(const std::string &sql);

    template <class... A> void run(const std::string &sql, const A &...args) {
        Stmt st(*this, sql);
        st.bindAll(args...);
        st.drain();
    }
    template <class... A> std::vector<Row> all(const std::string &sql, const A &...args) {
        Stmt st(*this, sql);
        st.bindAll(args...);
        return st.rows();
    }
    // Fetches the whole result and keeps the first row, so put a LIMIT in queries that could match
    // many.
    template <class... A> std::optional<Row> one(const std::string &sql, const A &...args) {
        auto r = all(sql, args...);
        if (r.empty()) return std::nullopt;
        return r.front();
    }
    // Gives 0 for no row as well as for NULL or a stored 0.
    template <class... A> int64_t scalar(const std::string &sql, const A &...args) {
        auto r = one(sql, args...);
        return r ? r->i(0) : 0;
    }

    int64_t lastId() const;
    int changes() const;

    // A transaction that rolls back unless committed.
    class Tx {
      public:
        // IMMEDIATE takes the write lock at the start, so contention shows up here and not at a
        // later write.
        explicit Tx(Db &db) : m_db(db) { m_db.execScript("BEGIN IMMEDIATE"); }
        ~Tx() {
            if (!m_done) {
                // An exception leaving a destructor would end the program, so a failed rollback is
                // swallowed.
                try {
                    m_db.execScript("ROLLBACK");
                } catch (...) {
                }
            }
        }
        void commit() {
            m_db.execScript("COMMIT");
            // Set only after COMMIT succeeds; if it throws, the destructor still rolls back.
            m_done = true;
        }

      private:
        Db &m_db;
        bool m_done = false;
    };

  private:
    class Stmt {
      public:
        Stmt(Db &db, const std::string &sql);
        ~Stmt();
        void bind(int idx, int64_t v);
        void bind(int idx, int v) { bind(idx, static_cast<int64_t>(v)); }
        void bind(int idx, const std::string &v);
        void bind(int idx, const char *v) { bind(idx, std::string(v)); }
        void bind(int idx, std::nullptr_t);
        // SQLite numbers parameters from 1, and the comma fold runs left to right, so the
        // arguments (5, "x") go to parameters 1 and 2. A value too many makes bind fail, while a
        // parameter left without one stays NULL.
        template <class... A> void bindAll(const A &...args) {
            int idx = 1;
            (bind(idx++, args), ...);
        }
        void drain();
        std::vector<Row> rows();

      private:
        Db &m_db;
        sqlite3_stmt *m_st = nullptr;
    };

    [[noreturn]] void fail(const std::string &what) const;
    sqlite3 *m_db = nullptr;
};

} // namespace sim
