// The log's three fixed records, written by the add-on when the session
// begins: the header (versions, start time, integrity checksums, settings),
// the track (custom or standard, frame rate) and the session (failures,
// random seed, pit-stop rules, how the session was started).
#include <cstdio>

#include "container/byte_view.h"
#include "log/extended_log_state.h"
#include "output/keyed_text.h"
#include "report/report.h"
#include "state/names.h"
#include "state/time_text.h"

namespace quelbix {
namespace {

namespace H = log_layout::header;
namespace T = log_layout::track;
namespace S = log_layout::session;

const char* yes_no(bool b) { return b ? "yes" : "no"; }

// Pit-stop time of logs written before the add-on recorded it: no time.
constexpr uint32_t unrecorded_pitstop_time = 0x20000000;

// Session flags.
constexpr uint32_t session_loaded = 1u << 0;         // loaded from a saved game
constexpr uint32_t session_loaded_log = 1u << 1;     // which carried a log of the add-on
constexpr uint32_t session_incompatible = 1u << 2;   // incompatible game state
constexpr uint32_t session_had_laps = 1u << 3;       // the loaded game already had laps
constexpr uint32_t session_file_invalid = 1u << 4;   // the loaded file could be invalid
constexpr uint32_t session_pitstop_fixed = 1u << 5;  // pitstop bug fixed

// Track flags.
constexpr uint8_t track_custom = 1u << 0;
// Reported by its absence: the text form notes when this bit is clear.
constexpr uint8_t track_sorvane = 1u << 1;
constexpr uint8_t track_rate_changed = 1u << 2;

}  // namespace

// The six start-time bytes: years since 1900, month, day, hour, minute, second.
StartTime read_start_time(const ByteView& block, int64_t pos) {
    StartTime t;
    // Each byte becomes a double in header order, so the keyed form can report them as one span.
    for (int i = 0; i < 6; ++i) t.fields[i] = block.u8(pos + H::start_time + i);
    return t;
}

const char* format_start_time(const ByteView& block, int64_t pos) {
    // One buffer per thread, reassigned on every call, so the returned pointer stays valid only
    // until this thread calls again.
    thread_local KeyedText text;
    text = keyed_text(ValueType::start_time, read_start_time(block, pos).value());
    return text.text;
}

int pit_lane_speed_limit(uint32_t raw) {
    // Unsigned integer division, then the product is truncated: raw 16592 gives (16592 - 392) /
    // 324 = 50, and 50 × 1.609 = 80.45 becomes 80.
    const uint32_t q = (raw - 392u) / 324u;
    return static_cast<int>(q * 1.609);
}

void report_log_header(const GameFile&, int64_t pos) {
    const LogReportState& s = log_state;
    const ByteView& b = s.block;
    const LogVersions& v = s.versions;
    // The add-on's first releases wrote no version.
    const int addon_major = v.addon_major == 0 ? 1 : v.addon_major;
    const int addon_minor = v.addon_major == 0 ? 0 : v.addon_minor;
    // The cc checksum exists only from log 1.6 on; older logs print three checksums, and the keyed
    // form reports cc as 0.
    const bool has_cc = v.log_at_least(1, 6);
    const uint32_t cc = has_cc ? b.u32(pos + H::cc_checksum) : 0;
    // Zero means disabled: the text form prints "disabled" and the keyed form -1.
    const uint32_t speed_raw = b.u32(pos + H::pit_speed_limit);
    const bool save_restore = (b.u8(pos + H::settings) & 1) != 0;
    // Kept as unsigned long to match the %08lx conversions below.
    const unsigned long init = b.u32(pos + H::init_checksum);
    const unsigned long car = b.u32(pos + H::car_checksum);
    const unsigned long damage = b.u32(pos + H::damage_checksum);

    // The text form prints nothing below verbosity 3; the keyed form always emits every field.
    if (s.text()) {
        if (s.log_verbosity < 3) return;
        report_text("GPx started on %s", format_start_time(b, pos));
        report_text("\n  Log version %d.%02d, Vornak version %d.%02d\n", v.log_major, v.log_minor, addon_major,
                    addon_minor);
        report_text("  init, car, damage");
        if (has_cc) report_text(", cc");
        report_text(" checksum: %08lx, %08lx, %08lx", init, car, damage);
        if (has_cc) report_text(", %08lx", static_cast<unsigned long>(cc));
        report_text("\n");
        report_text("  pit lane speed limit: ");
        if (speed_raw != 0)
            report_text("%d\n", pit_lane_speed_limit(speed_raw));
        else
            report_text("disabled\n");
        // Free-practice cars appear in text only from log 1.11 on.
        if (v.log_at_least(1, 11)) report_text("  free practice cars: %d\n", b.u8(pos + H::free_practice));
        report_text("  save/restore car state: %s\n", save_restore ? "enabled" : "disabled");
    } else if (s.keyed()) {
        char version[16];
        report_value("vornak_gpxstart", read_start_time(b, pos).value());
        // Minors print as two digits, so log 1.6 reads "1.06".
        std::snprintf(version, sizeof version, "%d.%02d", v.log_major, v.log_minor);
        report_value("vornak_version_log", version);
        std::snprintf(version, sizeof version, "%d.%02d", addon_major, addon_minor);
        report_value("vornak_version", version);
        report_value("vornak_checksum_init", init);
        report_value("vornak_checksum_car", car);
        report_value("vornak_checksum_damage", damage);
        report_value("vornak_checksum_cc", cc);
        report_value("vornak_pitspeedlimit", speed_raw != 0 ? pit_lane_speed_limit(speed_raw) : -1);
        // The keyed form reads this byte for every log version.
        report_value("vornak_freepracticecars", b.u8(pos + H::free_practice));
        report_value("vornak_saverestore_enabled", save_restore);
    }
}

void report_log_track(const GameFile& file, int64_t pos) {
    const LogReportState& s = log_state;
    const ByteView& b = s.block;
    const uint8_t flags = b.u8(pos + T::flags);
    // Stored as the track number minus one.
    const int number = b.u8(pos + T::number) + 1;
    const unsigned long checksum = b.u32(pos + T::checksum);
    // A name that fills its whole field is cut there.
    const FieldText name = field_text(b, pos + T::name, T::name_size);
    const uint32_t frame = b.u32(pos + T::frame_time);
    // Frames per second as the file's frame_time_scale over the frame time: with a scale of 1000
    // and a frame time of 20, 50.0 FPS. A zero frame time gives 0.0 instead of dividing by zero.
    const double rate = frame == 0 ? 0.0 : double(frame_time_scale(file)) / double(frame);

    if (s.text()) {
        // The name needs verbosity 2, the checksum and Sorvane note need 3, and the frame-rate
        // line needs log 1.9 or later.
        if (s.log_verbosity < 2) return;
        report_text("%s track %d: '%s'\n", (flags & track_custom) ? "Custom" : "Standard", number,
                    without_controls(name).c_str());
        if (s.log_verbosity >= 3) {
            report_text("  checksum %08lx", checksum);
            if (!(flags & track_sorvane)) report_text("  Sorvane extension was not used");
            report_text("\n");
        }
        if (s.versions.log_at_least(1, 9))
            report_text("Frame rate: %.1f FPS%s\n", rate,
                        (flags & track_rate_changed) ? " (changed after track was loaded)" : "");
    } else if (s.keyed()) {
        // The keyed form emits every field regardless of verbosity or log version.
        report_value("vornak_track_custom", (flags & track_custom) != 0);
        report_value("vornak_track_nr", number);
        report_value("vornak_track_name", name.c_str());
        report_value("vornak_track_checksum", checksum);
        report_value("vornak_track_sorvane", (flags & track_sorvane) != 0);
        report_value("vornak_track_frame_rate", rate);
        report_value("vornak_track_frame_rate_changed", (flags & track_rate_changed) != 0);
    }
}

namespace {

// "Possible failures: " and the classes the session allows, two to a line.
void write_failures(uint32_t mask) {
    report_text("Possible failures: ");
    if (mask == 0) {
        report_text("None\n");
        return;
    }
    // 255 has all eight bits set, so the loop below only sees partial masks.
    if (mask == 255) {
        report_text("All\n");
        return;
    }
    // A line break follows the comma before the 3rd, 5th and 7th class, so with classes 0, 1 and 3
    // the first two share a line and the third starts an indented one.
    int listed = 0;
    for (int n = 0; n < 8; ++n) {
        if (!(mask & (1u << n))) continue;
        if (listed > 0) report_text(", ");
        if (listed == 2 || listed == 4 || listed == 6) report_text("\n  ");
        report_text("%s", failure_long_name(n));
        ++listed;
    }
    report_text("\n");
}

// Three cases: loaded from a file, started from an incompatible state, or started normally. A
// loaded file that carried the add-on's log is named extended, marked incompatible when that flag
// is set; without the log it is called potentially incompatible.
void write_session_origin(uint32_t flags) {
    report_text("Session");
    if (flags & session_loaded) {
        report_text(" loaded from a");
        if (flags & session_loaded_log) {
            if (flags & session_incompatible) report_text(" incompatible");
            report_text(" Vornak extended");
        } else {
            report_text(" potentially incompatible");
        }
        report_text(" game\n");
        // Earlier laps are mentioned only for a loaded file that carried the log.
        if ((flags & session_loaded_log) && (flags & session_had_laps))
            report_text("  which already contained one or more laps\n");
        if (flags & session_file_invalid) report_text("  the loaded file could be invalid\n");
    } else if (flags & session_incompatible) {
        // Reached only when the session was not loaded.
        report_text(" started from an incompatible game state\n");
    } else {
        report_text(" started normally\n");
    }
}

}  // namespace

void report_log_session(const GameFile& file, int64_t pos) {
    const LogReportState& s = log_state;
    const ByteView& b = s.block;
    const LogVersions& v = s.versions;
    const uint32_t flags = b.u32(pos + S::flags);
    const uint32_t failures = b.u32(pos + S::failures);
    int seed[6];
    double seed_values[6];
    // Six u16 values, kept as ints for the text line and as doubles for the keyed span.
    for (int i = 0; i < 6; ++i) seed_values[i] = seed[i] = b.u16(pos + S::random_seed + 2 * i);
    const int incar = b.u8(pos + S::incar_setup);
    const bool has_pitstop_time = v.log_at_least(1, 14);
    // Logs before 1.14 carry no pit-stop time; unrecorded_pitstop_time takes its place, in the
    // keyed value too.
    const uint32_t pitstop_time = has_pitstop_time ? b.u32(pos + S::pitstop_time) : unrecorded_pitstop_time;
    // Log version exactly 1.14 counts as fixed whatever the flag says; every other version needs
    // the session flag.
    const bool bug_fixed = v.log_is(1, 14) || (flags & session_pitstop_fixed);

    if (s.text()) {
        if (s.log_verbosity < 2) return;
        write_failures(failures);
        // In text form, failures need verbosity 2 and the seed needs log 1.7; the origin needs
        // verbosity 3, and in-car setup (log 1.11) and pit-stop time need 4.
        if (v.log_at_least(1, 7))
            report_text("Random seed: %d,%d,%d,%d,%d,%d\n", seed[0], seed[1], seed[2], seed[3], seed[4], seed[5]);
        if (s.log_verbosity >= 4 && v.log_at_least(1, 11)) {
            if (incar == 0)
                report_text("In-car setup changes: disabled\n");
            else
                report_text("In-car setup changes: enabled (version %d)\n", incar);
        }
        if (s.log_verbosity >= 4 && has_pitstop_time) {
            report_text("Pitstop time: %s", lap_time_text(nullptr, pitstop_time));
            // Only the GP4 versions had the bug.
            if (file.version >= gp4_100) report_text(" (pitstop bug fixed: %s)", yes_no(bug_fixed));
            report_text("\n");
        }
        if (s.log_verbosity >= 3) write_session_origin(flags);
    } else if (s.keyed()) {
        report_value("vornak_session_failures", static_cast<int>(failures));
        report_value("vornak_session_randomseed", std::span<const double>(seed_values));
        report_value("vornak_session_incarsetupchanges", incar);
        report_value("vornak_session_pitstoptime", pitstop_time);
        report_value("vornak_session_pitstopbugfix", bug_fixed);
        report_value("vornak_session_incompatible", (flags & session_incompatible) != 0);
        report_value("vornak_session_loaded", (flags & session_loaded) != 0);
        // False only for a session loaded from a file without the add-on's log, so a normally
        // started session counts as extended.
        report_value("vornak_session_loaded_extended", !(flags & session_loaded) || (flags & session_loaded_log));
        // Mirrors the text form: earlier laps count only with the log flag set.
        report_value("vornak_session_loaded_laps", (flags & session_loaded_log) && (flags & session_had_laps));
        report_value("vornak_session_loaded_valid", !(flags & session_file_invalid));
    }
}

}  // namespace quelbix
