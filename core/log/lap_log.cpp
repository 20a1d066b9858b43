// The log's stream and summary as typed records: the one reading of the log
// that the text table, the keyed values, the JSON form, the rules check and
// the windowed program's laps view all write from.
#include "log/lap_log.h"

#include <cstdio>

#include "log/car_summaries.h"
#include "log/log_records.h"
#include "state/game_state.h"

namespace quelbix {
namespace {

namespace L = log_layout;

struct LogContext {
    const GameFile& file;
    ByteView block;
    LogVersions versions;
    bool is_race = false;
};

// Fills the LogCar base of every row from the car byte alone. The driver is copied with its
// explicit length, so a car the game leaves unnamed gets an empty string.
LogCar log_car(const GameFile& file, uint8_t car_byte) {
    LogCar car;
    car.car_byte = car_byte;
    car.car_number = car_number(file, car_byte);
    const FieldText name = driver_name(file, car_byte);
    car.driver.assign(name.text, name.length);
    return car;
}

// Each optional is set only when the header's versions say that column is recorded. Older logs
// therefore leave them empty rather than zero. Tyre wear is converted from the raw count of each
// wheel, in the record's order.
LaterColumns later_columns(const LapRecord& lap, const RowValues& r, const LogVersions& v) {
    LaterColumns later;
    if (v.has_no_kerbs()) later.off_track_no_kerbs = (lap.flags & L::lap_flag_no_kerbs) != 0;
    if (v.has_speeds()) {
        later.min_speed = r.min_speed;
        later.max_speed = r.max_speed;
    }
    if (v.has_tyre_wear()) {
        std::array<double, 4> wear{};
        for (int i = 0; i < 4; ++i) wear[i] = tyre_wear(lap.tyre_wear[i]);
        later.tyre_wear = wear;
    }
    return later;
}

// The slow-motion duration is stored in hundredths, so a raw 250 becomes 2.5 s. Counters 0, 3 and
// 4 become F1, F4 and F7, the same picks the text table prints.
MarkedCarColumns marked_columns(const LapRecord& lap, const RowValues& r) {
    MarkedCarColumns m;
    m.avg_percent = r.avg_percent;
    m.max_percent = r.max_percent;
    m.slowmo_duration = r.slowmo_duration * 0.01;
    m.f1 = lap_counter(lap.counters, 0);
    m.f4 = lap_counter(lap.counters, 3);
    m.f7 = lap_counter(lap.counters, 4);
    m.off_track_wheels = r.wheels;
    return m;
}

// The car and the fields every record begins with; `lap` as the table's LN
// column shows it.
template <typename Row>
Row row_head(const LogContext& c, const RecordHead& head, int lap) {
    // Assigning through the LogCar slice overwrites only the car fields and leaves the row's other
    // members at their defaults. Callers pass lap_number - 1 for laps, pit-outs and summaries, but
    // the lap number unchanged for crashes, matching the LN column the text table prints.
    Row row;
    static_cast<LogCar&>(row) = log_car(c.file, head.car_byte);
    row.lap = lap;
    row.rp = head.byte3;
    row.fp = head.byte4;
    row.session_time = head.session_time;
    return row;
}

LogEntry lap_entry(const LogContext& c, const LapRecord& lap) {
    // A set pit-in flag turns the lap record into a pit_in entry with the same fields. row_values
    // has already blanked the statistics for add-on 3.30 and for a race's opening lap.
    LogEntry e = row_head<LogEntry>(c, lap, lap.lap_number() - 1);
    e.kind = (lap.flags & L::lap_flag_pit_in) ? LogEntryKind::pit_in : LogEntryKind::lap;
    e.lap_number = lap.lap_number();
    e.fuel = lap.fuel * laps_per_raw_fuel;
    e.weight = lap.weight * kg_per_raw_weight;
    e.split1 = lap.split1;
    e.split2 = lap.split2;
    e.lap_time = lap.lap_time;
    const RowValues r = row_values(lap, c.versions, c.is_race);
    // Marked means bit 6 or 7 of the car byte is set. Unmarked cars keep marked_columns empty, not
    // zeroed.
    if (e.marked()) {
        e.marked_columns = marked_columns(lap, r);
        // Add-on 3.00 recorded no usable slow-motion duration.
        if (c.versions.addon_is(3, 0)) e.marked_columns->slowmo_duration.reset();
    }
    e.later = later_columns(lap, r, c.versions);
    return e;
}

// A pit-out row carries no times and no marked columns. The stored tyre set is 0-based, so a raw 0
// becomes set 1.
LogEntry pit_out_entry(const LogContext& c, const PitOutRecord& record) {
    LogEntry e = row_head<LogEntry>(c, record, record.lap_number() - 1);
    e.kind = LogEntryKind::pit_out;
    e.lap_number = record.lap_number();
    e.fuel = record.fuel * laps_per_raw_fuel;
    e.weight = record.weight * kg_per_raw_weight;
    e.tyre_set = record.tyre_set + 1;
    return e;
}

LogEntry crash_entry(const LogContext& c, const CrashRecord& record) {
    // A crash keeps its own lap number as LN, without the minus one that lap rows use.
    LogEntry e = row_head<LogEntry>(c, record, record.lap_number());
    e.kind = LogEntryKind::crash;
    e.lap_number = record.lap_number();
    e.segment = record.segment;
    return e;
}

// Every column, the fast times included, is taken from the single lap held in the summary. The
// statistics arrive through the callback in the order car_statistics emits them, and only for
// marked cars.
SummaryEntry summary_entry(const LogContext& c, const CarSummary& summary) {
    const LapRecord& lap = summary.lap;
    SummaryEntry e = row_head<SummaryEntry>(c, lap, lap.lap_number() - 1);
    e.fuel = lap.fuel * laps_per_raw_fuel;
    e.weight = lap.weight * kg_per_raw_weight;
    e.fast_split1 = lap.split1;
    e.fast_split2 = lap.split2;
    e.fast_lap_time = lap.lap_time;
    const RowValues r = row_values(lap, c.versions, c.is_race);
    if (e.marked()) {
        e.marked_columns = marked_columns(lap, r);
        car_statistics(summary, c.versions, c.is_race, [&e](const char* key, const Value& value) {
            e.statistics.push_back({key, value});
        });
    }
    e.later = later_columns(lap, r, c.versions);
    e.pit_stops = summary.pit_stop_count;
    return e;
}

}  // namespace

// Any value outside the four enumerators also falls back to "lap".
const char* log_entry_kind_name(LogEntryKind kind) {
    switch (kind) {
        case LogEntryKind::lap: return "lap";
        case LogEntryKind::pit_in: return "pit_in";
        case LogEntryKind::pit_out: return "pit_out";
        case LogEntryKind::crash: return "crash";
    }
    return "lap";
}

LapLog read_lap_log(const GameFile& file) {
    LapLog log;
    // With no log records, the result stays not present, with empty lists and a complete end.
    if (!file.log_records) return log;
    log.present = true;

    const ByteView block = log_block(file);
    // Bit 0x80 of the session code marks a race, which decides whether the opening lap's
    // statistics are dropped.
    log.is_race = (session_code(file) & 0x80) != 0;
    // Without a header record the versions stay all zero, so every has_* test is false and no
    // later columns are filled.
    if (file.log_header) log.versions = read_log_versions(block, block_pos(file, file.log_header));
    // The context is built only after the versions are read, because every entry builder consults
    // them.
    const LogContext c{file, block, log.versions, log.is_race};

    CarSummaries summaries;
    reset_car_summaries(summaries);
    uint8_t previous = 0;  // the type of the record before, 0 at the start
    log.end = walk_log_stream(block, block_pos(file, file.log_records), file.log_records_length,
                              [&](uint8_t type, int64_t pos) {
                                  // opens_table is computed from the type seen before this record,
                                  // and only then is `previous` updated. For example, crash then
                                  // lap gives a lap that opens a table, while lap then pit-out
                                  // gives no new table.
                                  const bool opens_table = previous != L::type_lap && previous != L::type_pit_out;
                                  previous = type;
                                  switch (type) {
                                      case L::type_lap: {
                                          const LapRecord lap = read_lap_record(block, pos);
                                          log.entries.push_back(lap_entry(c, lap));
                                          // Only lap records feed the per-car summaries; pit-out
                                          // and crash records add rows but no totals.
                                          accumulate_lap(summaries, lap, c.is_race);
                                          break;
                                      }
                                      case L::type_pit_out:
                                          log.entries.push_back(pit_out_entry(c, read_pit_out_record(block, pos)));
                                          break;
                                      case L::type_crash:
                                          log.entries.push_back(crash_entry(c, read_crash_record(block, pos)));
                                          break;
                                      // Other types add no entry, and the early return keeps
                                      // back() from marking the previous entry. `previous` has
                                      // still been updated to this type.
                                      default: return;
                                  }
                                  log.entries.back().opens_table = opens_table;
                              });

    // next_summary_entry hands out summary indices in classification order and returns a negative
    // index once none remain. Each summary is finished before its row is built from it.
    for (int pass = 0; pass < summary_count; ++pass) {
        const int index = next_summary_entry(summaries);
        if (index < 0) break;
        finish_summary_entry(summaries[index]);
        log.summary.push_back(summary_entry(c, summaries[index]));
    }
    return log;
}

// A complete stream leaves the zero-filled buffer as an empty string. The counts are widened to
// long to match %ld, and snprintf cuts any message that exceeds the 96-byte buffer.
StreamEndText stream_end_text(const StreamEnd& end) {
    StreamEndText out;
    const long processed = end.processed, length = end.length;
    switch (end.kind) {
        case StreamEnd::complete: break;
        case StreamEnd::invalid_type: std::snprintf(out.text, sizeof out.text, "*** invalid record type\n"); break;
        case StreamEnd::unknown_type:
            std::snprintf(out.text, sizeof out.text, "*** unknown record type %d (%ld bytes of %ld processed)\n",
                          end.type, processed, length);
            break;
        case StreamEnd::incorrect_size:
            std::snprintf(out.text, sizeof out.text, "*** incorrect buffer size (%ld bytes of %ld processed)\n",
                          processed, length);
            break;
    }
    return out;
}

}  // namespace quelbix
