/*
 * Implements the PostgreSQL backend on libpq. PostgresConnection runs each statement as a prepared
 * statement of its own connection, turns integer, text and blob parameters into libpq's arrays,
 * and turns result cells back into typed values. It reports a lost connection as Unavailable and
 * any other failure as Error carrying the SQLSTATE. PostgresDatabase keeps a bounded pool of these
 * connections under a mutex and condition variable. lend borrows one, wraps write work in
 * BEGIN/COMMIT, and runs a unit of work again when its connection broke or its transaction lost a
 * race before COMMIT was sent. Broken connections leave the pool instead of returning to it.
 */
#include "db/storage/postgres_database.h"

#include <libpq-fe.h>

#include <array>
#include <charconv>
#include <chrono>
#include <random>
#include <thread>
#include <unordered_map>

namespace quelbix::server::sql {
namespace {

// Type numbers of PostgreSQL's built-in types (pg_type.oid).
constexpr Oid bool_type = 16, bytea_type = 17, int8_type = 20, int2_type = 21, int4_type = 23;

// This count includes the first run, so a unit of work runs at most four times.
constexpr int attempts = 4;  // of one unit of work
// How long acquire waits for an idle connection or a free pool slot before it throws Unavailable.
constexpr auto wait_for_connection = std::chrono::seconds(30);

// Lets statements_ be searched with a string_view without building a std::string; it works
// together with std::equal_to<> on the map.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// Result owns a PGresult and clears it when it goes out of scope, also when check throws.
struct ResultFree {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultFree>;

// Strips the newline and spaces that libpq leaves at the end of its messages.
std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

// Errors after which the connection is of no more use: the server is gone,
// shutting down or not yet up (SQLSTATE classes 08 and 57P).
bool connection_lost(const std::string& state) {
    // rfind at position 0 is a prefix test, so every class-08 code such as 08006 counts, but of
    // class 57 only these three shutdown and startup codes do.
    return state.rfind("08", 0) == 0 || state == "57P01" || state == "57P02" || state == "57P03";
}

// A transaction that lost a race to a concurrent one and may simply run
// again: a serialization failure, a deadlock, or a unique key another
// transaction took first (the next run sees that row).
bool lost_a_race(const std::string& state) { return state == "40001" || state == "40P01" || state == "23505"; }

// PQunescapeBytea returns a copy allocated by libpq; it is copied into a std::string and released
// with PQfreemem before returning.
std::string bytes_of_bytea_text(const char* text, std::size_t length) {
    std::size_t size = 0;
    unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &size);
    if (!bytes) throw Error("cannot read a BYTEA value (out of memory)");
    std::string out(reinterpret_cast<const char*>(bytes), size);
    PQfreemem(bytes);
    (void)length;
    return out;
}

}  // namespace

// One libpq connection with its own cache of prepared statements; the shared statements counter is
// passed to the Connection base.
class PostgresConnection : public Connection {
public:
    PostgresConnection(const std::string& url, std::atomic<uint64_t>& statements) : Connection(statements) {
        // Values in the URL win over these (later keywords override).
        const char* keys[] = {"connect_timeout",
                              "keepalives_idle",
                              "keepalives_interval",
                              "keepalives_count",
                              "application_name",
                              "dbname",
                              nullptr};
        // With expand_dbname set to 1, libpq parses the dbname value as a connection URI, and its
        // settings replace the defaults listed before it.
        const char* values[] = {"5", "30", "10", "3", "quelbix-server", url.c_str(), nullptr};
        conn_ = PQconnectdbParams(keys, values, 1);
        // A failed connect still returns a PGconn that holds the error message and must be freed;
        // a null one means libpq could not allocate.
        if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
            const std::string message = conn_ ? trimmed(PQerrorMessage(conn_)) : "out of memory";
            PQfinish(conn_);
            conn_ = nullptr;
            throw Unavailable("cannot connect to PostgreSQL: " + message);
        }
        // Notices ("relation already exists, skipping") are not the log's business.
        PQsetNoticeProcessor(
            conn_, [](void*, const char*) {}, nullptr);
    }
    ~PostgresConnection() override { PQfinish(conn_); }
    Backend backend() const override { return Backend::postgresql; }

    // True when check saw the connection break or libpq reports it down; give_back then discards
    // the connection instead of pooling it.
    bool broken() const { return broken_ || PQstatus(conn_) != CONNECTION_OK; }

