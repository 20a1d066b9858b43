// The program that looks after a league, run as an organiser runs it: a
// backup taken while drivers upload restores to a league holding every
// upload acknowledged before it began, each with its file; a restore takes
// only an empty folder and a sound archive; --data takes only a league's
// folder; files no submission names are listed and set aside on request
// only; a league of the first packaged release's schema is read without
// being changed by the commands that only read, and upgraded with a copy of
// it kept beside; a newer schema is refused. Loopback only, bounded.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <SQLiteCpp/SQLiteCpp.h>

#include "db/league_db.h"
#include "league/clock.h"
#include "league/secrets.h"
#include "league/tar_archive.h"
#include "quelbix_version.h"
#include "server_process.h"
#include "test_fixtures.h"

namespace quelbix::server {
namespace {

namespace fs = std::filesystem;
using testing::entrants_with_files;
using testing::start_server;
using testing::stop_server;
using testing::Upload;
using testing::UploadLoad;
using testing::wait_ready;

// Reads the whole file as bytes. A file that cannot be opened gives an empty string.
std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A folder of the test's own under /tmp, removed when it ends.
struct Scratch {
    // The process id in the name keeps separate test processes apart. Removing the folder first
    // clears what a crashed earlier run left behind.
    explicit Scratch(const std::string& name)
        : root(fs::temp_directory_path() / ("quelbix_backups_" + name + "_" + std::to_string(::getpid()))) {
        fs::remove_all(root);
        fs::create_directories(root);
    }
    ~Scratch() { fs::remove_all(root); }
    fs::path root;
};

// The result of one run of the server binary.
struct Ran {
    int status = -1;     // the exit status, or -1 when it did not exit
    std::string output;  // standard output and error together
};

// quelbix-server with `args` (paths of the tests' own, without spaces),
// `input` on its standard input; at most a minute.
Ran run(const std::string& args, const std::string& input = "") {
    // Each call gets numbered input and output files, so calls within one process never share a
    // name.
    static std::atomic<int> runs{0};
    const fs::path base =
        fs::temp_directory_path() / ("quelbix_run_" + std::to_string(::getpid()) + "_" + std::to_string(++runs));
    // The input is written to a file and redirected in, so the program reads a finished standard
    // input and sees its end.
    std::ofstream(base.string() + ".in") << input;
    // The command goes through the shell, so arguments split at spaces. timeout stops a program
    // that hangs, and 2>&1 puts errors into the same output file.
    const std::string command = "timeout 60 " + std::string(QUELBIX_SERVER_BINARY) + " " + args + " <" + base.string() +
                                ".in >" + base.string() + ".out 2>&1";
    const int status = std::system(command.c_str());
    Ran ran;
    // When timeout stops the program, timeout itself exits with its own status, so this is -1 only
    // when the shell did not exit normally.
    ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    ran.output = read_text(base.string() + ".out");
    fs::remove(base.string() + ".in");
    fs::remove(base.string() + ".out");
    return ran;
}

// When stat fails, info stays zeroed and the mode reads as 0, which fails any mode check that
// follows.
mode_t mode_of(const fs::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 0777;
}

// Opened read-only, so checking the schema cannot change the database under test.
int schema_in(const fs::path& sqlite) {
    SQLite::Database db(sqlite.string(), SQLite::OPEN_READONLY);
    return db.execAndGet("SELECT version FROM schema_version").getInt();
}

// A league made as an organiser makes one (--init --add-organiser), with an
// open event and `cars` entrants named as the game names cars 1 on, each
// with `per_car` files of their own.
std::vector<Upload> seed_league(const fs::path& data, int cars, int per_car, int64_t& event) {
    // The organiser's password is given on standard input.
    const Ran made = run("--data " + data.string() + " --init --add-organiser lea", "organiser horse\n");
    EXPECT_EQ(made.status, 0) << made.output;
    // Opened only after the program has exited, and used to add entrants and their files directly.
    LeagueDb db((data / "league.sqlite").string());
    return entrants_with_files(db, cars, per_car, event);
}

// Seeds 20 entrants with 8 files each (160 uploads), then takes a backup while a load of uploads
// runs against a live server.
TEST(Backups, ABackupTakenWhileDriversUploadRestoresEveryUploadAcknowledgedBeforeIt) {
    ASSERT_TRUE(secrets_ready());
    Scratch scratch("load");
    const fs::path data = scratch.root / "league", restored = scratch.root / "restored";
    const fs::path backups = scratch.root / "backups";
    int64_t event = 0;
    const std::vector<Upload> uploads = seed_league(data, 20, 8, event);

    const int port = free_port();
    const pid_t server = start_server(data, port);
    ASSERT_TRUE(wait_ready(port));
    UploadLoad load(port, event, uploads, 6);
    load.wait_for(40);
    // Uploads acknowledged before the backup began: every one of them must be in the restored
    // league.
    const std::map<int64_t, std::string> before_backup = load.acknowledged();
    // As the nightly timer runs it: into a folder, the newest kept.
    const Ran backup = run("--data " + data.string() + " --backup " + backups.string() + "/ --keep 2");
    // Taken right after the backup ends. Having fewer than all the uploads by then shows the
    // backup overlapped the load, as the check further down asserts.
    const std::size_t sent_by_its_end = load.taken_up();
    load.join();
    const std::map<int64_t, std::string> acknowledged = load.acknowledged();
    EXPECT_EQ(stop_server(server), 0) << "a clean exit";
    ASSERT_EQ(backup.status, 0) << backup.output;
    // A single backup has been taken, so the folder holds exactly one archive.
    ASSERT_EQ(std::distance(fs::directory_iterator(backups), {}), 1);
    const fs::path archive = fs::directory_iterator(backups)->path();
    EXPECT_TRUE(archive.filename().string().starts_with("league-")) << archive;
    EXPECT_NE(backup.output.find("the league is backed up to " + archive.string()), std::string::npos) << backup.output;
    EXPECT_LT(sent_by_its_end, uploads.size()) << "the uploads went on after the backup";
    EXPECT_EQ(mode_of(archive), 0600u);
    EXPECT_EQ(mode_of(archive.parent_path()), 0700u);
    // Without this, the loop over before_backup below would pass on nothing.
    ASSERT_FALSE(before_backup.empty());

    const Ran restore = run("--restore " + archive.string() + " --data " + restored.string());
    ASSERT_EQ(restore.status, 0) << restore.output;
    EXPECT_NE(restore.output.find("every hash checked"), std::string::npos) << restore.output;
    EXPECT_NE(restore.output.find(" by quelbix-server " + std::string(quelbix::program_version) + " is restored"),
              std::string::npos)
        << restore.output;
    EXPECT_EQ(mode_of(restored), 0700u);
    EXPECT_EQ(mode_of(restored / "league.sqlite"), 0600u);
    {
        LeagueDb db((restored / "league.sqlite").string());
        // Each acknowledged upload has to be back with the same hash, its file present, not empty,
        // and readable by the owner only.
        for (const auto& [id, sha] : before_backup) {
            const std::optional<Submission> s = db.submission(id);
            ASSERT_TRUE(s) << "acknowledged before the backup, missing after the restore: " << id;
            EXPECT_EQ(s->sha256, sha);
            EXPECT_EQ(read_text(restored / "files" / sha).size() > 0, true) << sha;
            EXPECT_EQ(mode_of(restored / "files" / sha), 0600u);
        }
        // Every upload the snapshot holds came with its file, and no more.
        const std::set<std::string> named = db.stored_hashes();
        // At least as many, since uploads acknowledged during the backup may also be in the
        // snapshot.
        EXPECT_GE(named.size(), before_backup.size());
        // The files folder holds exactly the files the rows name. Files of uploads made after the
        // snapshot are not restored without their rows.
        EXPECT_EQ(static_cast<std::size_t>(std::distance(fs::directory_iterator(restored / "files"), {})),
                  named.size());
    }
    // --verify on the restored league finds every file and no stray one.
    const Ran verify = run("--data " + restored.string() + " --verify");
    EXPECT_EQ(verify.status, 0) << verify.output;
    EXPECT_NE(verify.output.find("all present, every hash right; 0 files no submission names"), std::string::npos)
        << verify.output;
    // The next nights' backups keep the newest two.
    for (int night = 0; night < 2; ++night) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // names are to the second
        ASSERT_EQ(run("--data " + data.string() + " --backup " + backups.string() + "/ --keep 2").status, 0);
    }
    // Three backups with --keep 2 leave two, and the first archive is the one removed.
    EXPECT_EQ(std::distance(fs::directory_iterator(backups), {}), 2);
    EXPECT_FALSE(fs::exists(archive)) << "the oldest is removed";
    std::cout << before_backup.size() << " uploads acknowledged before the backup, " << acknowledged.size()
              << " in all\n";
}

// Two entrants with one file each, stored by hand, so the archive is small and its layout can be
// damaged on purpose.
TEST(Backups, ARestoreTakesOnlyAnEmptyFolderAndAnArchiveWhoseEveryHashIsRight) {
    ASSERT_TRUE(secrets_ready());
    Scratch scratch("restore");
    const fs::path data = scratch.root / "league", archive = scratch.root / "league.tar";
    int64_t event = 0;
    const std::vector<Upload> uploads = seed_league(data, 2, 1, event);
    {
        LeagueDb db((data / "league.sqlite").string());
        for (const Upload& u : uploads) {
            const std::string sha = content_hash(u.bytes);
            // The file is stored under its content hash, with a submission row for entrant 1
            // naming it.
            std::ofstream(data / "files" / sha, std::ios::binary) << u.bytes;
            Submission s;
            s.event_id = event;
            s.entrant_id = 1;
            s.sha256 = sha;
            s.file_name = "lap.hlf";
            s.received_at = utc_now();
            s.verdict = "{}";
            s.analysis = "{}";
            // The second value is true when the row was added.
            ASSERT_TRUE(db.add_submission(s, {}).second);
        }
    }
    ASSERT_EQ(run("--data " + data.string() + " --backup " + archive.string()).status, 0);

    // Into a folder that holds something: refused, the folder untouched.
    const fs::path busy = scratch.root / "busy";
    fs::create_directories(busy);
    std::ofstream(busy / "notes.txt") << "mine";
    Ran ran = run("--restore " + archive.string() + " --data " + busy.string());
    EXPECT_EQ(ran.status, 1) << ran.output;
    EXPECT_NE(ran.output.find("the restore failed, nothing of it is kept"), std::string::npos) << ran.output;
    // The folder still holds only notes.txt after the refusal.
    EXPECT_EQ(std::distance(fs::directory_iterator(busy), {}), 1);

    // A stored file damaged in the archive (one byte of its content): refused,
    // and nothing of it left behind.
    std::string bytes = read_text(archive);
    // Finds the header of the first stored file in the archive, to damage a known place inside it.
    const std::size_t file_at = bytes.find("quelbix-backup/files/");
    ASSERT_NE(file_at, std::string::npos);
    // A tar header takes 512 bytes, so this flips a bit 100 bytes into that entry's content, which
    // its hash check must catch.
    bytes[file_at + 512 + 100] ^= 0x01;  // inside the content after the entry's header
    const fs::path damaged = scratch.root / "damaged.tar", fresh = scratch.root / "fresh";
    std::ofstream(damaged, std::ios::binary) << bytes;
    ran = run("--restore " + damaged.string() + " --data " + fresh.string());
    EXPECT_EQ(ran.status, 1) << ran.output;
    EXPECT_NE(ran.output.find("hash"), std::string::npos) << ran.output;
    // A refused restore leaves no folder behind at all, not even an empty one.
    EXPECT_FALSE(fs::exists(fresh)) << ran.output;
    // Cut short: refused the same.
    std::ofstream(damaged, std::ios::binary | std::ios::trunc) << bytes.substr(0, bytes.size() / 2);
    EXPECT_EQ(run("--restore " + damaged.string() + " --data " + fresh.string()).status, 1);
    EXPECT_FALSE(fs::exists(fresh));

    // The undamaged archive still restores into the same path after the refused attempts.
    ran = run("--restore " + archive.string() + " --data " + fresh.string());
    EXPECT_EQ(ran.status, 0) << ran.output;
    EXPECT_EQ(run("--data " + fresh.string() + " --verify").status, 0);

    // A PostgreSQL league says what to use instead.
    ran = run("--restore " + archive.string() + " --db postgresql://league@localhost/league --data " +
              (scratch.root / "pg").string());
    EXPECT_EQ(ran.status, 2);
    EXPECT_NE(ran.output.find("pg_restore"), std::string::npos) << ran.output;
}

// An archive of the given entries, as a stranger could make one.
void write_archive(const fs::path& path, const std::vector<std::pair<std::string, std::string>>& entries) {
    // ASSERT_TRUE returns from this void function, so a failed open writes nothing.
    std::FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(out);
    TarWriter tar(out);
    // add and finish return an empty string on success.
    for (const auto& [name, bytes] : entries) EXPECT_EQ(tar.add(name, bytes), "");
    EXPECT_EQ(tar.finish(), "");
    std::fclose(out);
}

// Every case must fail with exit status 1, name its reason, and leave no target folder and nothing
// outside it.
TEST(Backups, AHostileArchiveIsRefusedWithAReasonAndLeavesNothing) {
    Scratch scratch("hostile");
    const std::string good =
        R"({"format": "quelbix-server backup", "version": 1, "database": {"sha256": "x", "size": 1},
                                 "files": {}})";
    // A real content hash that the good manifest's empty file list does not name.
    const std::string evil = content_hash("evil");
    // Each case pairs the archive's entries with a piece of the reason the restore has to give.
    const std::pair<std::vector<std::pair<std::string, std::string>>, std::string> cases[] = {
        {{{"quelbix-backup/manifest.json", R"({"format": 5, "version": "one"})"}}, "not a backup of quelbix-server"},
        {{{"quelbix-backup/manifest.json", R"({"format": "quelbix-server backup", "version": "one"})"}},
         "another version"},
        {{{"quelbix-backup/manifest.json", R"({"format": "quelbix-server backup", "version": 1, "database": [],
                                               "files": {}})"}},
         "manifest is damaged"},
        {{{"quelbix-backup/manifest.json", R"({"format": "quelbix-server backup", "version": 1,
                                               "database": {"sha256": 7, "size": "big"}, "files": {}})"},
          {"quelbix-backup/league.sqlite", "x"}},
         "database is damaged"},
        {{{"quelbix-backup/manifest.json", "not json"}}, "not a backup of quelbix-server"},
        {{{"quelbix-backup/league.sqlite", "x"}}, "does not begin with a backup's manifest"},
        {{{"quelbix-backup/manifest.json", good}, {"quelbix-backup/files/../../escape", "x"}},
         "a file its manifest does not name"},
        {{{"quelbix-backup/manifest.json", good}, {"quelbix-backup/files/" + evil, "evil"}},
         "a file its manifest does not name"},
        {{{"quelbix-backup/manifest.json", good}, {"../league.sqlite", "x"}}, "something a backup does not"},
        {{{"quelbix-backup/manifest.json", good}}, "no database"},
    };
    int n = 0;
    for (const auto& [entries, reason] : cases) {
        SCOPED_TRACE(reason);
        // The same target folder is tried every time, since each refused restore must leave it
        // absent.
        const fs::path archive = scratch.root / ("a" + std::to_string(++n) + ".tar"), into = scratch.root / "into";
        write_archive(archive, entries);
        const Ran ran = run("--restore " + archive.string() + " --data " + into.string());
        EXPECT_EQ(ran.status, 1) << ran.output;
        EXPECT_NE(ran.output.find(reason), std::string::npos) << ran.output;
        EXPECT_FALSE(fs::exists(into));
        // Also checks that the entry with dot segments wrote nothing outside the target.
        EXPECT_FALSE(fs::exists(scratch.root / "escape"));
    }
    // A file that is not an archive at all, then a path with no file, are both refused with status
    // 1.
    std::ofstream(scratch.root / "text.tar") << "just some text, not an archive";
    EXPECT_EQ(
        run("--restore " + (scratch.root / "text.tar").string() + " --data " + (scratch.root / "into").string()).status,
        1);
    EXPECT_EQ(
        run("--restore " + (scratch.root / "missing.tar").string() + " --data " + (scratch.root / "into").string())
            .status,
        1);
    EXPECT_FALSE(fs::exists(scratch.root / "into"));
}

