/*
 * Computes a season's driver and team standings from event results. season_standings checks the
 * options, then each event's closing time and positions, then the deductions, and builds both
 * tables only when every check passes; otherwise it returns the first error with both lists empty.
 * driver_standings and team_standings each keep one row per competitor and a TieRecord at the same
 * index, and fill both event by event. They then pass lists of indices to rank_records, which
 * orders them by total and by the tie-break steps. Drivers are ranked twice, classified and then
 * unclassified, and each list is first sorted by entrant id so that shared places keep that order.
 */
#include "season/standings.h"

#include <algorithm>
#include <array>
#include <unordered_map>

#include "season/standings_order.h"

namespace quelbix {
namespace {

// Names come from organisers and entrants: shown in an error, cut short and
// without control characters or quotes.
std::string quoted(std::string_view text) {
    std::string out = "\"";
    // At most the first 60 bytes are kept, and each byte below 0x20 or each double quote becomes
    // '?'; the trailing "..." shows that text was cut.
    for (char c : text.substr(0, 60)) out += (static_cast<unsigned char>(c) < 0x20 || c == '"') ? '?' : c;
    if (text.size() > 60) out += "...";
    return out + "\"";
}

std::string event_label(std::size_t index, const EventResults& event) {
    // The index counts from 0, but events are shown counted from 1, so index 0 reads "event 1".
    return "event " + std::to_string(index + 1) + " " + quoted(event.name);
}

// "2027-01-12T18:00:00Z" exactly: the one form whose text orders by time.
bool is_utc_time(std::string_view text) {
    // Each 'd' in the form must be a digit and every other character must match exactly, so
    // "2027-1-12T18:00:00Z" fails on length alone.
    constexpr std::string_view form = "dddd-dd-ddTdd:dd:ddZ";
    if (text.size() != form.size()) return false;
    for (std::size_t i = 0; i < form.size(); ++i)
        if (form[i] == 'd' ? (text[i] < '0' || text[i] > '9') : text[i] != form[i]) return false;
    // number(at) reads the two digits at at and at+1; for "2027-01-12T18:00:00Z", number(5) is 1
    // and number(11) is 18. Only the field ranges are checked after that, with seconds allowed up
    // to 60.
    auto number = [&](std::size_t at) { return (text[at] - '0') * 10 + (text[at + 1] - '0'); };
    return number(5) >= 1 && number(5) <= 12 && number(8) >= 1 && number(8) <= 31 && number(11) <= 23 &&
           number(14) <= 59 && number(17) <= 60;
}

// Returns empty text when the event can be used, otherwise only the first problem found, labelled
// with the event.
std::string check_event(std::size_t index, const EventResults& event) {
    if (!is_utc_time(event.closed_at))
        return event_label(index, event) + ": closing time " + quoted(event.closed_at) +
               " is not a UTC time like 2027-01-12T18:00:00Z";
    const std::size_t count = event.results.size();
    // taken[p - 1] marks position p as used. With each position inside 1..count and none repeated,
    // the count results fill exactly 1..count.
    std::vector<bool> taken(count, false);
    // Used only as a set of the entrant ids already seen in this event; the bool is never read.
    std::unordered_map<int64_t, bool> entrants;
    entrants.reserve(count);
    for (const EventResult& result : event.results) {
        // With 3 results, a position of 0 or 4 is refused here, before taken is indexed.
        if (result.position < 1 || static_cast<std::size_t>(result.position) > count)
            return event_label(index, event) + ": position " + std::to_string(result.position) + " of entrant " +
                   std::to_string(result.entrant_id) + " is outside 1.." + std::to_string(count);
        if (taken[static_cast<std::size_t>(result.position - 1)])
            return event_label(index, event) + ": position " + std::to_string(result.position) + " is given twice";
        taken[static_cast<std::size_t>(result.position - 1)] = true;
        if (!entrants.emplace(result.entrant_id, true).second)
            return event_label(index, event) + ": entrant " + std::to_string(result.entrant_id) +
                   " is classified twice";
    }
    return {};
}

// Which of a driver's scores count: marks the dropped ones.
void mark_dropped(std::vector<EventScore>& scores, const StandingsOptions& options) {
    // scores has one slot per season event, including events not driven, so those events count
    // towards the number dropped.
    const int events = static_cast<int>(scores.size());
    int dropping = 0;
    // For 10 events with best_of 8, 2 are dropped. check_standings_options has already refused
    // best_of together with drop_worst, so at most one of these two lines applies.
    if (options.best_of > 0) dropping = std::max(events - options.best_of, 0);
    // At least one event is left: with 3 events and drop_worst 5, dropping is min(5, 2) = 2.
    if (options.drop_worst > 0) dropping = std::min(options.drop_worst, std::max(events - 1, 0));
    if (dropping == 0) return;
    // worst_first holds event indices. The stable sort leaves equal scores in season order, so the
    // earlier event is dropped first.
    std::vector<std::size_t> worst_first(scores.size());
    for (std::size_t i = 0; i < worst_first.size(); ++i) worst_first[i] = i;
    // Events not driven first, then the lowest scores, the earlier of equals.
    std::stable_sort(worst_first.begin(), worst_first.end(), [&](std::size_t a, std::size_t b) {
        const bool driven_a = scores[a].mark != EventMark::not_started;
        const bool driven_b = scores[b].mark != EventMark::not_started;
        if (driven_a != driven_b) return !driven_a;
        return scores[a].points < scores[b].points;
    });
    // Only counted scores become dropped. A not-started slot uses up one drop but keeps its mark:
    // with 10 events, best_of 8 and 3 missed, both drops fall on missed events and every score
    // driven still counts.
    for (int i = 0; i < dropping; ++i) {
        EventScore& score = scores[worst_first[static_cast<std::size_t>(i)]];
        if (score.mark == EventMark::counted) score.mark = EventMark::dropped;
    }
}

// Builds one standing per entrant found in any event, scores it event by event, applies drops and
// deductions, and returns the classified drivers in rank order followed by the unclassified.
std::vector<DriverStanding> driver_standings(std::span<const EventResults> events, const StandingsOptions& options,
                                             std::span<const PointsDeduction> deductions) {
    std::vector<DriverStanding> drivers;
    // records[i] belongs to drivers[i]; the two grow together only in the added branch, so their
    // indices stay aligned.
    std::vector<TieRecord> records;  // beside each driver
    std::unordered_map<int64_t, std::size_t> index_of;
    for (std::size_t e = 0; e < events.size(); ++e) {
        const int classified = static_cast<int>(events[e].results.size());
        for (const EventResult& result : events[e].results) {
            // emplace returns the existing index for an entrant already seen, otherwise it files
            // the entrant at the next free index.
            auto [at, added] = index_of.emplace(result.entrant_id, drivers.size());
            if (added) {
                drivers.emplace_back();
                drivers.back().entrant_id = result.entrant_id;
                // One slot per season event, so events not driven keep their default: position 0,
                // not_started.
                drivers.back().events.resize(events.size());
                records.emplace_back();
            }
            DriverStanding& standing = drivers[at->second];
            // Overwritten at each result, so the name and team of the last event driven are the
            // ones left.
            standing.name = result.name;
            standing.team = result.team;
            ++standing.starts;
            // classified is this event's number of results, which the points system receives as
            // the size of the field.
            standing.events[e] = {result.position, options.points.points_for(result.position, classified),
                                  EventMark::counted};
            // Every finish is recorded here, before any drop, so count-back also sees results that
            // are later dropped.
            records[at->second].add_finish(result.position, events[e].closed_at);
        }
    }

    std::vector<std::size_t> classified, unclassified;
    for (std::size_t i = 0; i < drivers.size(); ++i) {
        DriverStanding& standing = drivers[i];
        mark_dropped(standing.events, options);
        for (const EventScore& score : standing.events)
            if (score.mark == EventMark::counted) standing.total += score.points;
        // Every deduction for this entrant is added up. A deduction for an entrant who has no
        // results matches no driver and changes nothing.
        for (const PointsDeduction& deduction : deductions)
            if (deduction.entrant_id == standing.entrant_id) standing.deducted += deduction.points;
        // No floor is applied: deductions can take the total below zero.
        standing.total = standing.total - standing.deducted;
        // rank_records reads the total from the record, not from the standing, so it is copied
        // here after the deductions.
        records[i].total = standing.total;
        // With min_starts 0, every driver who has a result is classified.
        standing.classified = standing.starts >= options.min_starts;
        (standing.classified ? classified : unclassified).push_back(i);
    }

    // The entrant-id order set here survives among tied drivers, because rank_records sorts
    // stably.
    auto by_entrant = [&](std::size_t a, std::size_t b) { return drivers[a].entrant_id < drivers[b].entrant_id; };
    std::sort(classified.begin(), classified.end(), by_entrant);
    std::sort(unclassified.begin(), unclassified.end(), by_entrant);

    std::vector<DriverStanding> out;
    out.reserve(drivers.size());
    for (const RankedRow& row : rank_records(records, std::move(classified), options.tie_breaks)) {
        out.push_back(std::move(drivers[row.index]));
        out.back().position = row.position;
        out.back().separation = row.separation;
    }
    for (const RankedRow& row : rank_records(records, std::move(unclassified), options.tie_breaks)) {
        out.push_back(std::move(drivers[row.index]));
        // Unclassified drivers are still ordered and given a separation among themselves, but they
        // show no position.
        out.back().position = 0;
        out.back().separation = row.separation;
    }
    return out;
}

// Team scores are summed from the results each event credits to a team. There are no drops,
// deductions or minimum starts, and with team_best_drivers only a team's best-placed results in
// each event count.
std::vector<TeamStanding> team_standings(std::span<const EventResults> events, const StandingsOptions& options) {
    std::vector<TeamStanding> teams;
    std::vector<TieRecord> records;
    // The keys view the team strings inside events, which stay unchanged for the whole call.
    std::unordered_map<std::string_view, std::size_t> index_of;

    struct TeamResult {
        std::size_t team;
        int position;
        Points points;
    };
    std::vector<TeamResult> event_results;
    for (std::size_t e = 0; e < events.size(); ++e) {
        const int classified = static_cast<int>(events[e].results.size());
        // The vector is reused for every event, so it must be emptied first.
        event_results.clear();
        for (const EventResult& result : events[e].results) {
            // A result with an empty team scores for no team.
            if (result.team.empty()) continue;
            auto [at, added] = index_of.emplace(result.team, teams.size());
            if (added) {
                teams.emplace_back();
                teams.back().team = result.team;
                teams.back().events.resize(events.size());
                records.emplace_back();
            }
            event_results.push_back(
                {at->second, result.position, options.points.points_for(result.position, classified)});
        }
        // Sorting by team and then by position puts each team's best-placed results first within
        // its run.
        std::sort(event_results.begin(), event_results.end(), [](const TeamResult& a, const TeamResult& b) {
            return a.team != b.team ? a.team < b.team : a.position < b.position;
        });
        int counted_of_team = 0;
        for (std::size_t i = 0; i < event_results.size(); ++i) {
            const TeamResult& result = event_results[i];
            // counted_of_team is the 1-based rank of a result within its team in this event. For a
            // team placed 2nd, 5th and 7th it is 1, 2, 3, so with team_best_drivers 2 the 7th
            // place is skipped.
            counted_of_team = (i > 0 && event_results[i - 1].team == result.team) ? counted_of_team + 1 : 1;
            if (options.team_best_drivers > 0 && counted_of_team > options.team_best_drivers) continue;
            teams[result.team].events[e] += result.points;
            teams[result.team].total += result.points;
            // Only results that count enter count-back, so count-back sees only a team's counted
            // drivers.
            records[result.team].add_finish(result.position, events[e].closed_at);
        }
    }

    std::vector<std::size_t> listing(teams.size());
    for (std::size_t i = 0; i < listing.size(); ++i) {
        listing[i] = i;
        records[i].total = teams[i].total;
    }
    // Sorting by name, bytewise, before ranking makes teams that share a place appear by name.
    std::sort(listing.begin(), listing.end(),
              [&](std::size_t a, std::size_t b) { return teams[a].team < teams[b].team; });

    std::vector<TeamStanding> out;
    out.reserve(teams.size());
    for (const RankedRow& row : rank_records(records, std::move(listing), options.tie_breaks)) {
        out.push_back(std::move(teams[row.index]));
        out.back().position = row.position;
        out.back().separation = row.separation;
    }
    return out;
}

}  // namespace

std::string_view tie_break_name(TieBreak step) {
    switch (step) {
        case TieBreak::count_back: return "count_back";
        case TieBreak::latest_best_result: return "latest_best_result";
    }
    // Reached only for a value that none of the enum's named cases match.
    return "?";
}

std::string_view separation_name(Separation separation) {
    switch (separation) {
        case Separation::first: return "first";
        case Separation::points: return "points";
        case Separation::count_back: return "count_back";
        case Separation::latest_best_result: return "latest_best_result";
        case Separation::shared: return "shared";
    }
    return "?";
}

// Steps are kept in the order given. An empty list gives an empty step list, so every tie is
// shared. An unknown or repeated name gives no steps and an error that names it.
TieBreakReading parse_tie_breaks(std::span<const std::string_view> names) {
    constexpr std::array steps = {TieBreak::count_back, TieBreak::latest_best_result};
    std::vector<TieBreak> out;
    for (std::string_view name : names) {
        auto known = std::find_if(steps.begin(), steps.end(), [&](TieBreak s) { return tie_break_name(s) == name; });
        if (known == steps.end())
            return {std::nullopt, "unknown tie-break " + quoted(name) + ": give count_back or latest_best_result"};
        if (std::find(out.begin(), out.end(), *known) != out.end())
            return {std::nullopt, "the tie-break " + quoted(name) + " is given twice"};
        out.push_back(*known);
    }
    return {std::move(out), {}};
}

// Returns the first problem found in the options, or empty text when they can be used.
std::string check_standings_options(const StandingsOptions& options) {
    if (options.best_of < 0) return "best_of cannot be negative";
    if (options.drop_worst < 0) return "drop_worst cannot be negative";
    if (options.best_of > 0 && options.drop_worst > 0)
        return "best_of and drop_worst exclude each other: give one of them";
    if (options.min_starts < 0) return "min_starts cannot be negative";
    if (options.team_best_drivers < 0) return "the number of a team's drivers counted cannot be negative";
    if (options.points.kind == PointsSystem::Kind::table && options.points.table.empty())
        return "the points system has no points";
    if (options.points.kind == PointsSystem::Kind::spread && options.points.last > options.points.first)
        return "the points system's spread runs up: its last value is above its first";
    // Compares every pair of steps, so each step may appear at most once in any order.
    for (std::size_t i = 0; i < options.tie_breaks.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (options.tie_breaks[i] == options.tie_breaks[j])
                return "the tie-break " + quoted(tie_break_name(options.tie_breaks[i])) + " is given twice";
    return {};
}

SeasonStandings season_standings(std::span<const EventResults> events, const StandingsOptions& options,
                                 std::span<const PointsDeduction> deductions) {
    SeasonStandings standings;
    // The checks run in a fixed order: options, then each event in season order, then deductions.
    // Each failure returns at once with both lists empty.
    standings.error = check_standings_options(options);
    if (!standings.error.empty()) return standings;
    for (std::size_t e = 0; e < events.size(); ++e) {
        standings.error = check_event(e, events[e]);
        if (!standings.error.empty()) return standings;
    }
    for (const PointsDeduction& deduction : deductions)
        if (deduction.points.hundredths < 0) {
            standings.error = "a deduction of points cannot be negative";
            return standings;
        }
    standings.drivers = driver_standings(events, options, deductions);
    // Deductions are not passed on, so team totals keep every point their drivers scored.
    standings.teams = team_standings(events, options);
    return standings;
}

}  // namespace quelbix
