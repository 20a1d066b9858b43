// A server killed with SIGKILL while drivers upload, its uploads committed in
// groups: after a restart every upload that was acknowledged with 201 is
// there with its verdict and its file, nothing stored was deleted on the
// restart (a file whose row the kill cut off is listed by --verify), and
// SQLite finds the database intact. Then SIGTERM stops it cleanly. On
// SQLite and on PostgreSQL (the cluster CTest starts). Loopback only, a few
// hundred uploads at most, bounded in time.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <SQLiteCpp/SQLiteCpp.h>

#include "db/league_db.h"
#include "db/storage/postgres_database.h"
#include "league/clock.h"
#include "league/secrets.h"
#include "server_process.h"
#include "test_fixtures.h"
#include "test_postgres.h"

namespace quelbix::server {
namespace {

namespace fs = std::filesystem;
using testing::entrants_with_files;
using testing::start_server;
using testing::stop_server;
using testing::Upload;
using testing::UploadLoad;
using testing::wait_ready;

fs::path data_folder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info->name();
    std::replace(name.begin(), name.end(), '/', '_');
    return fs::temp_directory_path() / ("quelbix_crash_" + name + "_" + std::to_string(::getpid()));
}

class ServerCrash : public ::testing::TestWithParam<const char*> {
protected:
    bool on_postgres() const { return std::string(GetParam()) == "PostgreSQL"; }
};

TEST_P(ServerCrash, AcknowledgedUploadsSurviveSigkill) {
    ASSERT_TRUE(secrets_ready());
    std::optional<testing::TestSchema> schema;
    if (on_postgres()) schema.emplace();
    const std::string db_url = schema ? schema->url() : "";
    const fs::path data = data_folder();
    auto open_db = [&] {
        return db_url.empty() ? std::make_unique<LeagueDb>((data / "league.sqlite").string())
                              : std::make_unique<LeagueDb>(std::make_unique<sql::PostgresDatabase>(db_url));
    };
    fs::remove_all(data);
    // A league's folder: with PostgreSQL, its files folder alone.
    fs::create_directories(data / "files");

    // Twenty entrants, named as the game names cars 1 to 20, ten files each.
    int64_t event = 0;
    std::vector<Upload> uploads = [&] {
        const auto db = open_db();
        return entrants_with_files(*db, 20, 10, event);
    }();
    std::shuffle(uploads.begin(), uploads.end(), std::mt19937(12345));

    const int port = free_port();
    pid_t server = start_server(data, port, db_url);
    ASSERT_TRUE(wait_ready(port));

    UploadLoad load(port, event, uploads, 8);
    // Killed while the uploads run: after a random number of them.
    load.wait_for(10 + std::random_device{}() % 140);
    ::kill(server, SIGKILL);
    ::waitpid(server, nullptr, 0);
    load.join();
    const std::map<int64_t, std::string> acknowledged = load.acknowledged();

    server = start_server(data, port, db_url);
    ASSERT_TRUE(wait_ready(port));
    {
        const auto db = open_db();
        for (const auto& [id, sha] : acknowledged) {
            const std::optional<Submission> s = db->submission(id);
            ASSERT_TRUE(s) << "acknowledged submission " << id << " is lost";
            EXPECT_EQ(s->sha256, sha);
            EXPECT_FALSE(s->verdict.empty());
            EXPECT_TRUE(fs::exists(data / "files" / sha)) << sha;
        }
        if (db_url.empty()) {
            SQLite::Database check((data / "league.sqlite").string(), SQLite::OPEN_READONLY);
            EXPECT_EQ(check.execAndGet("PRAGMA integrity_check").getString(), "ok");
        }
        // Nothing is deleted on start: a file whose row the kill cut off
        // stays, and the check of the league (while it is served) lists it.
        const std::set<std::string> kept = db->stored_hashes();
        const std::string verify = (data / "verify.out").string();
        const std::string league = db_url.empty() ? "" : " --db '" + db_url + "'";
        const int status = std::system((std::string(QUELBIX_SERVER_BINARY) + league + " --data " + data.string() +
                                        " --verify >" + verify + " 2>&1")
                                           .c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        std::ifstream in(verify);
        const std::string listed((std::istreambuf_iterator<char>(in)), {});
        for (const auto& entry : fs::directory_iterator(data / "files")) {
            const std::string name = entry.path().filename().string();
            if (!kept.count(name)) {
                EXPECT_NE(listed.find(name), std::string::npos) << "a file no row names, not listed: " << name;
            }
        }
    }
    std::cout << acknowledged.size() << " of " << uploads.size() << " uploads were acknowledged before the kill\n";

    const int status = stop_server(server);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    fs::remove_all(data);
}

INSTANTIATE_TEST_SUITE_P(Backends, ServerCrash, ::testing::Values("SQLite", "PostgreSQL"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace quelbix::server
