// The league in one SQLite file (WAL mode, synced on every commit, foreign
// keys enforced): one connection for changes and one read-only connection
// for plain reads, each under its own mutex, so that reads see the last
// commit without waiting for a writer's sync to the disk.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "db/storage/sql.h"

struct sqlite3;

namespace quelbix::server::sql {

class SqliteConnection;

class SqliteDatabase : public Database {
public:
    // Opens (creating when missing) the file at `path`.
    explicit SqliteDatabase(const std::string& path);
    ~SqliteDatabase() override;
    Backend backend() const override { return Backend::sqlite; }

    // Copies the whole database to `path` with SQLite's online backup, safe
    // while the league is served.
    void backup_to(const std::string& path);

protected:
    void lend(Access access, Work work, void* context) override;

private:
    std::string path_;
    std::mutex write_mutex_;
    std::unique_ptr<SqliteConnection> writer_;
    std::mutex read_mutex_;
    std::unique_ptr<SqliteConnection> reader_;  // opened on the first read: the file exists by then
};

}  // namespace quelbix::server::sql
