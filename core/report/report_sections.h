// The sections of one report, in the order the session writer calls them.
// Each writes through the Report it is given: text in the text form, values
// in the keyed form. Private to report/.
#pragma once

#include "container/game_file.h"
#include "log/lap_log.h"
#include "report/report.h"
#include "state/car_selection.h"

namespace quelbix {

// The body of every report: session lines, then the car sections when a
// player's car was found, then always the extended lap log.
void report_session(const GameFile& file, const LapLog& log, Report& report);

void report_car(const GameFile& file, const CarSelection& cars, Report& report);
void controller_report(const GameFile& file, CarRecord player, Report& report);
void report_car_setup(const GameFile& file, CarRecord player, Report& report);

// The extended lap log: validity, its three fixed records, the lap table of
// its stream and the per-car summary.
void report_extended_log(const GameFile& file, const LapLog& log, Report& report);
void report_log_header(const GameFile& file, const LapLog& log, int64_t pos, Report& report);
void report_log_track(const GameFile& file, const LapLog& log, int64_t pos, Report& report);
void report_log_session(const GameFile& file, const LapLog& log, int64_t pos, Report& report);
// The rows of the stream's records, and the summary's rows (text) or its
// marked cars' statistics (keyed).
void report_lap_table(const LapLog& log, Report& report);
void report_summary(const LapLog& log, Report& report);

}  // namespace quelbix