// A path that is not a league is refused by every command, and stray stored files are set aside
// only when asked.
TEST(LeagueFolder, OnlyALeaguesFolderIsTakenAndFilesNoSubmissionNamesAreSetAsideOnRequestOnly) {
    ASSERT_TRUE(secrets_ready());
    Scratch scratch("folder");
    const fs::path typo = scratch.root / "leage", data = scratch.root / "league";
    // A path that is no league: every command refuses it and makes nothing.
    for (const std::string& command :
         std::vector<std::string>{"--verify", "--backup " + (scratch.root / "b.tar").string(), "--listen 127.0.0.1:0",
                                  "--import-season x.toml"}) {
        const Ran ran = run("--data " + typo.string() + " " + command);
        EXPECT_EQ(ran.status, 1) << command;
        EXPECT_NE(ran.output.find("does not exist: check the path, or give --init"), std::string::npos) << ran.output;
        EXPECT_FALSE(fs::exists(typo)) << command;
    }
    fs::create_directories(typo);
    // Not empty and with no league.sqlite, so it is neither a league nor a place to make one.
    std::ofstream(typo / "holiday.jpg") << "x";
    EXPECT_NE(run("--data " + typo.string() + " --verify").output.find("is not a league's folder"), std::string::npos);
    EXPECT_NE(run("--data " + typo.string() + " --init --add-organiser lea", "organiser horse\n")
                  .output.find("neither a league's folder nor empty"),
              std::string::npos);
    EXPECT_FALSE(fs::exists(typo / "league.sqlite"));

    // --init makes one, owner only.
    Ran ran = run("--data " + data.string() + " --init --add-organiser lea", "organiser horse\n");
    ASSERT_EQ(ran.status, 0) << ran.output;
    EXPECT_EQ(mode_of(data), 0700u);
    EXPECT_EQ(mode_of(data / "files"), 0700u);
    EXPECT_EQ(mode_of(data / "league.sqlite"), 0600u);

    // A stored file no submission names stays through a start, is listed,
    // and is moved aside by the command once it is old enough.
    const std::string unnamed = content_hash("stray bytes"), young = content_hash("young bytes");
    std::ofstream(data / "files" / unnamed) << "stray bytes";
    std::ofstream(data / "files" / young) << "young bytes";
    // Only the unnamed file is aged by an hour. The young one stays new, so --set-aside-unnamed
    // moves the first and leaves the second.
    fs::last_write_time(data / "files" / unnamed, fs::file_time_type::clock::now() - std::chrono::hours(1));
    const int port = free_port();
    const pid_t server = start_server(data, port);
    ASSERT_TRUE(wait_ready(port));
    // A server start and clean stop must leave the unnamed file where it is.
    EXPECT_EQ(stop_server(server), 0) << "a clean exit";
    EXPECT_TRUE(fs::exists(data / "files" / unnamed));
    ran = run("--data " + data.string() + " --verify");
    EXPECT_EQ(ran.status, 0) << "files no row names are no damage: " << ran.output;
    EXPECT_NE(ran.output.find("unnamed " + unnamed), std::string::npos) << ran.output;
    // Both stray files are counted, the young one too: counting does not depend on age.
    EXPECT_NE(ran.output.find("2 files no submission names"), std::string::npos) << ran.output;
    ran = run("--data " + data.string() + " --set-aside-unnamed");
    EXPECT_EQ(ran.status, 0) << ran.output;
    EXPECT_NE(ran.output.find("set aside " + unnamed), std::string::npos) << ran.output;
    EXPECT_FALSE(fs::exists(data / "files" / unnamed));
    EXPECT_TRUE(fs::exists(data / "files" / young)) << "a server may be about to name it";
    std::size_t aside = 0;
    // Counted by file name anywhere under set-aside, whatever folders the move makes there.
    for (const auto& entry : fs::recursive_directory_iterator(data / "set-aside"))
        aside += entry.path().filename() == unnamed;
    EXPECT_EQ(aside, 1u);

    // A stored file damaged on disc is a problem --verify reports.
    {
        LeagueDb db((data / "league.sqlite").string());
        // A season, an event and an entrant are added, so that a submission can name the young
        // file.
        const int64_t e =
            *db.add_event(Event{0, db.add_season("S"), "R", "A1-Ring", utc_in(-60), utc_in(60), "", true, "", false});
        const int64_t entrant = db.add_entrant("A", "");
        Submission s;
        s.event_id = e;
        s.entrant_id = entrant;
        s.sha256 = young;
        s.file_name = "lap.hlf";
        s.received_at = utc_now();
        s.verdict = s.analysis = "{}";
        ASSERT_TRUE(db.add_submission(s, {}).second);
    }
    // The named file's bytes no longer match its hash, which --verify reports as a problem with
    // status 1.
    std::ofstream(data / "files" / young, std::ios::trunc) << "changed bytes";
    ran = run("--data " + data.string() + " --verify");
    EXPECT_EQ(ran.status, 1) << ran.output;
    EXPECT_NE(ran.output.find("PROBLEM"), std::string::npos) << ran.output;
    EXPECT_NE(ran.output.find(young), std::string::npos) << ran.output;
}

