// The extended lap log as typed records: every record of the stream and
// every car's summary, with the values the lap table shows at its highest
// verbosity (in the table's units), for the JSON form, the rules check and
// the windowed program's laps view.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "container/game_file.h"
#include "values/value.h"

namespace quelbix {

// The log's and the add-on's versions from the header record.
struct LogVersions {
    uint8_t log_major = 0, log_minor = 0;
    uint8_t addon_major = 0, addon_minor = 0;

    bool log_at_least(int major, int minor) const {
        return log_major > major || (log_major == major && log_minor >= minor);
    }
    bool log_is(int major, int minor) const { return log_major == major && log_minor == minor; }
    bool addon_at_least(int major, int minor) const {
        return addon_major > major || (addon_major == major && addon_minor >= minor);
    }
    bool addon_is(int major, int minor) const { return addon_major == major && addon_minor == minor; }

    // Columns that only later versions record.
    bool has_tyre_wear() const { return addon_at_least(3, 31); }
    bool has_speeds() const { return log_at_least(1, 15); }
    bool has_no_kerbs() const { return addon_at_least(4, 30); }
};

// How a walk over the record stream ended; anything but `complete` is
// damage the report names.
struct StreamEnd {
    enum Kind : uint8_t { complete, invalid_type, unknown_type, incorrect_size };
    Kind kind = complete;
    int type = 0;           // the unknown type
    int32_t processed = 0;  // bytes walked
    int32_t length = 0;     // bytes in the stream
};

enum class LogEntryKind : uint8_t { lap, pit_in, pit_out, crash };
// "lap", "pit_in", "pit_out", "crash".
const char* log_entry_kind_name(LogEntryKind kind);

// The columns AvPO to OT, shown for marked cars only.
struct MarkedCarColumns {
    int avg_percent = 0;                    // AvPO
    int max_percent = 0;                    // MxPO (the summary's column)
    std::optional<double> slowmo_duration;  // SDur in seconds; none where add-on 3.00 recorded it wrongly
    int f1 = 0, f4 = 0, f7 = 0;             // aid counters
    int off_track_wheels = 0;               // OT
};

// Columns only later versions of the log and the add-on record.
struct LaterColumns {
    std::optional<bool> off_track_no_kerbs;          // OTNK, add-on 4.30 on
    std::optional<double> min_speed, max_speed;      // km/h, log 1.15 on
    std::optional<std::array<double, 4>> tyre_wear;  // lr, rr, lf, rf; add-on 3.31 on
};

// What a row names of its car.
struct LogCar {
    uint8_t car_byte = 0;  // bits 0-5 car id, bits 6 and 7 player flags
    int car_number = 0;
    std::string driver;  // Windows-1252; empty when the game names none

    int car_id() const { return car_byte & 0x3F; }
    bool marked() const { return (car_byte & 0xC0) != 0; }
};

// One record of the stream.
struct LogEntry : LogCar {
    LogEntryKind kind = LogEntryKind::lap;
    int lap = 0;                   // the table's LN column
    int lap_number = 0;            // the record's own lap number: the lap completed (lap, pit-in), the lap
                                   // being started (pit-out), the lap of the crash
    int rp = 0, fp = 0;            // bytes 3 and 4 (RP, FP)
    uint32_t session_time = 0;     // ms
    std::optional<double> fuel;    // laps; not in crash records
    std::optional<double> weight;  // kg; not in crash records
    // Lap and pit-in records; a value above 0x0FFFFFFF is an absent time.
    std::optional<uint32_t> split1, split2, lap_time;
    std::optional<MarkedCarColumns> marked_columns;  // marked cars' lap and pit-in records
    LaterColumns later;                              // lap and pit-in records
    std::optional<int> tyre_set;                     // pit-out: the set fitted, 1-based
    std::optional<int> segment;                      // crash: track segment
    // The record before this one in the stream was neither a lap nor a
    // pit-out record (or there was none): a lap row here opens the table
    // afresh, under its column header line.
    bool opens_table = false;
};

// One car's summary row.
struct SummaryEntry : LogCar {
    int lap = 0;  // LN of the car's latest lap
    int rp = 0, fp = 0;
    uint32_t session_time = 0;                                     // at the end of the latest lap
    double fuel = 0, weight = 0;                                   // after the latest lap
    uint32_t fast_split1 = 0, fast_split2 = 0, fast_lap_time = 0;  // of the fastest lap
    std::optional<MarkedCarColumns> marked_columns;                // averages and maxima over counted laps
    LaterColumns later;
    int pit_stops = 0;
    // A marked car's keyed statistics (vornak_stat_*), in the keyed form's order.
    struct Statistic {
        std::string_view key;
        OwnedValue value;
    };
    std::vector<Statistic> statistics;
};

struct LapLog {
    bool present = false;               // the file carries an accepted log
    LogVersions versions;               // from the header record; all 0 without one
    bool is_race = false;               // the session is a race: its opening lap is not counted
    std::vector<LogEntry> entries;      // stream order
    std::vector<SummaryEntry> summary;  // classification order
    StreamEnd end;                      // how the stream ended: damage unless complete
};

// The typed records of the file's extended lap log, read once for every
// form of the report; not `present` for a file without an accepted log.
// Reads the game state for names and numbers and the session.
LapLog read_lap_log(const GameFile& file);

// The report's line for a damaged stream ("*** ...\n"); empty when complete.
struct StreamEndText {
    char text[96] = {};
};
StreamEndText stream_end_text(const StreamEnd& end);

}  // namespace quelbix
