// A season's standings: 20 events of 500 entrants each (in 50 teams of 10),
// every event's classification a different shuffle. Under a short points
// table most of the field is level on nothing, so count-back runs through
// long lists of places; a spread gives nearly everyone different points.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "season/points_system.h"
#include "season/standings.h"

namespace {

using namespace quelbix;

constexpr int event_count = 20;
constexpr int entrant_count = 500;

std::vector<EventResults> season() {
    // A fixed seed gives every run and every benchmark the same season, so timings compare like
    // with like.
    std::mt19937 random(20270110);
    std::vector<int64_t> order(entrant_count);
    std::iota(order.begin(), order.end(), 1);
    std::vector<EventResults> events;
    for (int e = 0; e < event_count; ++e) {
        // Each shuffle starts from the previous event's order, so each event gets its own
        // classification of the same entrants 1 to 500.
        std::shuffle(order.begin(), order.end(), random);
        EventResults event;
        event.name = "Round " + std::to_string(e + 1);
        // Two events per month: e = 3 gives month 1 + 3/2 = 2 and day 10 + 3%2 = 11.
        const int month = 1 + e / 2, day = 10 + e % 2;
        event.closed_at = "2027-" + std::string(month < 10 ? "0" : "") + std::to_string(month) + "-" +
                          std::to_string(day) + "T18:00:00Z";
        for (int p = 0; p < entrant_count; ++p)
            event.results.push_back(
                {order[p], "Driver " + std::to_string(order[p]), "Team " + std::to_string(order[p] % 50), p + 1});
        events.push_back(std::move(event));
    }
    return events;
}

void standings_under(benchmark::State& state, const char* points, int drop_worst, int team_best_drivers) {
    // The season is built once, outside the timed loop, so only season_standings is measured.
    const std::vector<EventResults> events = season();
    StandingsOptions options;
    options.points = *parse_points_system(points).system;
    options.drop_worst = drop_worst;
    options.team_best_drivers = team_best_drivers;
    // Every entrant starts all 20 events, so nobody falls below 15 starts.
    options.min_starts = 15;
    for (auto _ : state) {
        SeasonStandings standings = season_standings(events, options);
        if (!standings.error.empty()) state.SkipWithError(standings.error.c_str());
        benchmark::DoNotOptimize(standings.drivers.data());
    }
    // Each iteration classifies 20 × 500 = 10000 event results.
    state.SetItemsProcessed(state.iterations() * event_count * entrant_count);
}

void BM_SeasonStandings_F1_2010(benchmark::State& state) { standings_under(state, "f1-2010", 0, 0); }
// Each entrant's two worst events are dropped, and only each team's best two drivers score.
void BM_SeasonStandings_F1_2010_DropTwoBestTwo(benchmark::State& state) { standings_under(state, "f1-2010", 2, 2); }
void BM_SeasonStandings_Spread(benchmark::State& state) { standings_under(state, "spread 500 1", 0, 0); }

BENCHMARK(BM_SeasonStandings_F1_2010)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SeasonStandings_F1_2010_DropTwoBestTwo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SeasonStandings_Spread)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
