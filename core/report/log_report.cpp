// Report of the extended lap log: the validity warnings, the three fixed
// records, the lap table of the record stream with its damage line and,
// last, the summary of every logged car.
#include "log/log_records.h"
#include "report/log_report.h"
#include "report/report_sections.h"
#include "state/game_state.h"

namespace quelbix {

void report_extended_log(const GameFile& file, const LapLog& log, Report& r) {
    if (!log.present) return;

    if (r.is_keyed()) {
        r.value("vornak_valid", file.log_valid != 0);
        r.value("vornak_valid_file", file.file_valid != 0);
    }
    if (!file.log_valid && r.is_text()) r.text("The Vornak extended data could be invalid\n");
    if (file.log_header) {
        if (!file.file_valid && r.is_text()) r.text("The file data could be invalid\n");
        report_log_header(file, log, block_pos(file, file.log_header), r);
    }
    if (file.log_track) report_log_track(file, log, block_pos(file, file.log_track), r);
    if (file.log_session) report_log_session(file, log, block_pos(file, file.log_session), r);

    report_lap_table(log, r);
    // Damage is said in every form: the keyed and JSON forms carry it too.
    if (log.end.kind != StreamEnd::complete) r.text("%s", stream_end_text(log.end).text);

    if (r.is_text()) {
        if (hotlap_flag(file)) return;
        if (log_verbosity(r) >= 1) r.text("Summary:\n");
        report_summary(log, r);
    } else if (r.is_keyed()) {
        report_summary(log, r);
    }
}

}  // namespace quelbix