    void script(std::string_view sql) override {
        const Result r(PQexec(conn_, std::string(sql).c_str()));
        check(r.get(), sql);
    }
    // These go through script, so a failed COMMIT throws Error or Unavailable like any other
    // statement.
    void begin() override { script("BEGIN"); }
    void commit() override { script("COMMIT"); }
    // Skipped on a dead connection or outside a transaction, such as after read work, so rolling
    // back does not raise a second error.
    void rollback() override {
        if (!broken() && PQtransactionStatus(conn_) != PQTRANS_IDLE) script("ROLLBACK");
    }

protected:
    Outcome run(std::string_view sql, std::span<const Value> params, bool want_rows) override {
        // The first call with a given SQL text prepares it on this connection; later calls reuse
        // the cached name.
        const std::string& name = prepared(sql, params);
        const std::size_t n = params.size();
        std::vector<const char*> values(n);
        std::vector<int> lengths(n), formats(n);
        // Integers are sent as decimal text. Twenty-four chars hold INT64_MIN's 20 digits and sign
        // plus the NUL that is written where to_chars stops.
        std::vector<std::array<char, 24>> numbers(n);
        // Any other alternative, such as the null a cell can hold, leaves values[i] null, which
        // libpq sends as SQL NULL.
        for (std::size_t i = 0; i < n; ++i) {
            const Value& v = params[i];
            if (const auto* number = std::get_if<int64_t>(&v)) {
                auto& text = numbers[i];
                *std::to_chars(text.data(), text.data() + text.size() - 1, *number).ptr = '\0';
                values[i] = text.data();
            } else if (const auto* s = std::get_if<std::string>(&v)) {
                // libpq reads text parameters as NUL-terminated strings, so an embedded NUL would
                // cut the value short; the value is refused instead.
                if (s->find('\0') != std::string::npos) throw Error("a text value holds a NUL byte");
                values[i] = s->c_str();
            } else if (const auto* b = std::get_if<Blob>(&v)) {
                values[i] = b->bytes.data();
                lengths[i] = static_cast<int>(b->bytes.size());
                formats[i] = 1;  // binary: the bytes as they are
            }
        }
        // The final 0 asks for every result column in text form, which is what cell parses.
        const Result r(
            PQexecPrepared(conn_, name.c_str(), static_cast<int>(n), values.data(), lengths.data(), formats.data(), 0));
        check(r.get(), sql);
        Outcome out;
        if (want_rows) {
            const int rows = PQntuples(r.get()), columns = PQnfields(r.get());
            out.rows.reserve(static_cast<std::size_t>(rows));
            for (int row = 0; row < rows; ++row) {
                std::vector<Value> cells;
                cells.reserve(static_cast<std::size_t>(columns));
                for (int c = 0; c < columns; ++c) cells.push_back(cell(r.get(), row, c));
                out.rows.emplace_back(std::move(cells));
            }
        }
        // PQcmdTuples gives the affected-row count as text for INSERT, UPDATE and DELETE, and an
        // empty string otherwise; in that case out.changed keeps its default.
        const char* changed = PQcmdTuples(r.get());
        if (changed && *changed)
            std::from_chars(changed, changed + std::char_traits<char>::length(changed), out.changed);
        return out;
    }

private:
    // Names run q1, q2, … per connection, because prepared statements live in one server session.
    // Only blob parameters get a declared type, bytea, so the server reads their binary bytes as
    // bytea.
    const std::string& prepared(std::string_view sql, std::span<const Value> params) {
        if (const auto it = statements_.find(sql); it != statements_.end()) return it->second;
        std::string name = "q";
        name += std::to_string(statements_.size() + 1);
        std::vector<Oid> types(params.size(), 0);  // the server infers the others from the statement
        for (std::size_t i = 0; i < params.size(); ++i)
            if (std::holds_alternative<Blob>(params[i])) types[i] = bytea_type;
        const std::string text(sql);
        const Result r(PQprepare(conn_, name.c_str(), text.c_str(), static_cast<int>(types.size()), types.data()));
        check(r.get(), sql);
        // The returned reference stays valid after later insertions, because unordered_map never
        // moves its nodes.
        return statements_.emplace(text, std::move(name)).first->second;
    }

    // Maps each column by type OID: int2, int4 and int8 become int64_t, bool 't'/'f' becomes 1/0,
    // and bytea is decoded to a Blob. Any other type, such as TEXT or a timestamp, stays text; for
    // example COUNT(*) is int8 and so becomes an integer.
    Value cell(PGresult* r, int row, int column) const {
        if (PQgetisnull(r, row, column)) return nullptr;
        const char* text = PQgetvalue(r, row, column);
        const auto length = static_cast<std::size_t>(PQgetlength(r, row, column));
        switch (PQftype(r, column)) {
            case int8_type:
            case int4_type:
            case int2_type: {
                int64_t n = 0;
                std::from_chars(text, text + length, n);
                return n;
            }
            case bool_type: return int64_t{text[0] == 't' ? 1 : 0};
            case bytea_type: return Blob{bytes_of_bytea_text(text, length)};
            default: return std::string(text, length);
        }
    }

    // A null result counts as a fatal error whose message comes from the connection. Only the
    // first 200 chars of the SQL go into the message. The SQLSTATE travels with the Error so that
    // lend can test lost_a_race.
    void check(PGresult* r, std::string_view sql) {
        const ExecStatusType status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return;
        const char* field = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
        const std::string state = field ? field : "";
        const std::string message = trimmed(r ? PQresultErrorMessage(r) : PQerrorMessage(conn_));
        if (PQstatus(conn_) != CONNECTION_OK || connection_lost(state)) {
            broken_ = true;
            throw Unavailable("the connection to PostgreSQL broke: " + (message.empty() ? "no answer" : message));
        }
        throw Error(message + " (" + std::string(sql.substr(0, 200)) + ")", state);
    }

