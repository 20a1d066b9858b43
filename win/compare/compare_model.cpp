/*
 * Turns documents' lap logs into the Compare view's data and keeps the comparison's state.
 * compare_source wraps a file, building a one-lap log when the file has none. compared_cars splits
 * a log into per-car lap lists. CompareModel stores the sources, their cars under keys unique
 * across files, and the chosen cars, each with a lap and a colour. The reference, the lap rows
 * with split gaps and the lap chart are worked out afresh on each call from that state, so they
 * follow every choose, setLap or removeSource.
 */
#include "compare/compare_model.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <map>

#include "document/report_document.h"
#include "laps/laps_model.h"
#include "state/time_text.h"

namespace quelbixw {
namespace {

using quelbix::LogEntry;
using quelbix::LogEntryKind;

// Car ids take six bits: a file's cars are keyed in a block of 64.
constexpr int cars_per_source = 64;

// A time counts only when present, accepted by quelbix::is_time and nonzero; a zero is dropped, so
// that lap gets no time.
std::optional<uint32_t> time_of(const std::optional<uint32_t>& ms) {
    if (!ms || !quelbix::is_time(*ms) || *ms == 0) return std::nullopt;
    return ms;
}

// Difference of two times counted from the lap's start. It is absent when either is missing or the
// later is smaller, so the unsigned subtraction never wraps. For example, split2 52000 and split1
// 25000 give 27000.
std::optional<uint32_t> between(const std::optional<uint32_t>& later, const std::optional<uint32_t>& earlier) {
    if (!later || !earlier || *later < *earlier) return std::nullopt;
    return *later - *earlier;
}

// The one lap a file without a log is known by, as a log of one record.
quelbix::LapLog single_lap_log(const FileFacts& facts) {
    // A report without a lap time gives an empty log, so such a file adds no car.
    quelbix::LapLog log;
    if (!facts.lap_time) return log;
    LogEntry e;
    e.kind = LogEntryKind::lap;
    e.car_byte = 0x81;  // the player's car
    e.car_number = facts.car_number;
    e.driver = facts.driver;
    // Numbered lap 1, so ComparedCar::lap(1) and the chart find it.
    e.lap = e.lap_number = 1;
    e.split1 = facts.split1;
    e.split2 = facts.split2;
    e.lap_time = facts.lap_time;
    log.entries.push_back(std::move(e));
    return log;
}

}  // namespace

// has_log is true only for a present log with entries; a present but empty log falls back to the
// report's single lap, as a file without a log does.
CompareSource compare_source(const QString& path, const FileFacts& facts, const quelbix::LapLog& log) {
    CompareSource source;
    source.path = path;
    source.file = QFileInfo(path).fileName();
    source.track = facts.track;
    source.session = facts.session;
    source.has_log = log.present && !log.entries.empty();
    source.log = source.has_log ? log : single_lap_log(facts);
    return source;
}

CompareSource compare_source(const ReportDocument& document) {
    return compare_source(document.pathName(), document.facts(), document.lapLog());
}

// Sector 1 is split1 itself, since times run from the lap's start. For example, split1 25000,
// split2 52000 and time 80000 give 25000, 27000 and 28000.
std::array<std::optional<uint32_t>, 3> ComparedLap::sectors() const {
    return {split1, between(split2, split1), between(time, split2)};
}

// Returns the first lap with that number; after the stable sort in compared_cars, that is the
// earliest such record in the log.
const ComparedLap* ComparedCar::lap(int number) const {
    for (const ComparedLap& l : laps)
        if (l.lap == number) return &l;
    return nullptr;
}

const ComparedLap* ComparedCar::best() const {
    const ComparedLap* best = nullptr;
    for (const ComparedLap& l : laps)
        if (l.time && !l.pit_in && (!best || *l.time < *best->time)) best = &l;
    return best;
}

// Only lap and pit-in records become laps. The std::map keyed by car id orders the returned list
// by car id, not by first appearance.
QList<ComparedCar> compared_cars(const quelbix::LapLog& log) {
    const std::set<std::pair<int, int>> slowed = slowed_laps(log);
    std::map<int, ComparedCar> cars;
    for (const LogEntry& e : log.entries) {
        if (e.kind != LogEntryKind::lap && e.kind != LogEntryKind::pit_in) continue;
        // A car's first record fills its label and marked flag. The key equals the car id here;
        // addSource rewrites it to a model-wide key.
        auto [it, added] = cars.try_emplace(e.car_id());
        ComparedCar& car = it->second;
        if (added) {
            car.key = car.car_id = e.car_id();
            car.label = car_label(e);
            car.marked = e.marked();
        }
        ComparedLap lap;
        lap.lap = e.lap_number;
        lap.split1 = time_of(e.split1);
        lap.split2 = time_of(e.split2);
        lap.time = time_of(e.lap_time);
        lap.pit_in = e.kind == LogEntryKind::pit_in;
        // A lap without a valid time is never racing, so every racing lap has a time that
        // car_statistics can dereference.
        lap.racing = lap.time && is_racing_lap(log, e, slowed);
        car.laps << lap;
    }
    QList<ComparedCar> list;
    for (auto& [id, car] : cars) {
        // stable_sort keeps log order for records that share a lap number.
        std::stable_sort(car.laps.begin(), car.laps.end(),
                         [](const ComparedLap& a, const ComparedLap& b) { return a.lap < b.lap; });
        list << std::move(car);
    }
    return list;
}

// One pass over the laps in number order builds the overall figures and the stints together.
CarStatistics car_statistics(const ComparedCar& car) {
    CarStatistics stats;
    stats.best = car.best();
    QList<double> racing;
    Stint stint;
    QList<double> in_stint;
    // Stores the stint ending at last_lap with the mean of its racing laps, then resets for the
    // next stint; a stint with no racing lap keeps average_ms absent.
    const auto close_stint = [&](int last_lap) {
        stint.last_lap = last_lap;
        stint.racing_laps = static_cast<int>(in_stint.size());
        if (!in_stint.isEmpty()) {
            double sum = 0;
            for (double t : in_stint) sum += t;
            stint.average_ms = sum / static_cast<double>(in_stint.size());
        }
        stats.stints << stint;
        stint = Stint{};
        in_stint.clear();
    };
    // Laps 1 to 5 with a stop on lap 3 give the stints 1–3 and 4–5; the last lap always closes the
    // final stint.
    for (qsizetype i = 0; i < car.laps.size(); ++i) {
        const ComparedLap& lap = car.laps[i];
        // first_lap 0 marks a fresh stint, so the lap after a stop opens the next one.
        if (stint.first_lap == 0) stint.first_lap = lap.lap;
        if (lap.time) ++stats.timed_laps;
        if (lap.racing) {
            racing << double(*lap.time);
            in_stint << double(*lap.time);
        }
        // Best sectors may come from different laps, and pit-in laps count here, unlike in best().
        const std::array<std::optional<uint32_t>, 3> sectors = lap.sectors();
        for (int k = 0; k < 3; ++k)
            if (sectors[k] && (!stats.best_sectors[k] || *sectors[k] < *stats.best_sectors[k]))
                stats.best_sectors[k] = sectors[k];
        // A stop ends the stint; the laps after it begin the next one.
        if (lap.pit_in || i + 1 == car.laps.size()) close_stint(lap.lap);
    }
    stats.racing_laps = static_cast<int>(racing.size());
    if (!racing.isEmpty()) {
        double sum = 0;
        for (double t : racing) sum += t;
        const double mean = sum / static_cast<double>(racing.size());
        stats.average_ms = mean;
        // Sample standard deviation, divided by n−1, so a single racing lap leaves the spread
        // absent. For example, 80000 and 82000 give a mean of 81000 and a spread of about 1414.
        if (racing.size() >= 2) {
            double squares = 0;
            for (double t : racing) squares += (t - mean) * (t - mean);
            stats.spread_ms = std::sqrt(squares / static_cast<double>(racing.size() - 1));
        }
    }
    // Set only when all three bests exist; for example, 25000 + 27000 + 28000 = 80000.
    if (stats.best_sectors[0] && stats.best_sectors[1] && stats.best_sectors[2])
        stats.theoretical_best = *stats.best_sectors[0] + *stats.best_sectors[1] + *stats.best_sectors[2];
    return stats;
}

// Gaps are taken at the times from the lap's start and widened to int64, so a faster lap gives a
// negative gap. For example, split1 25200 against 25000 gives +200.
std::array<std::optional<int64_t>, 3> split_gaps(const ComparedLap& lap, const ComparedLap& reference) {
    std::array<std::optional<int64_t>, 3> gaps;
    const auto mine = lap.at_splits(), theirs = reference.at_splits();
    for (int k = 0; k < 3; ++k)
        if (mine[k] && theirs[k]) gaps[k] = int64_t(*mine[k]) - int64_t(*theirs[k]);
    return gaps;
}

// Car ids fit in six bits, so source 2, car 5 is key 133, and keys of different files never
// collide.
int CompareModel::key_of(int source_id, int car_id) { return source_id * cars_per_source + car_id; }

int CompareModel::addSource(CompareSource source) {
    // A duplicate is found by an exact match of the path text.
    for (const CompareSource& s : m_sources)
        if (s.path == source.path) return s.id;
    // Ids come from a counter that only rises, so the keys of a removed file are not given to a
    // later one.
    source.id = m_nextId++;
    for (ComparedCar car : compared_cars(source.log)) {
        car.source = source.id;
        car.key = key_of(source.id, car.car_id);
        m_cars << std::move(car);
    }
    m_sources << std::move(source);
    return m_sources.back().id;
}

void CompareModel::removeSource(int id) {
    m_sources.removeIf([id](const CompareSource& s) { return s.id == id; });
    // Unchoosing each of the file's cars also clears the reference when it pointed at one of them.
    for (const ComparedCar& car : m_cars)
        if (car.source == id) choose(car.key, false);
    m_cars.removeIf([id](const ComparedCar& c) { return c.source == id; });
}

const CompareSource* CompareModel::source(int id) const {
    for (const CompareSource& s : m_sources)
        if (s.id == id) return &s;
    return nullptr;
}

const ComparedCar* CompareModel::car(int key) const {
    for (const ComparedCar& c : m_cars)
        if (c.key == key) return &c;
    return nullptr;
}

QString CompareModel::label(int key) const {
    const ComparedCar* c = car(key);
    if (!c) return {};
    // With one file the file name is left off; once a second file is added the label reads like
    // "#7 Driver (race.gp4)".
    if (m_sources.size() < 2) return c->label;
    const CompareSource* s = source(c->source);
    return QStringLiteral("%1 (%2)").arg(c->label, s ? s->file : QString());
}

void CompareModel::choose(int key, bool chosen) {
    // Choosing a chosen car, or unchoosing one not chosen, does nothing, so a key appears at most
    // once in m_choices.
    if (chosen == isChosen(key)) return;
    if (!chosen) {
        m_choices.removeIf([key](const Choice& c) { return c.key == key; });
        if (m_reference == key) m_reference = -1;
        return;
    }
    const ComparedCar* c = car(key);
    if (!c) return;
    // The first colour no chosen car has.
    int colour = 0;
    // Takes the lowest palette index not in use: with colours 0 and 2 taken, a new car gets 1, so
    // freed colours are reused.
    while (std::any_of(m_choices.begin(), m_choices.end(), [colour](const Choice& ch) { return ch.colour == colour; }))
        ++colour;
    const ComparedLap* best = c->best();
    // A new choice starts on the best lap, else on the car's first lap.
    m_choices << Choice{key, best ? best->lap : (c->laps.isEmpty() ? 0 : c->laps.front().lap), colour};
}

bool CompareModel::isChosen(int key) const { return choice(key) != nullptr; }

const CompareModel::Choice* CompareModel::choice(int key) const {
    for (const Choice& c : m_choices)
        if (c.key == key) return &c;
    return nullptr;
}

void CompareModel::chooseDefault(int source_id) {
    const CompareSource* s = source(source_id);
    if (!s) return;
    bool any = false;
    for (const ComparedCar& c : m_cars)
        if (c.source == source_id && c.marked) {
            choose(c.key, true);
            any = true;
        }
    if (any) return;
    // With no marked car, the car listed first in the log's summary is chosen. With an empty
    // summary, first is −1 and the file's first car by car id is taken instead.
    const int first = !s->log.summary.empty() ? s->log.summary.front().car_id() : -1;
    for (const ComparedCar& c : m_cars)
        if (c.source == source_id && (first < 0 || c.car_id == first)) {
            choose(c.key, true);
            return;
        }
}

void CompareModel::setLap(int key, int lap) {
    for (Choice& c : m_choices)
        if (c.key == key && car(key) && car(key)->lap(lap)) c.lap = lap;
}

// A key that is not chosen resets the reference to automatic (−1).
void CompareModel::setReference(int key) { m_reference = isChosen(key) ? key : -1; }

int CompareModel::reference() const {
    // A picked reference that is no longer chosen falls through to the automatic choice.
    if (m_reference >= 0 && isChosen(m_reference)) return m_reference;
    // The fastest chosen lap.
    int fastest = -1;
    std::optional<uint32_t> best;
    for (const Choice& c : m_choices) {
        const ComparedLap* lap = car(c.key) ? car(c.key)->lap(c.lap) : nullptr;
        if (lap && lap->time && (!best || *lap->time < *best)) {
            best = lap->time;
            fastest = c.key;
        }
    }
    // With no timed chosen lap, the first choice is the reference; with no choices at all, −1.
    return fastest >= 0 || m_choices.isEmpty() ? fastest : m_choices.front().key;
}

QList<CompareModel::LapRow> CompareModel::lapRows() const {
    const int ref = reference();
    const Choice* ref_choice = choice(ref);
    // Without a reference lap, every row's gaps stay absent.
    const ComparedLap* ref_lap = ref_choice && car(ref) ? car(ref)->lap(ref_choice->lap) : nullptr;
    QList<LapRow> rows;
    for (const Choice& c : m_choices) {
        const ComparedLap* lap = car(c.key) ? car(c.key)->lap(c.lap) : nullptr;
        if (!lap) continue;
        // The reference's own row is flagged, and its gaps are zero wherever it has times.
        LapRow row{c.key, *lap, {}, c.key == ref};
        if (ref_lap) row.gaps = split_gaps(*lap, *ref_lap);
        rows << row;
    }
    return rows;
}

LapChartData CompareModel::lapChart() const {
    // Starts from the chart of an empty log, so the result has the chart's base data with no cars
    // in it.
    LapChartData chart = lap_chart_data({}, ChartQuantity::lap_time);
    for (const Choice& c : m_choices) {
        const ComparedCar* compared = car(c.key);
        const CompareSource* s = compared ? source(compared->source) : nullptr;
        if (!s) continue;
        // Each choice recomputes its file's whole chart and keeps only its car's line and marks,
        // rekeyed to the model key so that cars sharing a car id in two files stay apart.
        const LapChartData data = lap_chart_data(s->log, ChartQuantity::lap_time);
        for (CarLine line : data.cars)
            if (line.key == compared->car_id) {
                line.key = c.key;
                line.colour = c.colour;
                line.label = label(c.key);
                chart.cars << std::move(line);
            }
        for (ChartMark mark : data.marks)
            if (mark.key == compared->car_id) {
                mark.key = c.key;
                mark.label = label(c.key);
                chart.marks << std::move(mark);
            }
    }
    return chart;
}

}  // namespace quelbixw
