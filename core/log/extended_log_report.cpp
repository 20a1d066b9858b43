// Report of the extended lap log: the validity warnings, the three fixed
// records, the walk over the record stream and, last, the summary of every
// logged car.
#include <iterator>

#include "log/extended_log_state.h"
#include "report/report.h"
#include "report/report_sections.h"

namespace quelbix {

LogReportState log_state;
std::array<CarSummary, summary_count> car_summaries;

namespace {

namespace L = log_layout;

LogVersions read_versions(const ByteView& block, int64_t header) {
    LogVersions v;
    v.log_major = block.u8(header + L::header::log_major);
    v.log_minor = block.u8(header + L::header::log_minor);
    v.addon_major = block.u8(header + L::header::addon_major);
    v.addon_minor = block.u8(header + L::header::addon_minor);
    return v;
}

// Hands the record at the cursor to its writer. Every type becomes the
// current one, so a fixed record met inside the stream still opens a fresh
// table under a new column header line.
void dispatch_record(const GameFile& file, uint8_t type) {
    LogReportState& s = log_state;
    s.previous_type = s.current_type;
    s.current_type = type;
    switch (type) {
        case L::type_lap: report_lap(file, read_lap_record(s.block, s.stream_cursor)); break;
        case L::type_pit_out: report_pit_out(file, read_pit_out_record(s.block, s.stream_cursor)); break;
        case L::type_crash: report_crash(file, read_crash_record(s.block, s.stream_cursor)); break;
        default: break;
    }
}

void walk_stream(const GameFile& file) {
    LogReportState& s = log_state;
    while (s.stream_processed < s.stream_length) {
        s.record_type = s.block.u8(s.stream_cursor);
        if (s.record_type == 0) {
            report_text("*** invalid record type\n");
            return;
        }
        s.record_length = record_size(static_cast<unsigned>(s.record_type));
        if (s.record_length == 0) {
            report_text("*** unknown record type %d (%ld bytes of %ld processed)\n", s.record_type,
                        static_cast<long>(s.stream_processed), static_cast<long>(s.stream_length));
            return;
        }
        // A record that reaches into the trailer is still read; one that
        // would run past the end of the data is dropped, and the size check
        // below reports it.
        if (s.block.contains(s.stream_cursor, s.record_length))
            dispatch_record(file, static_cast<uint8_t>(s.record_type));
        s.stream_cursor += s.record_length;
        s.stream_processed += s.record_length;
        if (s.stream_processed > s.stream_length) {
            report_text("*** incorrect buffer size (%ld bytes of %ld processed)\n",
                        static_cast<long>(s.stream_processed), static_cast<long>(s.stream_length));
            return;
        }
    }
}

}  // namespace

int record_size(unsigned type) {
    return type < std::size(L::record_sizes) ? L::record_sizes[type] : 0;
}

void report_extended_log(const GameFile& file, int verbosity, uint8_t session_code, int keyed) {
    if (!file.log_records) return;

    LogReportState& s = log_state;
    s = LogReportState{};
    s.log_keyed = keyed;
    s.log_verbosity = static_cast<uint8_t>(verbosity);
    s.log_session_code = session_code;
    s.block = ByteView{file.data, file.expanded_length};
    s.stream_cursor = block_pos(file, file.log_records);
    s.stream_length = file.log_records_length;
    if (file.log_header) s.versions = read_versions(s.block, block_pos(file, file.log_header));
    reset_car_summaries();

    if (s.keyed()) {
        report_value("vornak_valid", "%s", file.log_valid ? "yes" : "no");
        report_value("vornak_valid_file", "%s", file.file_valid ? "yes" : "no");
    }
    if (!file.log_valid && s.text()) report_text("The Vornak extended data could be invalid\n");
    if (file.log_header) {
        if (!file.file_valid && s.text()) report_text("The file data could be invalid\n");
        report_log_header(file, block_pos(file, file.log_header));
    }
    if (file.log_track) report_log_track(file, block_pos(file, file.log_track));
    if (file.log_session) report_log_session(file, block_pos(file, file.log_session));

    walk_stream(file);

    if (s.text()) {
        if (file.is_hotlap) return;
        if (s.log_verbosity >= 1) report_text("Summary:\n");
        report_summary(file);
    } else if (s.keyed()) {
        report_summary(file);
    }
}

}  // namespace quelbix