    PGconn* conn_ = nullptr;
    bool broken_ = false;
    std::unordered_map<std::string, std::string, TextHash, std::equal_to<>> statements_;  // SQL text: name
};

// A pool size of 0 is treated as 1. One connection is opened and returned at once, so a bad URL or
// an unreachable server fails here rather than on first use.
PostgresDatabase::PostgresDatabase(std::string url, std::size_t pool_size)
    : url_(std::move(url)), pool_size_(pool_size == 0 ? 1 : pool_size) {
    give_back(acquire());
}

PostgresDatabase::~PostgresDatabase() = default;

// Reuses the most recently returned idle connection. Otherwise it counts a slot before connecting,
// then connects without the lock so other threads are not held up; if the connection fails,
// forget_one gives the slot back.
std::unique_ptr<PostgresConnection> PostgresDatabase::acquire() {
    std::unique_lock lock(mutex_);
    if (!available_.wait_for(lock, wait_for_connection, [&] { return !idle_.empty() || open_ < pool_size_; }))
        throw Unavailable("no connection to PostgreSQL came free");
    if (!idle_.empty()) {
        std::unique_ptr<PostgresConnection> c = std::move(idle_.back());
        idle_.pop_back();
        return c;
    }
    ++open_;
    lock.unlock();
    try {
        return std::make_unique<PostgresConnection>(url_, statements_);
    } catch (...) {
        forget_one();
        throw;
    }
}

// Dropping a broken connection frees its slot, so a later acquire opens a fresh one.
void PostgresDatabase::give_back(std::unique_ptr<PostgresConnection> connection) {
    if (connection->broken()) {
        connection.reset();
        forget_one();
        return;
    }
    {
        std::lock_guard lock(mutex_);
        idle_.push_back(std::move(connection));
    }
    available_.notify_one();
}

// Wakes one waiter in acquire, which may now open a connection in the freed slot.
void PostgresDatabase::forget_one() {
    {
        std::lock_guard lock(mutex_);
        --open_;
    }
    available_.notify_one();
}

void PostgresDatabase::lend(Access access, Work work, void* context) {
    for (int attempt = 1;; ++attempt) {
        std::unique_ptr<PostgresConnection> c = acquire();
        // Until COMMIT is sent nothing of the work is kept, so a failure
        // before it may be run again; one during it may have committed.
        bool committing = false;
        try {
            if (access == Access::write) {
                c->begin();
                work(context, *c);
                committing = true;
                c->commit();
            } else {
                work(context, *c);
            }
            give_back(std::move(c));
            return;
        } catch (const Unavailable&) {
            // Typically a pooled connection the database closed when it
            // restarted: a fresh one is tried (and fails at once while the
            // database is down).
            c.reset();
            forget_one();
            if (committing || attempt >= attempts) throw;
        } catch (const Error& e) {
            // Rolls back so that the connection goes back to the pool idle; a failure while
            // rolling back is ignored so the original error is the one that propagates.
            try {
                c->rollback();
            } catch (...) {
            }
            give_back(std::move(c));
            // Only write work that lost a race before COMMIT runs again; reads and other errors
            // are rethrown at once. The pause is 1 to 5 × attempt ms, for example 1–5 ms after the
            // first run and 1–15 ms after the third.
            if (access != Access::write || committing || !lost_a_race(e.state()) || attempt >= attempts) throw;
            // Lost to a concurrent transaction: again after a short,
            // random pause, so that the two do not meet again.
            std::this_thread::sleep_for(std::chrono::milliseconds(1 + std::random_device{}() % (5u * attempt)));
        } catch (...) {
            // Any other exception, such as one thrown by the work itself, rolls back and
            // propagates without another run.
            try {
                c->rollback();
            } catch (...) {
            }
            give_back(std::move(c));
            throw;
        }
    }
}

// Accepts both URI schemes that libpq does.
bool is_postgres_url(std::string_view text) {
    return text.rfind("postgresql://", 0) == 0 || text.rfind("postgres://", 0) == 0;
}

std::string url_without_password(std::string_view url) {
    std::string out(url);
    const std::size_t scheme = out.find("://");
    if (scheme == std::string::npos) return out;
    const std::size_t start = scheme + 3;
    const std::size_t query = out.find('?', start);
    const std::size_t at = out.rfind('@', query == std::string::npos ? std::string::npos : query);
    if (at != std::string::npos && at >= start) {
        const std::size_t colon = out.find(':', start);
        if (colon != std::string::npos && colon < at) out.replace(colon + 1, at - colon - 1, "***");
    }
    // password=… among the parameters
    for (std::size_t pos = out.find('?', start); pos != std::string::npos; pos = out.find('&', pos)) {
        // pos is at the '?' or '&', so stepping past it lands on the parameter's name; only a
        // parameter named exactly "password" is masked.
        ++pos;
        if (out.compare(pos, 9, "password=") == 0) {
            const std::size_t value = pos + 9;
            const std::size_t end = out.find('&', value);
            out.replace(value, (end == std::string::npos ? out.size() : end) - value, "***");
        }
    }
    return out;
}

}  // namespace quelbix::server::sql
