/*
 * Implements the SQLite backend. SqliteConnection prepares each SQL text once, maps its `$n`
 * placeholders to SQLite's parameter slots, binds the values and steps through the result, turning
 * each row into Values. SqliteDatabase owns a read-write connection made at construction and a
 * read-only one opened on the first read. lend runs writes inside a Transaction under write_mutex_
 * and runs reads without one under read_mutex_. backup_to copies the file while holding the write
 * mutex, so no write of this process lands mid-copy.
 */
#include "db/storage/sqlite_database.h"

#include <sqlite3.h>

#include <charconv>
#include <cmath>
#include <unordered_map>

namespace quelbix::server::sql {
namespace {

// Given to sqlite3_busy_timeout: a statement that meets another connection's lock retries for up
// to this many milliseconds before failing with SQLITE_BUSY.
constexpr int busy_timeout_ms = 5000;

// Looks statements up by their SQL text without copying it.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

struct Prepared {
    sqlite3_stmt* statement = nullptr;
    // For each of the statement's parameters (1-based), which `$n` it is,
    // as an index into the values bound.
    std::vector<int> value_of;
};

}  // namespace

class SqliteConnection : public Connection {
public:
    // NOMUTEX turns off SQLite's own per-connection locking; the database's two mutexes keep each
    // connection to one thread at a time. When opening fails, SQLite may still have allocated a
    // handle, which is closed here; a null handle means not even that succeeded.
    SqliteConnection(const std::string& path, bool read_only, std::atomic<uint64_t>& statements)
        : Connection(statements), read_only_(read_only) {
        const int flags = read_only ? SQLITE_OPEN_READONLY : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        if (sqlite3_open_v2(path.c_str(), &db_, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
            const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            throw Error("cannot open " + path + ": " + message);
        }
        sqlite3_extended_result_codes(db_, 1);
        sqlite3_busy_timeout(db_, busy_timeout_ms);
    }
    // Cached statements are finalized first, since sqlite3_close will not close a handle that
    // still has unfinalized statements.
    ~SqliteConnection() override {
        for (auto& [text, prepared] : statements_) sqlite3_finalize(prepared.statement);
        sqlite3_close(db_);
    }
    Backend backend() const override { return Backend::sqlite; }
    sqlite3* handle() { return db_; }

    // sqlite3_exec runs each statement of the text in turn; it bypasses counted, so scripts stay
    // out of statements_run.
    void script(std::string_view sql) override {
        const std::string text(sql);
        char* message = nullptr;
        if (sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
            const std::string error = message ? message : sqlite3_errmsg(db_);
            sqlite3_free(message);
            throw Error(error);
        }
    }
    // The writer takes the write lock at once, so that a transaction never
    // fails half-way for want of it.
    void begin() override { run(read_only_ ? "BEGIN" : "BEGIN IMMEDIATE", {}, false); }
    // begin, commit and rollback call run directly rather than through counted, so transaction
    // control is left out of the statement count.
    void commit() override { run("COMMIT", {}, false); }
    void rollback() override {
        // ROLLBACK is sent only while a transaction is open; after a failed COMMIT, or an error
        // that already ended the transaction, nothing is sent and no second error is raised.
        if (!sqlite3_get_autocommit(db_)) run("ROLLBACK", {}, false);
    }

protected:
    Outcome run(std::string_view sql, std::span<const Value> params, bool want_rows) override {
        Prepared& p = prepared(sql);
        sqlite3_stmt* q = p.statement;
        // Resets and unbinds the cached statement on every exit, thrown errors included, so its
        // next use starts from the first row with no values left bound.
        struct Reset {
            sqlite3_stmt* q;
            ~Reset() {
                sqlite3_reset(q);
                sqlite3_clear_bindings(q);
            }
        } reset{q};
        // Example: for "… $2 … $1 … $2", value_of is {1, 0}, so slot 1 takes params[1] and slot 2
        // takes params[0]; a `$3` with only two params throws, naming $3.
        for (std::size_t i = 0; i < p.value_of.size(); ++i) {
            const int v = p.value_of[i];
            if (v < 0 || static_cast<std::size_t>(v) >= params.size())
                throw Error("statement needs parameter $" + std::to_string(v + 1) + ": " + std::string(sql));
            bind(q, static_cast<int>(i) + 1, params[static_cast<std::size_t>(v)]);
        }
        Outcome out;
        for (;;) {
            const int step = sqlite3_step(q);
            if (step == SQLITE_DONE) break;
            if (step != SQLITE_ROW) throw Error(std::string(sqlite3_errmsg(db_)) + " (" + std::string(sql) + ")");
            if (want_rows) out.rows.push_back(row(q));
        }
        out.changed = sqlite3_changes64(db_);
        return out;
    }

private:
    // The exact SQL text is the cache key, so texts differing only in spacing are prepared
    // separately. Any slot name other than `$` followed by a positive decimal number, such as `?`,
    // `:x` or `$0`, finalizes the statement and throws. SQLite gives a repeated name one slot, so
    // `$1` used twice is bound once.
    Prepared& prepared(std::string_view sql) {
        if (const auto it = statements_.find(sql); it != statements_.end()) return it->second;
        Prepared p;
        if (sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &p.statement,
                               nullptr) != SQLITE_OK)
            throw Error(std::string(sqlite3_errmsg(db_)) + " (" + std::string(sql) + ")");
        const int count = sqlite3_bind_parameter_count(p.statement);
        for (int i = 1; i <= count; ++i) {
            const char* name = sqlite3_bind_parameter_name(p.statement, i);
            int n = 0;
            const std::string_view text = name ? name : "";
            if (text.size() < 2 || text[0] != '$' ||
                std::from_chars(text.data() + 1, text.data() + text.size(), n).ptr != text.data() + text.size() ||
                n < 1) {
                sqlite3_finalize(p.statement);
                throw Error("parameters are written $1, $2, …: " + std::string(sql));
            }
            p.value_of.push_back(n - 1);
        }
        return statements_.emplace(std::string(sql), std::move(p)).first->second;
    }