// A league as the first packaged release left it (schema 3), with the files
// its submissions name.
fs::path league_of_schema_3(const fs::path& data) {
    // The database is built from the schema 3 SQL fixture, and each example .hlf file is stored
    // under its content hash.
    fs::create_directories(data / "files");
    {
        SQLite::Database db((data / "league.sqlite").string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        db.exec(read_text(fs::path(QUELBIX_SERVER_TESTS_DIR) / "fixtures" / "league_schema_3.sql"));
    }
    for (const auto& entry : fs::directory_iterator(fs::path(QUELBIX_EXAMPLES_DIR) / "round"))
        if (entry.path().extension() == ".hlf") {
            const std::string bytes = read_text(entry.path());
            std::ofstream(data / "files" / content_hash(bytes), std::ios::binary) << bytes;
        }
    return data / "league.sqlite";
}

// Copies of the database kept beside the league, found by their .bak extension.
std::vector<fs::path> copies_beside(const fs::path& data) {
    std::vector<fs::path> out;
    for (const auto& entry : fs::directory_iterator(data))
        if (entry.path().extension() == ".bak") out.push_back(entry.path());
    return out;
}

TEST(Upgrades, AFirstReleasesLeagueIsReadAsItIsThenUpgradedWithACopyKeptBeside) {
    ASSERT_TRUE(secrets_ready());
    Scratch scratch("upgrade");
    const fs::path data = scratch.root / "league";
    const fs::path sqlite = league_of_schema_3(data);

    // The commands that only read never migrate.
    Ran ran = run("--data " + data.string() + " --verify");
    EXPECT_EQ(ran.status, 0) << ran.output;
    EXPECT_NE(ran.output.find("4 stored files named by submissions: all present"), std::string::npos) << ran.output;
    ran = run("--data " + data.string() + " --backup " + (scratch.root / "old.tar").string());
    EXPECT_EQ(ran.status, 0) << ran.output;
    EXPECT_NE(ran.output.find("of schema 3 and 4 stored files"), std::string::npos) << ran.output;
    // After --verify and --backup the schema is still 3 and no copy exists.
    EXPECT_EQ(schema_in(sqlite), 3);
    EXPECT_TRUE(copies_beside(data).empty());

    // A command that writes brings it up to date, and says where the copy
    // of the league as it was lies.
    ran = run("--data " + data.string() + " --add-steward sam", "steward horse\n");
    ASSERT_EQ(ran.status, 0) << ran.output;
    const int known = LeagueDb::known_schema_version();
    EXPECT_NE(ran.output.find("the league's schema is brought from version 3 to " + std::to_string(known) +
                              "; the database as it was is copied to " + data.string() + "/league.sqlite.schema-3-"),
              std::string::npos)
        << ran.output;
    EXPECT_EQ(schema_in(sqlite), known);
    const std::vector<fs::path> copies = copies_beside(data);
    ASSERT_EQ(copies.size(), 1u);
    // The copy keeps the old schema and the owner-only mode.
    EXPECT_EQ(schema_in(copies[0]), 3);
    EXPECT_EQ(mode_of(copies[0]), 0600u);
    // Said once: the next start finds it up to date.
    EXPECT_EQ(run("--data " + data.string() + " --verify").output.find("brought from"), std::string::npos);

    // The upgraded league serves what it held: the old organiser logs in,
    // the boards keep their laps (the old events take any track, as they did).
    const int port = free_port();
    const pid_t server = start_server(data, port);
    ASSERT_TRUE(wait_ready(port));
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(10, 0);
    auto res = client.Post("/login", httplib::Params{{"name", "lea"}, {"password", "organiser horse"}});
    EXPECT_EQ(res ? res->status : 0, 303);
    // The expected lap counts per event, 2 for event 1 and 1 for event 2, are those the schema 3
    // fixture holds.
    for (const auto& [event, laps] : {std::pair{1, 2}, std::pair{2, 1}}) {
        res = client.Get(("/api/v1/events/" + std::to_string(event) + "/leaderboard").c_str());
        ASSERT_TRUE(res);
        ASSERT_EQ(res->status, 200) << res->body;
        EXPECT_EQ(nlohmann::json::parse(res->body)["leaderboard"].size(), static_cast<std::size_t>(laps)) << res->body;
    }
    EXPECT_EQ(stop_server(server), 0) << "a clean exit";
    EXPECT_EQ(run("--data " + data.string() + " --verify").status, 0);
}

TEST(Upgrades, ANewerSchemaIsRefusedByEveryCommandAndLeftAsItIs) {
    Scratch scratch("newer");
    const fs::path data = scratch.root / "league";
    const fs::path sqlite = league_of_schema_3(data);
    {
        SQLite::Database db(sqlite.string(), SQLite::OPEN_READWRITE);
        // A schema number above the one this program knows.
        db.exec("UPDATE schema_version SET version = 99");
    }
    // A command that reads, the server start and a command that writes must all refuse the newer
    // schema.
    for (const char* command : {"--verify", "--listen 127.0.0.1:0", "--add-steward sam"}) {
        const Ran ran = run("--data " + data.string() + " " + std::string(command), "steward horse\n");
        EXPECT_EQ(ran.status, 1) << command;
        EXPECT_NE(
            ran.output.find("the league's database is of schema version 99, newer than this quelbix-server knows (" +
                            std::to_string(LeagueDb::known_schema_version()) + ")"),
            std::string::npos)
            << ran.output;
    }
    // Nothing was migrated and no copy was made.
    EXPECT_EQ(schema_in(sqlite), 99);
    EXPECT_TRUE(copies_beside(data).empty());
}

TEST(CommandLine, VersionHelpAndEachWrongWordRefusedWithItsReasonBeforeAnythingOpens) {
    // This path is never created: every refusal below must come before any folder is touched.
    const fs::path data = fs::temp_directory_path() / ("quelbix_no_league_" + std::to_string(::getpid()));
    Ran ran = run("--version");
    EXPECT_EQ(ran.status, 0);
    EXPECT_EQ(ran.output, "quelbix-server " + std::string(quelbix::program_version) + " (league schema version " +
                              std::to_string(LeagueDb::known_schema_version()) + ")\n");
    ran = run("--help");
    EXPECT_EQ(ran.status, 0);
    for (const char* option : {"--backup FILE", "--restore FILE", "--verify", "--set-aside-unnamed", "--init",
                               "--public-url URL", "--set-role NAME ROLE", "--version"})
        EXPECT_NE(ran.output.find(option), std::string::npos) << option;
    // Refused before anything is opened, each with its reason.
    const std::pair<std::string, std::string> refusals[] = {
        {"--public-url league.example.org", "--public-url: give the address people open"},
        {"--public-url https://league.example.org:99999", "the port is 1 to 65535"},
        {"--public-url https://example.org/a/../b", "no empty or dot segments"},
        {"--public-url 'https://example.org/<script>'", "--public-url: give the address"},
        {"--verify --backup x.tar", "give one command at a time"},
        {"--verify --keep 3", "--keep goes with --backup"},
        {"--backup x.tar --keep 0", "--keep takes a number of backups"},
        {"--set-role lea admin", "--set-role NAME takes organiser or steward"},
        {"--db postgresql://league@localhost/league --backup x.tar", "back a league in PostgreSQL up with pg_dump"},
    };
    // Each bad argument exits with status 2 and its own reason. The check on data at the end shows
    // nothing was opened.
    for (const auto& [args, reason] : refusals) {
        ran = run("--data " + data.string() + " " + args);
        EXPECT_EQ(ran.status, 2) << args;
        EXPECT_NE(ran.output.find(reason), std::string::npos) << args << ": " << ran.output;
    }
    ran = run("--restore x.tar");
    EXPECT_EQ(ran.status, 2);
    EXPECT_NE(ran.output.find("--restore FILE needs --data DIR"), std::string::npos) << ran.output;
    ran = run("--data " + data.string() + " --frobnicate");
    EXPECT_EQ(ran.status, 2);
    EXPECT_NE(ran.output.find("unknown argument '--frobnicate'"), std::string::npos);
    EXPECT_FALSE(fs::exists(data));
}

}  // namespace
}  // namespace quelbix::server
