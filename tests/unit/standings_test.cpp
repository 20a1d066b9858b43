// A season's standings: the points systems and their parser, which results
// count (best_of, drop_worst) and who is classified (min_starts), every
// tie-break step deciding on its own, shared places, team standings with
// and without only the best drivers counting, and every refused input.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "season/points_system.h"
#include "season/standings.h"

namespace quelbix {

// Failures name the separation and the mark.
static void PrintTo(Separation separation, std::ostream* out) { *out << separation_name(separation); }
// gtest uses a PrintTo overload for a type when it finds one, so failing comparisons of
// separations or marks print words instead of numbers. Any mark that is neither counted nor
// dropped prints as "not started".
static void PrintTo(EventMark mark, std::ostream* out) {
    *out << (mark == EventMark::counted ? "counted" : mark == EventMark::dropped ? "dropped" : "not started");
}

namespace {

// For texts the test expects to parse: a parse error is recorded as a failure, and an empty
// PointsSystem is returned so the test can carry on.
PointsSystem system_of(const std::string& text) {
    PointsSystemReading reading = parse_points_system(text);
    EXPECT_TRUE(reading.system) << text << ": " << reading.error;
    return reading.system ? *reading.system : PointsSystem{};
}

// An event whose classification is `finishing_order` (entrant ids, winner
// first); every entrant is "Driver <id>" of the team `teams` gives, if any.
EventResults event(const std::string& closed_at, const std::vector<int64_t>& finishing_order,
                   const std::map<int64_t, std::string>& teams = {}) {
    // The event's name is built from its closing time, so two events closed at the same moment
    // also share a name.
    EventResults out{"Round at " + closed_at, closed_at, {}};
    // Positions follow the vector order, starting at 1. An entrant that teams does not list gets
    // an empty team name.
    for (std::size_t i = 0; i < finishing_order.size(); ++i) {
        const int64_t id = finishing_order[i];
        auto team = teams.find(id);
        out.results.push_back(
            {id, "Driver " + std::to_string(id), team == teams.end() ? "" : team->second, static_cast<int>(i + 1)});
    }
    return out;
}

// Only the points system is set. best_of, drop_worst, min_starts, team_best_drivers and the
// tie-break steps keep the StandingsOptions defaults unless a test overrides them.
StandingsOptions options_with(const std::string& points) {
    StandingsOptions options;
    options.points = system_of(points);
    return options;
}

// For inputs expected to be accepted: any error text fails the test, but the standings are
// returned either way.
SeasonStandings standings_of(const std::vector<EventResults>& events, const StandingsOptions& options) {
    SeasonStandings standings = season_standings(events, options);
    EXPECT_EQ(standings.error, "");
    return standings;
}

// Finds a driver by entrant id. A missing id fails the test and returns a default standing
// instead.
const DriverStanding& driver(const SeasonStandings& standings, int64_t id) {
    for (const DriverStanding& d : standings.drivers)
        if (d.entrant_id == id) return d;
    // Static, so the reference returned for a missing driver stays valid after the call.
    static const DriverStanding none{};
    ADD_FAILURE() << "no driver " << id;
    return none;
}

std::vector<int64_t> order_of(const SeasonStandings& standings) {
    std::vector<int64_t> ids;
    for (const DriverStanding& d : standings.drivers) ids.push_back(d.entrant_id);
    return ids;
}

// Points of positions 1.. in an event of `classified` drivers, as text.
std::vector<std::string> points_row(const PointsSystem& system, int positions, int classified) {
    // Every position is scored against the same field size, so the positions past classified show
    // what the system gives outside the field.
    std::vector<std::string> row;
    for (int p = 1; p <= positions; ++p) row.push_back(points_text(system.points_for(p, classified)));
    return row;
}

TEST(PointsSystem, PresetsSpreadsAndCustomListsScoreEachPosition) {
    struct Case {
        const char* text;
        int classified;
        std::vector<std::string> points;  // positions 1.. in order
    };
    // Spreads are worked out to the hundredth. With "spread 10 0" and 3 classified, place 2 gets
    // 10 - 10 * 1 / 2 = 5, and place 3 is last and gets the last value, 0. Custom lists take
    // commas as well as spaces and allow equal neighbours.
    const Case cases[] = {
        {"f1-2010", 12, {"25", "18", "15", "12", "10", "8", "6", "4", "2", "1", "0", "0"}},
        {"f1-2003", 9, {"10", "8", "6", "5", "4", "3", "2", "1", "0"}},
        {"f1-1991", 7, {"10", "6", "4", "3", "2", "1", "0"}},
        {"motogp", 16, {"25", "20", "16", "13", "11", "10", "9", "8", "7", "6", "5", "4", "3", "2", "1", "0"}},
        // Nothing beyond the classified drivers, even where the table goes on.
        {"f1-2010", 2, {"25", "18", "0"}},
        // 25 - 24 * (p - 1) / 19 to the hundredth: 23.736.., 22.473.., and the
        // last driver scores the last value.
        {"spread 25 1", 20, {"25", "23.74", "22.47", "21.21"}},
        {"spread 25 1", 1, {"25", "0"}},
        {"spread 10 0", 3, {"10", "5", "0"}},
        // 0.125 rounds half up to 0.13.
        {"spread 0.25 0", 3, {"0.25", "0.13", "0"}},
        {"spread 5 5", 3, {"5", "5", "5"}},
        {"12.5, 10 10 0.5", 5, {"12.5", "10", "10", "0.5", "0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(points_row(system_of(c.text), static_cast<int>(c.points.size()), c.classified), c.points);
    }
    // A preset keeps its text as the system's name.
    EXPECT_EQ(system_of("motogp").name, "motogp");
    // Position 0 scores nothing rather than being read from the table.
    EXPECT_EQ(points_text(system_of("f1-2010").points_for(0, 10)), "0");
}

// points_system_of builds the same systems from a name plus numbers, with no text to parse. A
// preset takes an empty list.
TEST(PointsSystem, ConfigurationValuesGiveTheSameSystems) {
    const std::vector<double> spread_values = {25, 1};
    PointsSystemReading spread = points_system_of("spread", spread_values);
    ASSERT_TRUE(spread.system) << spread.error;
    EXPECT_EQ(points_text(spread.system->points_for(2, 20)), "23.74");

    const std::vector<double> custom_values = {12.5, 10, 0.25};
    PointsSystemReading custom = points_system_of("custom", custom_values);
    ASSERT_TRUE(custom.system) << custom.error;
    EXPECT_EQ(points_row(*custom.system, 3, 3), (std::vector<std::string>{"12.5", "10", "0.25"}));

    PointsSystemReading preset = points_system_of("f1-1991", {});
    ASSERT_TRUE(preset.system) << preset.error;
    EXPECT_EQ(points_row(*preset.system, 2, 2), (std::vector<std::string>{"10", "6"}));
}

// Builds the 1001-value text for the limit on list length.
std::string repeated(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

TEST(PointsSystem, BadTextsAndValuesAreRefusedSayingWhy) {
    struct TextCase {
        std::string text;
        const char* error;
    };
    // Names are case-sensitive, so "F1-2010" is refused. Exponent notation is not a number. A
    // third decimal is refused. A number too long for any integer type is still reported against
    // the 1000000 limit. A control character in the name is echoed as "?".
    const TextCase texts[] = {
        {"f1-2020", "unknown points system \"f1-2020\""},
        {"F1-2010", "unknown points system"},
        {"  ", "no points system given"},
        {"f1-2010 motogp", "unknown points system"},
        {"25 -18", "cannot be negative: \"-18\""},
        {"10 12 8", "never rises: place 2 (12) is worth more than place 1 (10)"},
        {"25 x", "not a number of points: \"x\""},
        {"1.2.3", "not a number"},
        {"1e3", "not a number"},
        {"1.005", "counted in hundredths"},
        {"2000000", "at most 1000000 points"},
        {"99999999999999999999999", "at most 1000000 points"},
        {"spread 1 25", "a spread runs down"},
        {"spread 25", "\"spread FIRST LAST\""},
        {"spread 25 -1", "cannot be negative"},
        {repeated("1 ", 1001), "at most 1000 values"},
        {"bad\x01name", "unknown points system \"bad?name\""},
    };
    // Only the first 40 characters go into the trace, since the longest case is 2002 characters.
    for (const TextCase& c : texts) {
        SCOPED_TRACE(c.text.substr(0, 40));
        const PointsSystemReading reading = parse_points_system(c.text);
        EXPECT_FALSE(reading.system);
        EXPECT_NE(reading.error.find(c.error), std::string::npos) << reading.error;
    }

    struct ValuesCase {
        const char* name;
        std::vector<double> values;
        const char* error;
    };
    // The value path checks on its own: NaN is not finite, custom needs at least one value, spread
    // needs exactly two, a preset takes none, and an unknown name is refused here too.
    const ValuesCase values[] = {
        {"custom", {}, "at least one value"},
        {"custom", {10, std::nan("")}, "finite"},
        {"custom", {10, -1}, "cannot be negative"},
        {"custom", {10.001}, "counted in hundredths"},
        {"custom", {5, 6}, "never rises"},
        {"spread", {25}, "takes two values"},
        {"spread", {1, 2}, "runs down"},
        {"f1-2010", {25, 18}, "takes no values"},
        {"formula", {}, "unknown points system \"formula\""},
    };
    for (const ValuesCase& c : values) {
        SCOPED_TRACE(c.name);
        const PointsSystemReading reading = points_system_of(c.name, c.values);
        EXPECT_FALSE(reading.system);
        EXPECT_NE(reading.error.find(c.error), std::string::npos) << reading.error;
    }
}

// f1-1991 (10 6 4 3 2 1) over four events. Driver 1 scores 10, 6, -, 1 (did
// not start the third); driver 2 scores 4, 4, 10, 6.
std::vector<EventResults> four_events() {
    // Drivers 11, 12 and 13 start only the last event. Driver 3 starts all four and finishes no
    // lower than second.
    return {
        event("2027-01-10T18:00:00Z", {1, 3, 2}),
        event("2027-01-17T18:00:00Z", {3, 1, 2}),
        event("2027-01-24T18:00:00Z", {2, 3}),
        event("2027-01-31T18:00:00Z", {3, 2, 11, 12, 13, 1}),
    };
}

// When two results tie for worst, the earlier one goes. With best three, driver 2's two scores of
// 4 tie and the first is dropped, giving 4 + 10 + 6 = 20. For driver 1 the missed event scores 0,
// so dropping one costs nothing: 10 + 6 + 1 = 17. Best two drops his 1 and gives 16.
TEST(SeasonStandings, BestOfAndDropWorstChooseTheCountedResults) {
    constexpr EventMark C = EventMark::counted, D = EventMark::dropped, N = EventMark::not_started;
    struct Case {
        const char* name;
        int best_of, drop_worst;
        std::string total_1;
        std::vector<EventMark> marks_1;
        std::string total_2;
        std::vector<EventMark> marks_2;
    };
    // Asking for more than the season has never drops every event. With drop_worst 9 over four
    // events, three are dropped and each driver keeps a best of 10.
    const Case cases[] = {
        {"every result", 0, 0, "17", {C, C, N, C}, "24", {C, C, C, C}},
        {"best two", 2, 0, "16", {C, C, N, D}, "16", {D, D, C, C}},
        // The event not driven is the worst score: it goes before any result.
        {"best three", 3, 0, "17", {C, C, N, C}, "20", {D, C, C, C}},
        {"best of more than the season", 9, 0, "17", {C, C, N, C}, "24", {C, C, C, C}},
        {"drop one", 0, 1, "17", {C, C, N, C}, "20", {D, C, C, C}},
        {"drop two", 0, 2, "16", {C, C, N, D}, "16", {D, D, C, C}},
        // Never every event: at most all but one are dropped.
        {"drop more than the season", 0, 9, "10", {C, D, N, D}, "10", {D, D, C, D}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StandingsOptions options = options_with("f1-1991");
        options.best_of = c.best_of;
        options.drop_worst = c.drop_worst;
        const SeasonStandings standings = standings_of(four_events(), options);
        // Driver 1 covers a missed start and driver 2 covers a tie for the worst score, so every
        // case checks both.
        for (auto [id, total, marks] : {std::tuple{1, c.total_1, c.marks_1}, std::tuple{2, c.total_2, c.marks_2}}) {
            const DriverStanding& d = driver(standings, id);
            EXPECT_EQ(points_text(d.total), total) << "driver " << id;
            std::vector<EventMark> shown;
            for (const EventScore& score : d.events) shown.push_back(score.mark);
            EXPECT_EQ(shown, marks) << "driver " << id;
        }
    }
}

TEST(SeasonStandings, EveryEventIsBrokenDownByPositionAndPoints) {
    const SeasonStandings standings = standings_of(four_events(), options_with("f1-1991"));
    const DriverStanding& d = driver(standings, 1);
    ASSERT_EQ(d.events.size(), 4u);
    EXPECT_EQ(d.starts, 3);
    EXPECT_EQ(d.events[0].position, 1);
    EXPECT_EQ(points_text(d.events[0].points), "10");
    // The event not started shows position 0.
    EXPECT_EQ(d.events[2].position, 0);
    EXPECT_EQ(d.events[3].position, 6);
    EXPECT_EQ(points_text(d.events[3].points), "1");
    // Driver 3: 6 + 10 + 6 + 10 = 32, then 2 (24), 1 (17), 11, 12, 13.
    EXPECT_EQ(order_of(standings), (std::vector<int64_t>{3, 2, 1, 11, 12, 13}));
}

// min_starts 4 classifies only drivers 3 and 2, who start every event. Driver 1 (three starts) and
// 11, 12 and 13 (one each) follow them with position 0.
TEST(SeasonStandings, TooFewStartsListsADriverAfterTheClassifiedWithoutAPosition) {
    StandingsOptions options = options_with("f1-1991");
    options.min_starts = 4;
    std::vector<EventResults> events = four_events();
    // results[1] of the last event is driver 2, so the new name and team come from the event
    // driven last.
    events[3].results[1].name = "Driver 2, renamed";
    events[3].results[1].team = "Blue";
    const SeasonStandings standings = standings_of(events, options);

    EXPECT_EQ(order_of(standings), (std::vector<int64_t>{3, 2, 1, 11, 12, 13}));
    std::vector<int> positions;
    std::vector<bool> classified;
    for (const DriverStanding& d : standings.drivers) {
        positions.push_back(d.position);
        classified.push_back(d.classified);
    }
    EXPECT_EQ(positions, (std::vector<int>{1, 2, 0, 0, 0, 0}));
    EXPECT_EQ(classified, (std::vector<bool>{true, true, false, false, false, false}));
    // The unclassified are ordered among themselves, the first of them
    // compared with no one.
    EXPECT_EQ(standings.drivers[2].separation, Separation::first);
    EXPECT_EQ(standings.drivers[3].separation, Separation::points);
    // Name and team of the last event driven.
    EXPECT_EQ(driver(standings, 2).name, "Driver 2, renamed");
    EXPECT_EQ(driver(standings, 2).team, "Blue");
}

// Drivers 7 and 8 level on points, with the step that should separate them
// and who should stand ahead. Driver ids are chosen so that the listing
// order of a shared place (entrant id) differs from the order a step gives.
TEST(SeasonStandings, EachTieBreakStepDecidesOnItsOwn) {
    // usual tries count-back before the latest best result. reversed tries them the other way
    // round.
    const std::vector<TieBreak> usual = {TieBreak::count_back, TieBreak::latest_best_result};
    const std::vector<TieBreak> reversed = {TieBreak::latest_best_result, TieBreak::count_back};
    struct Case {
        const char* name;
        std::string points;
        std::vector<EventResults> events;
        std::vector<TieBreak> steps;
        std::vector<int64_t> order;
        Separation separation;
        std::vector<int> positions;
    };
    // In the shared case, 7 and 8 each score 25 + 18 = 43 and driver 1 scores 15 + 15 = 30. Driver
    // 1 is third, not second, and within the shared place 7 is listed before 8 by entrant id.
    const Case cases[] = {
        // 4 3 2 1: driver 8 wins once and is fourth once (5), driver 7 is
        // third and second (5); the others score less. The win decides,
        // though 7's best result came later.
        {"count-back by wins",
         "4 3 2 1",
         {event("2027-01-10T18:00:00Z", {8, 1, 7, 2}), event("2027-01-17T18:00:00Z", {3, 7, 4, 8})},
         usual,
         {8, 7, 3, 1, 4, 2},
         Separation::count_back,
         {1, 2}},
        // The same season with the date first: 7's best result is later.
        {"date before count-back when so ordered",
         "4 3 2 1",
         {event("2027-01-10T18:00:00Z", {8, 1, 7, 2}), event("2027-01-17T18:00:00Z", {3, 7, 4, 8})},
         reversed,
         {7, 8, 3, 1, 4, 2},
         Separation::latest_best_result,
         {1, 2}},
        // 10 5 4 3: one win each, then 8 has a second place (10 5 3 = 18)
        // and 7 none (10 4 4 = 18).
        {"count-back by second places",
         "10 5 4 3",
         {event("2027-01-10T18:00:00Z", {7, 8, 1}), event("2027-01-17T18:00:00Z", {8, 1, 7}),
          event("2027-01-24T18:00:00Z", {3, 2, 7, 8})},
         usual,
         {8, 7, 3, 1, 2},
         Separation::count_back,
         {1, 2}},
        // The same places in different events: 7's win came later.
        {"latest best result",
         "f1-2010",
         {event("2027-01-10T18:00:00Z", {8, 7}), event("2027-01-17T18:00:00Z", {7, 8})},
         usual,
         {7, 8},
         Separation::latest_best_result,
         {1, 2}},
        // Both events closed at the same moment: nothing separates them.
        {"shared",
         "f1-2010",
         {event("2027-01-10T18:00:00Z", {8, 7, 1}), event("2027-01-10T18:00:00Z", {7, 8, 1})},
         usual,
         {7, 8, 1},
         Separation::shared,
         {1, 1, 3}},
        // No steps: level on points is a shared place.
        {"no tie-breaks",
         "4 3 2 1",
         {event("2027-01-10T18:00:00Z", {8, 1, 7, 2}), event("2027-01-17T18:00:00Z", {3, 7, 4, 8})},
         {},
         {7, 8, 3, 1, 4, 2},
         Separation::shared,
         {1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StandingsOptions options = options_with(c.points);
        options.tie_breaks = c.steps;
        const SeasonStandings standings = standings_of(c.events, options);
        std::vector<int64_t> order = order_of(standings);
        ASSERT_GE(order.size(), c.positions.size());
        // Every case is built so the first two are level on points. This guards the case data
        // before the order is checked.
        EXPECT_EQ(points_text(standings.drivers[0].total), points_text(standings.drivers[1].total));
        EXPECT_EQ(order, c.order);
        // drivers[1] holds how it was separated from drivers[0].
        EXPECT_EQ(standings.drivers[1].separation, c.separation);
        for (std::size_t i = 0; i < c.positions.size(); ++i) EXPECT_EQ(standings.drivers[i].position, c.positions[i]);
    }
}

// Without steps, equal totals share a place and the next place skips. Driver 7 is separated from 6
// by points, while 8 shares third with 7.
TEST(SeasonStandings, PlacesAreNumberedPastASharedPlaceAndSaySeparatedByPoints) {
    StandingsOptions options = options_with("f1-2010");
    options.tie_breaks = {};
    const std::vector<EventResults> events = {event("2027-01-10T18:00:00Z", {5, 6, 7}),
                                              event("2027-01-17T18:00:00Z", {6, 5, 8})};
    const SeasonStandings standings = standings_of(events, options);
    // 5 and 6: 43 each; 7: 15; 8: 15.
    EXPECT_EQ(order_of(standings), (std::vector<int64_t>{5, 6, 7, 8}));
    std::vector<int> positions;
    std::vector<Separation> separations;
    for (const DriverStanding& d : standings.drivers) {
        positions.push_back(d.position);
        separations.push_back(d.separation);
    }
    EXPECT_EQ(positions, (std::vector<int>{1, 1, 3, 3}));
    EXPECT_EQ(separations,
              (std::vector<Separation>{Separation::first, Separation::shared, Separation::points, Separation::shared}));
}

// A steward's deduction comes off before the order is set: the leader on
// points drops behind, a second deduction adds up, the team keeps its points
// and a deduction of someone without results changes nothing.
TEST(SeasonStandings, DeductionsComeOffTheTotalBeforeOrdering) {
    const std::vector<EventResults> events = {event("2027-01-10T18:00:00Z", {1, 2, 3}, {{1, "Red"}, {2, "Blue"}})};
    // Deductions are in hundredths of a point: 500 and 300 take 5 and 3 off driver 1. Driver 9 has
    // no results and is not listed.
    const std::vector<PointsDeduction> deductions = {{1, {500}}, {1, {300}}, {9, {1000}}};
    const SeasonStandings standings = season_standings(events, options_with("f1-2010"), deductions);
    ASSERT_EQ(standings.error, "");
    // 25 - 5 - 3 = 17 behind driver 2's 18.
    EXPECT_EQ(order_of(standings), (std::vector<int64_t>{2, 1, 3}));
    EXPECT_EQ(points_text(driver(standings, 1).total), "17");
    EXPECT_EQ(points_text(driver(standings, 1).deducted), "8");
    EXPECT_EQ(points_text(driver(standings, 2).deducted), "0");
    ASSERT_FALSE(standings.teams.empty());
    EXPECT_EQ(standings.teams[0].team, "Red");
    EXPECT_EQ(points_text(standings.teams[0].total), "25");

    // A single negative deduction refuses the whole computation.
    const std::vector<PointsDeduction> negative = {{1, {-100}}};
    EXPECT_EQ(season_standings(events, options_with("f1-2010"), negative).error,
              "a deduction of points cannot be negative");
}

// Red: drivers 1, 2, 3; Blue: 4, 5; driver 6 drives for no team.
// f1-2010. Event 1: 1 4 2 5 3 6; event 2: 4 3 5 1 2 6.
TEST(TeamStandings, TeamsSumTheirDriversOrOnlyTheirBestTwoPerEvent) {
    const std::map<int64_t, std::string> teams = {{1, "Red"}, {2, "Red"}, {3, "Red"}, {4, "Blue"}, {5, "Blue"}};
    const std::vector<EventResults> events = {event("2027-01-10T18:00:00Z", {1, 4, 2, 5, 3, 6}, teams),
                                              event("2027-01-17T18:00:00Z", {4, 3, 5, 1, 2, 6}, teams)};
    struct Case {
        int best_drivers;
        std::vector<std::string> order;
        std::vector<std::vector<std::string>> per_event;  // in that order
        std::vector<std::string> totals;
        Separation separation;
    };
    const Case cases[] = {
        // Red 25+15+10 and 18+12+10; Blue 18+12 and 25+15.
        {0, {"Red", "Blue"}, {{"50", "40"}, {"30", "40"}}, {"90", "70"}, Separation::points},
        // Red 25+15 and 18+12; Blue as before: level at 70, and level on
        // the counted drivers' places (1st to 4th once each). Red's fifth
        // places do not count back; Blue's win came later.
        {2, {"Blue", "Red"}, {{"30", "40"}, {"40", "30"}}, {"70", "70"}, Separation::latest_best_result},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.best_drivers);
        StandingsOptions options = options_with("f1-2010");
        options.team_best_drivers = c.best_drivers;
        const SeasonStandings standings = standings_of(events, options);
        // Driver 6 has an empty team name and forms no team, so only Red and Blue stand.
        ASSERT_EQ(standings.teams.size(), 2u);
        for (std::size_t i = 0; i < 2; ++i) {
            const TeamStanding& team = standings.teams[i];
            EXPECT_EQ(team.team, c.order[i]);
            // Positions run 1 and 2 in both cases, since a step separates the level teams in the
            // second.
            EXPECT_EQ(team.position, static_cast<int>(i + 1));
            EXPECT_EQ(points_text(team.total), c.totals[i]);
            ASSERT_EQ(team.events.size(), 2u);
            EXPECT_EQ(points_text(team.events[0]), c.per_event[i][0]);
            EXPECT_EQ(points_text(team.events[1]), c.per_event[i][1]);
        }
        EXPECT_EQ(standings.teams[1].separation, c.separation);
    }
}

TEST(TeamStandings, ADriverChangingTeamsLeavesTheOldTeamsPointsBehind) {
    const std::vector<EventResults> events = {
        event("2027-01-10T18:00:00Z", {1, 2}, {{1, "Red"}, {2, "Blue"}}),
        event("2027-01-17T18:00:00Z", {1, 2}, {{1, "Blue"}, {2, "Blue"}}),
    };
    const SeasonStandings standings = standings_of(events, options_with("f1-2010"));
    ASSERT_EQ(standings.teams.size(), 2u);
    EXPECT_EQ(standings.teams[0].team, "Blue");
    // Blue gets driver 2's 18 from the first event, then 25 + 18 from the second: 61. Red keeps
    // driver 1's 25 from the first event.
    EXPECT_EQ(points_text(standings.teams[0].total), "61");
    EXPECT_EQ(standings.teams[1].team, "Red");
    EXPECT_EQ(points_text(standings.teams[1].total), "25");
    EXPECT_EQ(driver(standings, 1).team, "Blue");
}

// Every refusal leaves both the driver and the team standings empty.
TEST(SeasonStandings, BadOptionsAndResultsAreRefusedSayingWhy) {
    struct Case {
        const char* name;
        StandingsOptions options;
        std::vector<EventResults> events;
        const char* error;
    };
    const StandingsOptions good = options_with("f1-2010");
    auto with = [&](auto change) {
        StandingsOptions options = good;
        change(options);
        return options;
    };
    auto broken_event = [](auto change) {
        EventResults e = event("2027-01-10T18:00:00Z", {1, 2, 3});
        e.name = "Round 1: Monza";
        change(e);
        // A valid event goes first, so the damaged one is numbered event 2 in the messages,
        // counted from 1.
        return std::vector<EventResults>{event("2027-01-03T18:00:00Z", {1}), e};
    };
    // Closing times must end in Z and be real dates. Positions must lie within 1 to the field
    // size, and both positions and entrants must be unique. A quote or line break in an event name
    // is echoed as "?".
    const Case cases[] = {
        {"best_of with drop_worst",
         with([](auto& o) { o.best_of = 5, o.drop_worst = 2; }),
         {},
         "best_of and drop_worst exclude each other"},
        {"negative best_of", with([](auto& o) { o.best_of = -1; }), {}, "best_of cannot be negative"},
        {"negative drop_worst", with([](auto& o) { o.drop_worst = -1; }), {}, "drop_worst cannot be negative"},
        {"negative min_starts", with([](auto& o) { o.min_starts = -1; }), {}, "min_starts cannot be negative"},
        {"negative best drivers", with([](auto& o) { o.team_best_drivers = -2; }), {}, "cannot be negative"},
        {"step twice",
         with([](auto& o) {
             o.tie_breaks = {TieBreak::count_back, TieBreak::count_back};
         }),
         {},
         "the tie-break \"count_back\" is given twice"},
        {"no points", StandingsOptions{}, {}, "the points system has no points"},
        {"spread running up",
         with([](auto& o) {
             // Built directly rather than parsed, so season_standings checks the spread again
             // itself.
             o.points = PointsSystem{"spread", PointsSystem::Kind::spread, {}, {100}, {2500}};
         }),
         {},
         "spread runs up"},
        {"closing time with an offset", good, broken_event([](auto& e) { e.closed_at = "2027-01-10T19:00:00+01:00"; }),
         "event 2 \"Round 1: Monza\": closing time \"2027-01-10T19:00:00+01:00\" is not a UTC time"},
        {"month 13", good, broken_event([](auto& e) { e.closed_at = "2027-13-10T18:00:00Z"; }), "is not a UTC time"},
        {"position 0", good, broken_event([](auto& e) { e.results[0].position = 0; }),
         "event 2 \"Round 1: Monza\": position 0 of entrant 1 is outside 1..3"},
        {"position past the field", good, broken_event([](auto& e) { e.results[2].position = 4; }),
         "position 4 of entrant 3 is outside 1..3"},
        {"position twice", good, broken_event([](auto& e) { e.results[2].position = 2; }), "position 2 is given twice"},
        {"entrant twice", good, broken_event([](auto& e) { e.results[2].entrant_id = 1; }),
         "entrant 1 is classified twice"},
        {"hostile event name", good, broken_event([](auto& e) { e.name = "a\"b\nc", e.closed_at = ""; }),
         "event 2 \"a?b?c\": closing time \"\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SeasonStandings standings = season_standings(c.events, c.options);
        EXPECT_NE(standings.error.find(c.error), std::string::npos) << standings.error;
        EXPECT_TRUE(standings.drivers.empty());
        EXPECT_TRUE(standings.teams.empty());
    }
}

// Steps are kept in the order given. An unknown name or a repeated step is refused.
TEST(SeasonStandings, TieBreakListsAreReadByName) {
    const std::vector<std::string_view> both = {"latest_best_result", "count_back"};
    const TieBreakReading reading = parse_tie_breaks(both);
    ASSERT_TRUE(reading.steps) << reading.error;
    EXPECT_EQ(*reading.steps, (std::vector<TieBreak>{TieBreak::latest_best_result, TieBreak::count_back}));

    const std::vector<std::string_view> by_name = {"count_back", "name"};
    EXPECT_NE(parse_tie_breaks(by_name).error.find("unknown tie-break \"name\""), std::string::npos);
    const std::vector<std::string_view> twice = {"count_back", "count_back"};
    EXPECT_NE(parse_tie_breaks(twice).error.find("given twice"), std::string::npos);
}

TEST(SeasonStandings, AnEmptySeasonHasEmptyStandings) {
    const SeasonStandings standings = standings_of({}, options_with("f1-2010"));
    EXPECT_TRUE(standings.drivers.empty());
    EXPECT_TRUE(standings.teams.empty());
    // An event with an empty classification adds no drivers.
    const SeasonStandings no_one = standings_of({event("2027-01-10T18:00:00Z", {})}, options_with("spread 25 1"));
    EXPECT_TRUE(no_one.drivers.empty());
}

}  // namespace
}  // namespace quelbix
