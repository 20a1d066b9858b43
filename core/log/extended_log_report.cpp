// Report of the extended lap log: the validity warnings, the three fixed
// records, the walk over the record stream and, last, the summary of every
// logged car.
#include <cstdio>
#include <iterator>

#include "log/extended_log_state.h"
#include "report/report.h"
#include "report/report_sections.h"

namespace quelbix {

// Thread-local so reports on separate threads share nothing; each report of a file with a record
// stream resets both.
thread_local LogReportState log_state;
thread_local std::array<CarSummary, summary_count> car_summaries;

namespace {

namespace L = log_layout;

// Hands the record at `pos` to its writer. Every type becomes the current
// one, so a fixed record met inside the stream still opens a fresh table
// under a new column header line.
void dispatch_record(const GameFile& file, uint8_t type, int64_t pos) {
    LogReportState& s = log_state;
    s.previous_type = s.current_type;
    s.current_type = type;
    switch (type) {
        case L::type_lap: report_lap(file, read_lap_record(s.block, pos)); break;
        case L::type_pit_out: report_pit_out(file, read_pit_out_record(s.block, pos)); break;
        case L::type_crash: report_crash(file, read_crash_record(s.block, pos)); break;
        // Header, track and session types inside the stream only change the current type.
        default: break;
    }
}

}  // namespace

// The four version bytes, taken raw; add-on major 0 is only reinterpreted when reported.
LogVersions read_log_versions(const ByteView& block, int64_t header) {
    LogVersions v;
    v.log_major = block.u8(header + L::header::log_major);
    v.log_minor = block.u8(header + L::header::log_minor);
    v.addon_major = block.u8(header + L::header::addon_major);
    v.addon_minor = block.u8(header + L::header::addon_minor);
    return v;
}

int record_size(unsigned type) {
    // Types past the table's end read as 0, meaning unknown. Type 0's entry is also 0, but
    // walk_log_stream rejects type 0 as invalid before asking.
    return type < std::size(L::record_sizes) ? L::record_sizes[type] : 0;
}

StreamEndText stream_end_text(const StreamEnd& end) {
    // The text stays zero-filled, so empty, for a complete stream.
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

void report_extended_log(const GameFile& file, int verbosity, uint8_t session_code, int keyed) {
    // A file with no record stream gets no log report at all, not even its fixed records.
    if (!file.log_records) return;

    LogReportState& s = log_state;
    // Every field is reset because the state outlives the previous file on this thread; without a
    // header the versions stay zero and this report's version tests fail.
    s = LogReportState{};
    s.log_keyed = keyed;
    s.log_verbosity = static_cast<uint8_t>(verbosity);
    s.log_session_code = session_code;
    s.block = ByteView{file.data, file.expanded_length};
    if (file.log_header) s.versions = read_log_versions(s.block, block_pos(file, file.log_header));
    // Reset before the stream walk so that entries from a previous file do not reach this report's
    // summary.
    reset_car_summaries(car_summaries);

    if (s.keyed()) {
        report_value("vornak_valid", file.log_valid != 0);
        report_value("vornak_valid_file", file.file_valid != 0);
    }
    // The validity warnings appear only in text form; the keyed form reports them as the two
    // values above.
    if (!file.log_valid && s.text()) report_text("The Vornak extended data could be invalid\n");
    if (file.log_header) {
        if (!file.file_valid && s.text()) report_text("The file data could be invalid\n");
        report_log_header(file, block_pos(file, file.log_header));
    }
    if (file.log_track) report_log_track(file, block_pos(file, file.log_track));
    if (file.log_session) report_log_session(file, block_pos(file, file.log_session));

    const StreamEnd end = walk_log_stream(s.block, block_pos(file, file.log_records), file.log_records_length,
                                          [&file](uint8_t type, int64_t pos) { dispatch_record(file, type, pos); });
    // The damage line follows whatever records were written before it, and the summary still comes
    // after.
    if (end.kind != StreamEnd::complete) report_text("%s", stream_end_text(end).text);

    if (s.text()) {
        // Hot-lap files get no summary in text form; the keyed form always writes it.
        if (file.is_hotlap) return;
        if (s.log_verbosity >= 1) report_text("Summary:\n");
        report_summary(file);
    } else if (s.keyed()) {
        report_summary(file);
    }
}

}  // namespace quelbix
