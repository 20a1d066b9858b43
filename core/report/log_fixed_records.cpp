// The log's three fixed records, written by the add-on when the session
// begins: the header (versions, start time, integrity checksums, settings),
// the track (custom or standard, frame rate) and the session (failures,
// random seed, pit-stop rules, how the session was started).
#include <cstdio>

#include "container/byte_view.h"
#include "log/log_records.h"
#include "report/log_report.h"
#include "report/report_sections.h"
#include "state/names.h"
#include "state/time_text.h"
#include "values/keyed_text.h"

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
// The text form mentions this bit only when it is clear, saying the extension was not used.
constexpr uint8_t track_sorvane = 1u << 1;
// The text form shows this only from log version 1.9. The keyed form writes it for every log.
constexpr uint8_t track_rate_changed = 1u << 2;

}  // namespace

namespace {

// "%2d-%02d-%04d %2d:%02d:%02d" of the header's start time.
KeyedText start_time_text(const ByteView& block, int64_t pos) {
    const std::array<double, 6> fields = read_start_time(block, pos);
    // The text form formats the six fields with the keyed-text rule of `ValueType::start_time`, so
    // it shows the layout that type's keyed text uses.
    return keyed_text(ValueType::start_time, Value(std::span<const double>(fields)));
}

}  // namespace

// Every field is read before the form is chosen, so both forms work from the same values. The text
// form writes nothing below log verbosity 3.
void report_log_header(const GameFile& file, const LapLog& log, int64_t pos, Report& r) {
    const ByteView b = log_block(file);
    const LogVersions& v = log.versions;
    // The add-on's first releases wrote no version.
    const int addon_major = v.addon_major == 0 ? 1 : v.addon_major;
    const int addon_minor = v.addon_major == 0 ? 0 : v.addon_minor;
    // The cc checksum exists only from log version 1.6. Older logs leave it out of the text form
    // and report it as 0 in the keyed form.
    const bool has_cc = v.log_at_least(1, 6);
    const uint32_t cc = has_cc ? b.u32(pos + H::cc_checksum) : 0;
    // A raw value of 0 means the limit is off. The text form then says "disabled" and the keyed
    // form writes -1.
    const uint32_t speed_raw = b.u32(pos + H::pit_speed_limit);
    // Only the lowest bit of the settings byte is read.
    const bool save_restore = (b.u8(pos + H::settings) & 1) != 0;
    // These are widened to unsigned long to match the `%08lx` conversions below.
    const unsigned long init = b.u32(pos + H::init_checksum);
    const unsigned long car = b.u32(pos + H::car_checksum);
    const unsigned long damage = b.u32(pos + H::damage_checksum);

    if (r.is_text()) {
        // `log_verbosity` takes the verbosity as one unsigned byte, so -1 becomes 255 and passes
        // every threshold in these writers.
        if (log_verbosity(r) < 3) return;
        r.text("GPx started on %s", start_time_text(b, pos).text);
        // `%02d` pads the minor part, so log version 1.6 prints as "1.06".
        r.text("\n  Log version %d.%02d, Vornak version %d.%02d\n", v.log_major, v.log_minor, addon_major, addon_minor);
        r.text("  init, car, damage");
        if (has_cc) r.text(", cc");
        r.text(" checksum: %08lx, %08lx, %08lx", init, car, damage);
        if (has_cc) r.text(", %08lx", static_cast<unsigned long>(cc));
        r.text("\n");
        r.text("  pit lane speed limit: ");
        if (speed_raw != 0)
            r.text("%d\n", pit_lane_speed_limit(speed_raw));
        else
            r.text("disabled\n");
        // The text form gates this on log version 1.11. The keyed form at the end writes the byte
        // for every version.
        if (v.log_at_least(1, 11)) r.text("  free practice cars: %d\n", b.u8(pos + H::free_practice));
        r.text("  save/restore car state: %s\n", save_restore ? "enabled" : "disabled");
    } else if (r.is_keyed()) {
        char version[16];
        const std::array<double, 6> start = read_start_time(b, pos);
        r.value("vornak_gpxstart", std::span<const double>(start));
        std::snprintf(version, sizeof version, "%d.%02d", v.log_major, v.log_minor);
        r.value("vornak_version_log", version);
        std::snprintf(version, sizeof version, "%d.%02d", addon_major, addon_minor);
        r.value("vornak_version", version);
        r.value("vornak_checksum_init", init);
        r.value("vornak_checksum_car", car);
        r.value("vornak_checksum_damage", damage);
        // This is written even when the log predates the cc checksum, as 0.
        r.value("vornak_checksum_cc", cc);
        r.value("vornak_pitspeedlimit", speed_raw != 0 ? pit_lane_speed_limit(speed_raw) : -1);
        r.value("vornak_freepracticecars", b.u8(pos + H::free_practice));
        r.value("vornak_saverestore_enabled", save_restore);
    }
}

