// The small SQL layer the league runs on, with two backends: SQLite (a
// league in one file) and PostgreSQL (one league shared by several server
// processes). The league's SQL is written once for both: `$1, $2, …`
// placeholders, `RETURNING id` on inserts, `ON CONFLICT … DO UPDATE/NOTHING`
// for upserts, booleans as INTEGER 0/1. Every value reaches the database as
// a bound parameter, never as SQL text.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace quelbix::server::sql {

// Bytes kept as they are (a BLOB in SQLite, a BYTEA in PostgreSQL).
struct Blob {
    std::string bytes;
    bool operator==(const Blob&) const = default;
};

using Value = std::variant<std::nullptr_t, int64_t, std::string, Blob>;

// NULL when the value is absent.
Value nullable(const std::optional<int64_t>& value);

// A statement failed (bad SQL, a constraint, a full disk …); `state` is
// PostgreSQL's SQLSTATE where there is one.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message, std::string state = {})
        : std::runtime_error(message), state_(std::move(state)) {}
    const std::string& state() const { return state_; }

private:
    std::string state_;
};

// The database cannot be reached, or the connection to it broke: the work
// was not done and may be tried again later. Servers answer 503.
class Unavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One row of a query's result; columns by their place in the SELECT list.
class Row {
public:
    explicit Row(std::vector<Value> values) : values_(std::move(values)) {}
    std::size_t size() const { return values_.size(); }
    bool is_null(std::size_t i) const;
    int64_t integer(std::size_t i) const;  // 0 when NULL
    std::optional<int64_t> optional_integer(std::size_t i) const;
    std::string text(std::size_t i) const;  // empty when NULL
    std::string blob(std::size_t i) const;  // the bytes; empty when NULL
    const Value& value(std::size_t i) const { return values_.at(i); }

private:
    std::vector<Value> values_;
};

enum class Backend { sqlite, postgresql };

// One connection to the league's database, used by one unit of work at a
// time. Statements are prepared once per connection and kept by their SQL
// text. Each statement run is counted in the database's count (what the
// tests hold a page's queries to).
class Connection {
public:
    explicit Connection(std::atomic<uint64_t>& statements) : statements_(statements) {}
    virtual ~Connection() = default;
    virtual Backend backend() const = 0;

    std::vector<Row> query(std::string_view sql, std::initializer_list<Value> params = {}) {
        return counted(sql, std::span<const Value>(params.begin(), params.size()), true).rows;
    }
    std::vector<Row> query(std::string_view sql, std::span<const Value> params) {
        return counted(sql, params, true).rows;
    }
    // The first row, or none.
    std::optional<Row> query_one(std::string_view sql, std::initializer_list<Value> params = {});
    // Runs a statement; returns the rows it changed.
    int64_t exec(std::string_view sql, std::initializer_list<Value> params = {}) {
        return counted(sql, std::span<const Value>(params.begin(), params.size()), false).changed;
    }
    int64_t exec(std::string_view sql, std::span<const Value> params) { return counted(sql, params, false).changed; }
    // Several statements, without parameters (the schema's migrations).
    virtual void script(std::string_view sql) = 0;

    virtual void begin() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;

protected:
    struct Outcome {
        std::vector<Row> rows;
        int64_t changed = 0;
    };
    virtual Outcome run(std::string_view sql, std::span<const Value> params, bool want_rows) = 0;

private:
    Outcome counted(std::string_view sql, std::span<const Value> params, bool want_rows) {
        statements_.fetch_add(1, std::memory_order_relaxed);
        return run(sql, params, want_rows);
    }
    std::atomic<uint64_t>& statements_;
};

// Rolls back unless committed.
class Transaction {
public:
    explicit Transaction(Connection& connection) : connection_(connection) { connection_.begin(); }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction() {
        if (!done_) try {
                connection_.rollback();
            } catch (...) {
            }
    }
    void commit() {
        connection_.commit();
        done_ = true;
    }

private:
    Connection& connection_;
    bool done_ = false;
};

// Where the league lives; lends connections for one unit of work each.
//   write(f): f(Connection&) runs in one transaction, committed when f
//             returns and rolled back when it throws. Where the backend
//             allows, a transaction lost to a concurrent one is run again,
//             so f must do nothing but database work.
//   read(f):  f(Connection&) runs plain reads, each statement on its own.
class Database {
public:
    virtual ~Database() = default;
    virtual Backend backend() const = 0;

    template <class F>
    auto write(F&& f) {
        return lend_to(Access::write, f);
    }
    template <class F>
    auto read(F&& f) {
        return lend_to(Access::read, f);
    }

    // Schema text for this backend: `{id}` is the identity column's type
    // (SQLite's INTEGER PRIMARY KEY, PostgreSQL's BIGINT identity), `{int}`
    // a 64-bit integer, `{blob}` bytes.
    std::string ddl(std::string_view text) const;

    // Statements run on this database's connections so far (transaction
    // control and migration scripts aside).
    uint64_t statements_run() const { return statements_.load(std::memory_order_relaxed); }

protected:
    std::atomic<uint64_t> statements_{0};

    enum class Access { read, write };
    using Work = void (*)(void* context, Connection&);
    // Runs work(context, connection) as `access` says.
    virtual void lend(Access access, Work work, void* context) = 0;

private:
    template <class F>
    auto lend_to(Access access, F& f) {
        using Result = std::invoke_result_t<F&, Connection&>;
        if constexpr (std::is_void_v<Result>) {
            lend(
                access, [](void* p, Connection& c) { (*static_cast<F*>(p))(c); }, &f);
        } else {
            std::optional<Result> result;
            auto call = [&](Connection& c) { result.emplace(f(c)); };
            lend(
                access, [](void* p, Connection& c) { (*static_cast<decltype(call)*>(p))(c); }, &call);
            return std::move(*result);
        }
    }
};

}  // namespace quelbix::server::sql
