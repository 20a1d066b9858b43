// A season's standings as the league server computes them for a page: 20
// closed events of 500 entrants each, read from the league's database (each
// event's leaderboard ranked in SQL, decisions applied) and scored, on each
// backend the league can be kept in.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>

#include "bench_postgres.h"
#include "db/league_db.h"
#include "db/storage/postgres_database.h"
#include "league/clock.h"
#include "league/season_standings.h"

namespace {

using namespace quelbix::server;
namespace fs = std::filesystem;

// Besides sizing the season, entrant_count is the exact number of drivers measure() expects in
// every computed standings.
constexpr int event_count = 20;
constexpr int entrant_count = 500;

// Every entrant sends one allowed lap to every event, in a different order.
int64_t fill(LeagueDb& db) {
    std::vector<Event> events;
    // Event e opens 3600 × (40 − 2e) seconds before now and closes one hour later. For example, e
    // = 0 runs from 40 h ago to 39 h ago, and e = 19 from 2 h ago to 1 h ago. So the events are
    // one hour long, two hours apart, and all closed by the time standings are computed.
    for (int e = 0; e < event_count; ++e)
        events.push_back({0, 0, "Round " + std::to_string(e + 1), "Monza", utc_in(-3600 * (2 * event_count - 2 * e)),
                          utc_in(-3600 * (2 * event_count - 2 * e - 1)), "", true, "", false});
    const int64_t season = db.add_season_with_events("Bench season", "", events, {}, AuditRecord{});
    std::vector<int64_t> entrants;
    for (int i = 0; i < entrant_count; ++i)
        entrants.push_back(db.add_entrant("Driver " + std::to_string(i), "Team " + std::to_string(i % 50)));
    // A fixed seed gives every run, and both backends, the same lap times.
    std::mt19937 random(20270110);
    for (const Event& e : db.season_events(season))
        for (const int64_t entrant : entrants) {
            Submission s;
            s.event_id = e.id;
            s.entrant_id = entrant;
            // Built from the event and entrant ids, so each of the 10,000 submissions has a
            // different value.
            s.sha256 = std::to_string(e.id) + "-" + std::to_string(entrant);
            s.file_name = "lap.hlf";
            s.received_at = e.opens_at;
            s.allowed = true;
            // Lap times fall between 70,000 and 74,999 ms.
            s.lap_ms = 70000 + static_cast<int64_t>(random() % 5000);
            s.verdict = "{}";
            s.analysis = "{}";
            db.add_submission(s, {});
        }
    return season;
}

void measure(benchmark::State& state, LeagueDb& db) {
    // Filling the database happens before the timed loop, so only compute_standings is measured.
    const int64_t season = fill(db);
    const std::string now = utc_in(0);
    for (auto _ : state) {
        StandingsLookup lookup = compute_standings(db, season, "", now);
        // An empty or partial standings marks the run as an error rather than timing it.
        if (!lookup.standings || lookup.standings->standings.drivers.size() != entrant_count)
            state.SkipWithError("the standings are not whole");
        benchmark::DoNotOptimize(lookup);
    }
}

void BM_SeasonStandings(benchmark::State& state) {
    // Argument 0 measures a SQLite file in the temporary folder; argument 1 measures a throw-away
    // PostgreSQL cluster.
    const bool postgres = state.range(0) != 0;
    const fs::path folder =
        fs::temp_directory_path() /
        ("quelbix_bench_standings_" + std::string(postgres ? "pg_" : "") + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    if (postgres) {
        // The cluster is scoped to this branch; its destructor stops it and removes its folder.
        quelbix::bench::Cluster cluster(folder.string() + "-cluster");
        if (!cluster.error().empty()) {
            state.SkipWithError(cluster.error().c_str());
            // The state loop still follows the skip; after SkipWithError it runs no iterations.
            for (auto _ : state) {
            }
        } else {
            // db is declared after cluster, so it is destroyed first and closes its connections
            // before the cluster is stopped.
            LeagueDb db(std::make_unique<sql::PostgresDatabase>(cluster.url()));
            measure(state, db);
        }
    } else {
        LeagueDb db((folder / "league.sqlite").string());
        measure(state, db);
    }
    fs::remove_all(folder);
}
BENCHMARK(BM_SeasonStandings)->Arg(0)->Arg(1)->ArgNames({"postgresql"})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