    // SQLITE_STATIC binds the values in place without copying; they stay valid because run binds,
    // steps and clears the bindings within one call, while the caller's params exist.
    static void bind(sqlite3_stmt* q, int index, const Value& value) {
        if (const auto* n = std::get_if<int64_t>(&value))
            sqlite3_bind_int64(q, index, *n);
        else if (const auto* s = std::get_if<std::string>(&value))
            sqlite3_bind_text64(q, index, s->data(), s->size(), SQLITE_STATIC, SQLITE_UTF8);
        else if (const auto* b = std::get_if<Blob>(&value))
            sqlite3_bind_blob64(q, index, b->bytes.data(), b->bytes.size(), SQLITE_STATIC);
        else
            sqlite3_bind_null(q, index);
    }

    static Row row(sqlite3_stmt* q) {
        const int columns = sqlite3_column_count(q);
        std::vector<Value> values;
        values.reserve(static_cast<std::size_t>(columns));
        for (int c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(q, c)) {
                case SQLITE_INTEGER: values.emplace_back(static_cast<int64_t>(sqlite3_column_int64(q, c))); break;
                case SQLITE_FLOAT:
                    // Value has no floating type, so a REAL is rounded to the nearest integer: 2.5
                    // becomes 3.
                    values.emplace_back(static_cast<int64_t>(std::llround(sqlite3_column_double(q, c))));
                    break;
                case SQLITE_TEXT: {
                    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(q, c));
                    values.emplace_back(std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(q, c))));
                    break;
                }
                case SQLITE_BLOB: {
                    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(q, c));
                    const auto size = static_cast<std::size_t>(sqlite3_column_bytes(q, c));
                    values.emplace_back(Blob{bytes ? std::string(bytes, size) : std::string()});
                    break;
                }
                default: values.emplace_back(nullptr);
            }
        }
        return Row(std::move(values));
    }

    sqlite3* db_ = nullptr;
    bool read_only_;
    std::unordered_map<std::string, Prepared, TextHash, std::equal_to<>> statements_;
};

// journal_mode WAL is kept in the file itself, whereas synchronous and foreign_keys hold only for
// this connection, the one through which every change is made.
SqliteDatabase::SqliteDatabase(const std::string& path)
    : path_(path), writer_(std::make_unique<SqliteConnection>(path, false, statements_)) {
    writer_->script("PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL; PRAGMA foreign_keys = ON;");
}

SqliteDatabase::~SqliteDatabase() = default;

// Reads run each statement on its own, with no BEGIN. Writes are serialized by write_mutex_ and
// committed after work returns; a throw from work or from commit leaves the Transaction's
// destructor to roll back.
void SqliteDatabase::lend(Access access, Work work, void* context) {
    if (access == Access::read) {
        std::lock_guard lock(read_mutex_);
        if (!reader_) reader_ = std::make_unique<SqliteConnection>(path_, true, statements_);
        work(context, *reader_);
        return;
    }
    std::lock_guard lock(write_mutex_);
    Transaction transaction(*writer_);
    work(context, *writer_);
    transaction.commit();
}

// sqlite3_backup_init reports a failure on the destination handle, so the message and code are
// taken from copy before it is closed; a step of -1 copies every page in one pass.
void SqliteDatabase::backup_to(const std::string& path) {
    std::lock_guard lock(write_mutex_);
    sqlite3* copy = nullptr;
    if (sqlite3_open_v2(path.c_str(), &copy, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        const std::string message = copy ? sqlite3_errmsg(copy) : "out of memory";
        sqlite3_close(copy);
        throw Error("cannot open " + path + ": " + message);
    }
    sqlite3_backup* backup = sqlite3_backup_init(copy, "main", writer_->handle(), "main");
    int step = SQLITE_OK;
    if (backup) {
        step = sqlite3_backup_step(backup, -1);
        sqlite3_backup_finish(backup);
    }
    const std::string message = sqlite3_errmsg(copy);
    const int code = sqlite3_errcode(copy);
    sqlite3_close(copy);
    if (!backup || step != SQLITE_DONE || code != SQLITE_OK)
        throw Error("the backup to " + path + " failed: " + message);
}

}  // namespace quelbix::server::sql
