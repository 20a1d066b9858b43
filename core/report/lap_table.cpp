// The lap-by-lap table of the log's stream: one row per lap, pit-out and
// crash record, under column header lines, and the same lap row for each
// car's summary. Which columns appear depends on the verbosity and on the
// versions of the log and of the add-on that wrote it. Written from the
// typed lap log, so the table, the keyed statistics and the JSON form show
// one reading of the stream.
#include <cstring>

#include "container/byte_view.h"
#include "report/log_report.h"
#include "report/report_sections.h"
#include "state/time_text.h"

namespace quelbix {
namespace {

// The widest driver column; driver_column cuts names down to it.
constexpr int driver_width = 18;

// Where a row stands: in the stream's table or in the summary.
enum class Table { stream, summary };

// 0x40 is tested first, so a byte with both player bits set shows '%'.
char car_mark(uint8_t car_byte) {
    if (car_byte & 0x40) return '%';
    if (car_byte & 0x80) return '#';
    return ' ';
}

// Writes the header line matching write_lap_row. Verbosity 2 or less shows the driver, splits and
// times. Verbosity 3 drops the driver column and the splits, and adds weight and the marked-car
// statistics. Verbosity 4 and up shows both, plus whichever later columns the log's versions have.
// Summary tables show Fast_Lap instead of Lap_Time and MxPO instead of SDur, and add PS.
void write_column_header(const LapLog& log, Table table, Report& r) {
    const int v = log_verbosity(r);
    const bool summary = table == Table::summary;
    // At verbosity 3 the driver's name stands on a line of its own instead.
    if (v != 3) r.text("%-*s ", driver_width, "Driver");
    r.text("Car");
    r.text(" LN RP FP Fuel");
    if (v < 3) {
        r.text("   Split1   Split2");
    } else if (v == 3) {
        r.text(" Wght");
    } else {
        r.text(" Wght");
        r.text("   Split1   Split2");
    }
    r.text(summary ? " Fast_Lap" : " Lap_Time");
    r.text(" Session_Time");
    if (v >= 3) {
        r.text(" AvPO");
        r.text(summary ? " MxPO" : " SDur");
        r.text(" F1 F4 F7 OT");
        if (v >= 4) {
            if (log.versions.has_no_kerbs()) r.text(" OTNK");
            if (log.versions.has_speeds()) r.text(" MinSpd MaxSpd");
            if (log.versions.has_tyre_wear()) r.text(" TWLR TWRR TWLF TWRF");
        }
    }
    if (summary) r.text(" PS");
    r.text("\n");
}

// The driver's name ahead of a row: at verbosity 3 on a line of its own (a
// car's stream rows are named once, on its first full lap), else as the
// first column.
void write_driver(const LapLog& log, const LogCar& car, int lap_number, bool lap_row, Table table, Report& r) {
    if (car.driver.empty()) return;
    if (log_verbosity(r) == 3) {
        // At verbosity 3, a stream lap row names its car only on lap 1 of a race, or lap 2
        // otherwise; pit-out, crash and summary rows always name it.
        if (lap_row && table == Table::stream && lap_number != (log.is_race ? 1 : 2)) return;
        r.text("%s:\n", without_controls(field_text(car.driver.c_str())).c_str());
        return;
    }
    r.text("%-*s ", driver_width, driver_column(car.driver).c_str());
}

// A lap row: the stream's lap and pit-in records, and each car's summary.
struct LapRow {
    // These are references into the entry the row is built from; each LapRow lives only for one
    // write_lap_row call.
    const LogCar& car;
    int lap, lap_number, rp, fp;
    double fuel, weight;
    bool pit_in;
    uint32_t split1, split2, lap_time, session_time;
    const std::optional<MarkedCarColumns>& marked;
    const LaterColumns& later;
    int pit_stops;
};

void write_lap_row(const LapLog& log, const LapRow& row, Table table, Report& r) {
    const int v = log_verbosity(r);
    const bool summary = table == Table::summary;
    write_driver(log, row.car, row.lap_number, true, table, r);
    r.text("%c%2d %2d %2d %2d %4.1f", car_mark(row.car.car_byte), row.car.car_number, row.lap, row.rp, row.fp,
           row.fuel);
    if (v >= 3) r.text(" %4.0f", row.weight);
    if (row.pit_in) {
        // Pit In takes the place of the splits and lap time; the 18 blanks fill the width of the
        // two split columns, which appear at every verbosity but 3.
        r.text(" Pit In  %*s", v == 3 ? 0 : 18, "");
    } else {
        if (v != 3) {
            r.text(" %s", lap_time_text(row.split1).c_str());
            r.text(" %s", lap_time_text(row.split2).c_str());
        }
        r.text(" %s", lap_time_text(row.lap_time).c_str());
    }
    r.text(" %s", race_time_text(row.session_time).c_str());
    if (v >= 3) {
        if (row.marked) {
            const MarkedCarColumns& m = *row.marked;
            r.text(" %3d%%", m.avg_percent);
            if (summary)
                r.text("%4d%%", m.max_percent);
            else if (!m.slowmo_duration)  // add-on 3.00 recorded none
                r.text("%5s", "???");
            else
                r.text("%5.1f", *m.slowmo_duration);
            for (const int count : {m.f1, m.f4, m.f7}) r.text(" %2ld", static_cast<long>(count));
            r.text(" %dw", m.off_track_wheels);
        } else {
            // Unmarked cars get blank padding where the marked-car columns would stand.
            r.text("%25s", "");
        }
        if (v >= 4) {
            if (row.later.off_track_no_kerbs) r.text(" %-4s", *row.later.off_track_no_kerbs ? "yes" : "no");
            // Minimum and maximum speed are written as a pair.
            if (row.later.min_speed) r.text(" %6.2f %6.2f", *row.later.min_speed, *row.later.max_speed);
            if (row.later.tyre_wear)
                for (const double wear : *row.later.tyre_wear) r.text(" %4.2f", wear);
        }
    }
    if (summary) r.text(" %2d", row.pit_stops);
    r.text("\n");
}

void write_lap_entry(const LapLog& log, const LogEntry& e, Report& r) {
    // Stream rows appear only in the text form from verbosity 2 up, with a header line before each
    // entry that opens a table.
    if (r.is_text() && log_verbosity(r) >= 2) {
        if (e.opens_table) write_column_header(log, Table::stream, r);
        const LapRow row{e,
                         e.lap,
                         e.lap_number,
                         e.rp,
                         e.fp,
                         *e.fuel,
                         *e.weight,
                         e.kind == LogEntryKind::pit_in,
                         *e.split1,
                         *e.split2,
                         *e.lap_time,
                         e.session_time,
                         e.marked_columns,
                         e.later,
                         0};
        write_lap_row(log, row, Table::stream, r);
    }
    // The invalid-id line is written in the text form at every verbosity, even when the row itself
    // is not.
    if (e.car_id() == 0 && r.is_text()) r.text("*** invalid car id %d (%d)\n", 255, e.car_byte);
}

void write_pit_out(const LapLog& log, const LogEntry& e, Report& r) {
    const int v = log_verbosity(r);
    write_driver(log, e, e.lap, false, Table::stream, r);
    r.text("%c%2d %2d %2d %2d %4.1f", car_mark(e.car_byte), e.car_number, e.lap, e.rp, e.fp, *e.fuel);
    if (v >= 3) r.text(" %4.0f", *e.weight);
    // The session time is right-aligned in 30 characters, or in 12 at verbosity 3, where no split
    // columns stand.
    r.text(" Pit Out  %*s", v == 3 ? 12 : 30, race_time_text(e.session_time).c_str());
    // The stored 0-based set number is shown as it is.
    if (v >= 3) r.text(" tyre set %d", *e.tyre_set);
    r.text("\n");
}

void write_crash(const LapLog& log, const LogEntry& e, Report& r) {
    const int v = log_verbosity(r);
    write_driver(log, e, e.lap, false, Table::stream, r);
    r.text("%c%2d %2d %2d %2d", car_mark(e.car_byte), e.car_number, e.lap, e.rp, e.fp);
    r.text(" Crash ");
    // The segment appears from verbosity 3 up; below that, blanks take its place.
    if (v >= 3)
        r.text("at seg %4d ", *e.segment);
    else
        r.text("       ");
    r.text(" %*s", v == 3 ? 12 : 30, race_time_text(e.session_time).c_str());
    r.text("\n");
}

}  // namespace

// Caps a name at 23 bytes. When 18 or more bytes remain, it drops everything through the first
// blank, then keeps at most 18. A 25-character name with a blank at index 5 becomes the 17
// characters after that blank; a 12-character name stays whole.
FieldText driver_column(std::string_view driver) {
    constexpr std::size_t name_limit = 23;
    const int length = static_cast<int>(driver.size() < name_limit ? driver.size() : name_limit);
    int start = 0;
    // A name with no blank in its first 23 bytes keeps start 0 and is cut to its first 18 bytes.
    if (length >= driver_width) {
        if (const char* blank = static_cast<const char*>(std::memchr(driver.data(), ' ', length)))
            start = static_cast<int>(blank - driver.data()) + 1;
    }
    FieldText kept;
    kept.length = length - start < driver_width ? length - start : driver_width;
    std::memcpy(kept.text, driver.data() + start, kept.length);
    kept.text[kept.length] = '\0';
    // Control bytes are replaced after the cut.
    return without_controls(kept);
}

void report_lap_table(const LapLog& log, Report& r) {
    for (const LogEntry& e : log.entries) {
        switch (e.kind) {
            case LogEntryKind::lap:
            // Lap and pit-in entries go to write_lap_entry, which checks the form and verbosity
            // itself so it can still warn about a car id of 0.
            case LogEntryKind::pit_in: write_lap_entry(log, e, r); break;
            case LogEntryKind::pit_out:
                if (r.is_text() && log_verbosity(r) >= 2) write_pit_out(log, e, r);
                break;
            case LogEntryKind::crash:
                if (r.is_text() && log_verbosity(r) >= 2) write_crash(log, e, r);
                break;
        }
    }
}

void report_summary(const LapLog& log, Report& r) {
    // Verbosity 0 leaves the summary out of every form.
    if (log_verbosity(r) == 0) return;
    bool first = true;
    for (const SummaryEntry& e : log.summary) {
        if (r.is_text()) {
            // The first row opens the summary under its own column header line.
            if (first) write_column_header(log, Table::summary, r);
            const LapRow row{e,
                             e.lap,
                             e.lap + 1,
                             e.rp,
                             e.fp,
                             e.fuel,
                             e.weight,
                             false,
                             e.fast_split1,
                             e.fast_split2,
                             e.fast_lap_time,
                             e.session_time,
                             e.marked_columns,
                             e.later,
                             e.pit_stops};
            write_lap_row(log, row, Table::summary, r);
        } else if (r.is_keyed()) {
            // The keyed form writes each car's statistics as plain values instead of as a row.
            for (const SummaryEntry::Statistic& s : e.statistics) r.value(s.key, s.value.view());
        }
        // Cleared after every entry, text or keyed, so only the first text row writes the header.
        first = false;
    }
}

}  // namespace quelbix
