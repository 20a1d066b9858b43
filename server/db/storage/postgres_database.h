// The league in PostgreSQL, shared by several server processes: a small
// pool of connections through libpq, every statement prepared once per
// connection and run with bound parameters. A connection that broke is
// dropped and a fresh one opened on the next use, so that the server
// recovers without a restart; while the database cannot be reached, work
// fails with sql::Unavailable.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "db/storage/sql.h"

namespace quelbix::server::sql {

class PostgresConnection;

class PostgresDatabase : public Database {
public:
    // `url` is a libpq connection URL (postgresql://user@host:port/db?…).
    // Opens one connection at once, so that a wrong URL is told at start.
    explicit PostgresDatabase(std::string url, std::size_t pool_size = 4);
    ~PostgresDatabase() override;
    Backend backend() const override { return Backend::postgresql; }

protected:
    void lend(Access access, Work work, void* context) override;

private:
    std::unique_ptr<PostgresConnection> acquire();
    void give_back(std::unique_ptr<PostgresConnection> connection);
    void forget_one();  // a connection that broke, or could not be opened

    std::string url_;
    std::size_t pool_size_;
    std::mutex mutex_;
    std::condition_variable available_;
    std::vector<std::unique_ptr<PostgresConnection>> idle_;
    std::size_t open_ = 0;  // idle or lent
};

// Whether `text` names a PostgreSQL database (postgresql:// or postgres://).
bool is_postgres_url(std::string_view text);
// The URL with its password (in the user part or as a parameter) replaced
// by "***": what logs and messages show of it.
std::string url_without_password(std::string_view url);

}  // namespace quelbix::server::sql
