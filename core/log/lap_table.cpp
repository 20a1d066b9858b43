// The lap-by-lap table of the log's stream: one row per lap, pit-out and
// crash record, under column header lines, and the same lap row for each
// car's summary. Which columns appear depends on the verbosity and on the
// versions of the log and of the add-on that wrote it.
#include <cstdio>
#include <cstring>

#include "container/byte_view.h"
#include "log/extended_log_state.h"
#include "report/report.h"
#include "state/time_text.h"

namespace quelbix {
namespace {

namespace L = log_layout;

// The width of the driver column, also used as the length from which driver_column drops a name's
// first word.
constexpr int driver_width = 18;

// Bit 6 is tested first, so a car with both player bits set shows '%'.
char car_mark(uint8_t car_byte) {
    if (car_byte & 0x40) return '%';
    if (car_byte & 0x80) return '#';
    return ' ';
}

// At verbosity 3 the driver and split columns are dropped, because names get their own line. Below
// 3 there is no weight column, and above 3 both are shown. Summary mode swaps Lap_Time for
// Fast_Lap and SDur for MxPO, and adds PS. These choices must stay in step with write_lap_text so
// the headings line up.
void write_column_header() {
    const LogReportState& s = log_state;
    const int v = s.log_verbosity;
    if (v != 3) report_text("%-*s ", driver_width, "Driver");
    report_text("Car");
    report_text(" LN RP FP Fuel");
    if (v < 3) {
        report_text("   Split1   Split2");
    } else if (v == 3) {
        report_text(" Wght");
    } else {
        report_text(" Wght");
        report_text("   Split1   Split2");
    }
    report_text(s.summary_mode ? " Fast_Lap" : " Lap_Time");
    report_text(" Session_Time");
    if (v >= 3) {
        report_text(" AvPO");
        report_text(s.summary_mode ? " MxPO" : " SDur");
        report_text(" F1 F4 F7 OT");
        if (v >= 4) {
            if (s.versions.has_no_kerbs()) report_text(" OTNK");
            if (s.versions.has_speeds()) report_text(" MinSpd MaxSpd");
            if (s.versions.has_tyre_wear()) report_text(" TWLR TWRR TWLF TWRF");
        }
    }
    if (s.summary_mode) report_text(" PS");
    report_text("\n");
}

void write_lap_text(const GameFile& file, const LapRecord& lap) {
    const LogReportState& s = log_state;
    const int v = s.log_verbosity;
    // Below verbosity 2 stream laps print nothing, but summary rows are always written.
    if (v < 2 && !s.summary_mode) return;
    // A lap row right after a pit-out row continues the table.
    if (s.previous_type != s.current_type && s.previous_type != L::type_pit_out) write_column_header();

    const RowValues r = row_values(lap, s.versions, s.is_race());
    write_driver(file, lap.car_byte, lap.lap_number(), true);
    // LN is the lap number minus one. The mark character sits right before the two-digit car
    // number.
    report_text("%c%2d %2d %2d %2d %4.1f", car_mark(lap.car_byte), car_number(file, lap.car_byte),
                lap.lap_number() - 1, lap.byte3, lap.byte4, lap.fuel * laps_per_raw_fuel);
    if (v >= 3) report_text(" %4.0f", lap.weight * kg_per_raw_weight);
    if (lap.flags & L::lap_flag_pit_in) {
        // A pit-in row replaces the times with a label padded over the two split columns, 18
        // blanks except at verbosity 3, where the splits are absent.
        report_text(" Pit In  %*s", v == 3 ? 0 : 18, "");
    } else {
        if (v != 3) {
            report_text(" %s", lap_time_text(nullptr, lap.split1));
            report_text(" %s", lap_time_text(nullptr, lap.split2));
        }
        report_text(" %s", lap_time_text(nullptr, lap.lap_time));
    }
    report_text(" %s", race_time_text(nullptr, lap.session_time));
    if (v >= 3) {
        // Unmarked cars get blank padding in place of the AvPO to OT columns, so the later columns
        // still follow.
        if (is_marked(lap.car_byte)) {
            report_text(" %3d%%", r.avg_percent);
            if (s.summary_mode)
                report_text("%4d%%", r.max_percent);
            else if (s.versions.addon_is(3, 0))
                report_text("%5s", "???");
            else
                report_text("%5.1f", r.slowmo_duration * 0.01);
            // Counters 0, 3 and 4 are printed under F1, F4 and F7.
            for (int n : {0, 3, 4}) report_text(" %2ld", static_cast<long>(lap_counter(lap.counters, n)));
            report_text(" %dw", r.wheels);
        } else {
            report_text("%25s", "");
        }
        if (v >= 4) {
            if (s.versions.has_no_kerbs()) report_text(" %-4s", (lap.flags & L::lap_flag_no_kerbs) ? "yes" : "no");
            if (s.versions.has_speeds()) report_text(" %6.2f %6.2f", r.min_speed, r.max_speed);
            if (s.versions.has_tyre_wear())
                for (uint32_t count : lap.tyre_wear) report_text(" %4.2f", tyre_wear(count));
        }
    }
    // summary_car must index the summary being written; the pit stop count exists only in summary
    // mode.
    if (s.summary_mode) report_text(" %2d", car_summaries[s.summary_car].pit_stop_count);
    report_text("\n");
}

// The statistics of a marked car's summary as keyed values.
void write_summary_values(const LapRecord& lap) {
    // Unmarked cars produce no keyed values at all.
    const LogReportState& s = log_state;
    if (!is_marked(lap.car_byte)) return;
    car_statistics(car_summaries[s.summary_car], s.versions, s.is_race(),
                   [](const char* key, const Value& value) { report_value(key, value); });
}

}  // namespace

namespace {

// Pit-out and crash records share the lap record's leading fields.
RecordHead read_record_head(const ByteView& b, int64_t pos) {
    namespace P = L::lap;
    // Offsets come from the lap layout, since pit-out and crash records place these leading fields
    // in the same spots.
    RecordHead h;
    h.lap_byte = b.u8(pos + P::lap_byte);
    h.car_byte = b.u8(pos + P::car_byte);
    h.byte3 = b.u8(pos + P::byte3);
    h.byte4 = b.u8(pos + P::byte4);
    h.session_time = b.u32(pos + P::session_time);
    return h;
}

}  // namespace

LapRecord read_lap_record(const ByteView& b, int64_t pos) {
    namespace P = L::lap;
    LapRecord r;
    // The head is read first and the type byte taken from the record's first byte. Every other
    // field comes from the lap layout's offsets.
    static_cast<RecordHead&>(r) = read_record_head(b, pos);
    r.type = b.u8(pos);
    r.weight = b.u16(pos + P::weight);
    r.fuel = b.u16(pos + P::fuel);
    r.split1 = b.u32(pos + P::split1);
    r.split2 = b.u32(pos + P::split2);
    r.lap_time = b.u32(pos + P::lap_time);
    r.flags = b.u32(pos + P::flags);
    r.counters = b.u32(pos + P::counters);
    for (int i = 0; i < 4; ++i) r.tyre_wear[i] = b.u32(pos + P::tyre_wear + 4 * i);
    r.avg_percent = b.u16(pos + P::avg_percent);
    r.max_percent = b.u16(pos + P::max_percent);
    r.slowmo_duration = b.u16(pos + P::slowmo_duration);
    r.max_speed = b.u16(pos + P::max_speed);
    r.min_speed = b.u16(pos + P::min_speed);
    return r;
}

PitOutRecord read_pit_out_record(const ByteView& b, int64_t pos) {
    namespace P = L::lap;
    PitOutRecord r;
    static_cast<RecordHead&>(r) = read_record_head(b, pos);
    // Weight and fuel sit at the same offsets as in a lap record; only the tyre set has a pit-out
    // offset of its own.
    r.weight = b.u16(pos + P::weight);
    r.fuel = b.u16(pos + P::fuel);
    r.tyre_set = b.u8(pos + L::pit_out::tyre_set);
    return r;
}

CrashRecord read_crash_record(const ByteView& b, int64_t pos) {
    namespace P = L::lap;
    CrashRecord r;
    static_cast<RecordHead&>(r) = read_record_head(b, pos);
    // Only the bits kept by segment_mask form the segment; the rest of the 16-bit word is
    // discarded.
    r.segment = b.u16(pos + L::crash::segment) & L::crash::segment_mask;
    return r;
}

// Wear is linear in the raw count, so a count of 0 gives 0.
double tyre_wear(uint32_t count) { return count * 24.0 * 2.772309059320494e-10; }

// The widest flag wins, so flags carrying both the two-wheel and the all-wheel bits report 4.
int off_track_wheels(uint32_t flags) {
    if (flags & L::lap_flag_off_all) return 4;
    if (flags & L::lap_flag_off_three) return 3;
    if (flags & L::lap_flag_off_two) return 2;
    if (flags & L::lap_flag_off_one) return 1;
    return 0;
}

RowValues row_values(const LapRecord& lap, const LogVersions& versions, bool is_race) {
    RowValues r;
    r.max_speed = lap.max_speed * kmh_per_raw_speed;
    r.min_speed = lap.min_speed * kmh_per_raw_speed;
    // A minimum above the maximum is shown as 0; for example, min 120 with max 100 gives min 0.
    if (r.min_speed > r.max_speed) r.min_speed = 0;
    // Add-on 3.30 recorded these wrongly, and a race's opening lap has none.
    const bool no_statistics = versions.addon_is(3, 30) || (lap.lap_number() < 2 && is_race);
    if (!no_statistics) {
        r.avg_percent = lap.avg_percent;
        r.max_percent = lap.max_percent;
        r.slowmo_duration = lap.slowmo_duration;
    }
    r.wheels = off_track_wheels(lap.flags);
    return r;
}

// The name is first cut to 23 characters. A name of 18 or more characters then loses everything up
// to and including its first blank, and the rest is clipped to 18. For example, a 20-character
// name with its first blank at index 5 keeps its last 14 characters.
FieldText driver_column(FieldText name) {
    constexpr int name_limit = 23;
    if (name.length > name_limit) name.length = name_limit;
    name.text[name.length] = '\0';
    int start = 0;
    if (name.length >= driver_width) {
        if (const char* blank = static_cast<const char*>(std::memchr(name.text, ' ', name.length)))
            start = static_cast<int>(blank - name.text) + 1;
    }
    FieldText kept;
    kept.length = name.length - start < driver_width ? name.length - start : driver_width;
    std::memcpy(kept.text, name.text + start, kept.length);
    kept.text[kept.length] = '\0';
    return kept;
}

void write_driver(const GameFile& file, uint8_t car_byte, int lap_number, bool lap_row) {
    const LogReportState& s = log_state;
    // At verbosity 3 the name is written as a "name:" line, not a column. Pit-out and crash rows
    // pass lap_row false and always print it.
    if (s.log_verbosity == 3) {
        // A car's stream rows are named once, on its first full lap.
        if (lap_row && !s.summary_mode && lap_number != (s.is_race() ? 1 : 2)) return;
        const FieldText name = driver_name(file, car_byte);
        if (name.length > 0) report_text("%s:\n", without_controls(name).c_str());
        return;
    }
    const FieldText name = driver_name(file, car_byte);
    // An unnamed car prints no driver column at all, not a blank one.
    if (name.length == 0) return;
    report_text("%-*s ", driver_width, without_controls(driver_column(name)).c_str());
}

void report_lap(const GameFile& file, const LapRecord& lap) {
    const LogReportState& s = log_state;
    // Stream laps are written and then counted. Summary rows are only written, text or keyed, and
    // return before counting.
    if (s.text())
        write_lap_text(file, lap);
    else if (s.keyed() && s.summary_mode)
        write_summary_values(lap);
    if (s.summary_mode) return;

    // Car id 0 in the low six bits is reported in text and kept out of the summaries.
    if ((lap.car_byte & 0x3F) == 0) {
        if (s.text()) report_text("*** invalid car id %d (%d)\n", 255, lap.car_byte);
        return;
    }
    accumulate_lap(car_summaries, lap, s.is_race());
}

void report_pit_out(const GameFile& file, const PitOutRecord& r) {
    const LogReportState& s = log_state;
    const int v = s.log_verbosity;
    if (!s.text() || v < 2) return;
    // The lap number is the low seven bits of the lap byte; pit-outs show it minus one, while
    // crashes show it unchanged.
    const int lap = (r.lap_byte & 0x7F) - 1;
    write_driver(file, r.car_byte, lap, false);
    report_text("%c%2d %2d %2d %2d %4.1f", car_mark(r.car_byte), car_number(file, r.car_byte), lap, r.byte3, r.byte4,
                r.fuel * laps_per_raw_fuel);
    if (v >= 3) report_text(" %4.0f", r.weight * kg_per_raw_weight);
    // The session time is right-aligned in 12 or 30 characters, wider when the split columns are
    // present.
    report_text(" Pit Out  %*s", v == 3 ? 12 : 30, race_time_text(nullptr, r.session_time));
    if (v >= 3) report_text(" tyre set %d", r.tyre_set + 1);
    report_text("\n");
}

void report_crash(const GameFile& file, const CrashRecord& r) {
    const LogReportState& s = log_state;
    const int v = s.log_verbosity;
    if (!s.text() || v < 2) return;
    const int lap = r.lap_byte & 0x7F;
    write_driver(file, r.car_byte, lap, false);
    report_text("%c%2d %2d %2d %2d", car_mark(r.car_byte), car_number(file, r.car_byte), lap, r.byte3, r.byte4);
    report_text(" Crash ");
    // The segment shows only from verbosity 3; below that, blanks of the same width keep the time
    // column aligned.
    if (v >= 3)
        report_text("at seg %4d ", r.segment);
    else
        report_text("       ");
    report_text(" %*s", v == 3 ? 12 : 30, race_time_text(nullptr, r.session_time));
    report_text("\n");
}

}  // namespace quelbix