void report_log_track(const GameFile& file, const LapLog& log, int64_t pos, Report& r) {
    const ByteView b = log_block(file);
    const uint8_t flags = b.u8(pos + T::flags);
    // The track number is stored zero-based and shown one-based: a byte of 0 is track 1.
    const int number = b.u8(pos + T::number) + 1;
    const unsigned long checksum = b.u32(pos + T::checksum);
    // A name that fills its whole field is cut there.
    const FieldText name = field_text(b, pos + T::name, T::name_size);
    const uint32_t frame = b.u32(pos + T::frame_time);
    // The rate is the file's scale divided by the frame time, with a frame time of 0 giving 0.0
    // instead of a division by zero. For example, a scale of 1000 over a frame time of 20 gives
    // 50.0.
    const double rate = frame == 0 ? 0.0 : double(frame_time_scale(file)) / double(frame);

    if (r.is_text()) {
        // The track line needs verbosity 2, and the checksum line at 115 needs 3.
        if (log_verbosity(r) < 2) return;
        r.text("%s track %d: '%s'\n", (flags & track_custom) ? "Custom" : "Standard", number,
               without_controls(name).c_str());
        if (log_verbosity(r) >= 3) {
            r.text("  checksum %08lx", checksum);
            if (!(flags & track_sorvane)) r.text("  Sorvane extension was not used");
            r.text("\n");
        }
        if (log.versions.log_at_least(1, 9))
            r.text("Frame rate: %.1f FPS%s\n", rate,
                   (flags & track_rate_changed) ? " (changed after track was loaded)" : "");
    } else if (r.is_keyed()) {
        r.value("vornak_track_custom", (flags & track_custom) != 0);
        r.value("vornak_track_nr", number);
        // The keyed form writes the raw field text. The text form passes it through
        // `without_controls` first.
        r.value("vornak_track_name", name.c_str());
        r.value("vornak_track_checksum", checksum);
        r.value("vornak_track_sorvane", (flags & track_sorvane) != 0);
        r.value("vornak_track_frame_rate", rate);
        r.value("vornak_track_frame_rate_changed", (flags & track_rate_changed) != 0);
    }
}

namespace {

// "Possible failures: " and the classes the session allows, two to a line.
void write_failures(uint32_t mask, Report& r) {
    r.text("Possible failures: ");
    if (mask == 0) {
        r.text("None\n");
        return;
    }
    // Only the low eight bits are walked below. A mask of exactly 255 prints "All", while 0x1FF
    // lists all eight names one by one.
    if (mask == 255) {
        r.text("All\n");
        return;
    }
    int listed = 0;
    for (int n = 0; n < 8; ++n) {
        if (!(mask & (1u << n))) continue;
        if (listed > 0) r.text(", ");
        // A break goes before the third, fifth and seventh names, after the comma. Bits 0, 1, 2
        // and 4 give "n0, n1, " then a new line holding "  n2, n4".
        if (listed == 2 || listed == 4 || listed == 6) r.text("\n  ");
        r.text("%s", failure_long_name(n));
        ++listed;
    }
    r.text("\n");
}

// Builds one sentence piece by piece. For example, flags 1 alone give "Session loaded from a
// potentially incompatible game", and flags 1|2|4 give "Session loaded from a incompatible Vornak
// extended game".
void write_session_origin(uint32_t flags, Report& r) {
    r.text("Session");
    if (flags & session_loaded) {
        r.text(" loaded from a");
        if (flags & session_loaded_log) {
            if (flags & session_incompatible) r.text(" incompatible");
            r.text(" Vornak extended");
        } else {
            r.text(" potentially incompatible");
        }
        r.text(" game\n");
        // The text form gives this note only for a loaded extended game. The keyed value at 221
        // does not test `session_loaded`.
        if ((flags & session_loaded_log) && (flags & session_had_laps))
            r.text("  which already contained one or more laps\n");
        if (flags & session_file_invalid) r.text("  the loaded file could be invalid\n");
    } else if (flags & session_incompatible) {
        r.text(" started from an incompatible game state\n");
    } else {
        r.text(" started normally\n");
    }
}

}  // namespace

void report_log_session(const GameFile& file, const LapLog& log, int64_t pos, Report& r) {
    const ByteView b = log_block(file);
    const LogVersions& v = log.versions;
    const uint32_t flags = b.u32(pos + S::flags);
    const uint32_t failures = b.u32(pos + S::failures);
    int seed[6];
    double seed_values[6];
    // The six seed words are 16-bit, two bytes apart. Each is kept as an int for the printf line
    // and as a double for the keyed span.
    for (int i = 0; i < 6; ++i) seed_values[i] = seed[i] = b.u16(pos + S::random_seed + 2 * i);
    const int incar = b.u8(pos + S::incar_setup);
    const bool has_pitstop_time = v.log_at_least(1, 14);
    // Logs older than 1.14 get the no-time constant, and the keyed form reports that constant.
    const uint32_t pitstop_time = has_pitstop_time ? b.u32(pos + S::pitstop_time) : unrecorded_pitstop_time;
    // A log of exactly version 1.14 counts as fixed whatever the flag says. Other versions depend
    // on bit 5.
    const bool bug_fixed = v.log_is(1, 14) || (flags & session_pitstop_fixed);

    if (r.is_text()) {
        if (log_verbosity(r) < 2) return;
        write_failures(failures, r);
        if (v.log_at_least(1, 7))
            r.text("Random seed: %d,%d,%d,%d,%d,%d\n", seed[0], seed[1], seed[2], seed[3], seed[4], seed[5]);
        // In-car setup lines need both verbosity 4 and log version 1.11. A nonzero byte is printed
        // as the version number.
        if (log_verbosity(r) >= 4 && v.log_at_least(1, 11)) {
            if (incar == 0)
                r.text("In-car setup changes: disabled\n");
            else
                r.text("In-car setup changes: enabled (version %d)\n", incar);
        }
        if (log_verbosity(r) >= 4 && has_pitstop_time) {
            r.text("Pitstop time: %s", lap_time_text(pitstop_time).c_str());
            // Only the GP4 versions had the bug.
            if (file.version >= gp4_100) r.text(" (pitstop bug fixed: %s)", yes_no(bug_fixed));
            r.text("\n");
        }
        // The session origin needs verbosity 3, while failures and seed need only 2.
        if (log_verbosity(r) >= 3) write_session_origin(flags, r);
    } else if (r.is_keyed()) {
        r.value("vornak_session_failures", static_cast<int>(failures));
        r.value("vornak_session_randomseed", std::span<const double>(seed_values));
        r.value("vornak_session_incarsetupchanges", incar);
        r.value("vornak_session_pitstoptime", pitstop_time);
        r.value("vornak_session_pitstopbugfix", bug_fixed);
        r.value("vornak_session_incompatible", (flags & session_incompatible) != 0);
        r.value("vornak_session_loaded", (flags & session_loaded) != 0);
        // This is true when the session was not loaded at all, or when it was loaded from a game
        // carrying the add-on's log.
        r.value("vornak_session_loaded_extended", !(flags & session_loaded) || (flags & session_loaded_log));
        r.value("vornak_session_loaded_laps", (flags & session_loaded_log) && (flags & session_had_laps));
        // The value is valid unless bit 4 is set, whether or not the session was loaded.
        r.value("vornak_session_loaded_valid", !(flags & session_file_invalid));
    }
}

}  // namespace quelbix
