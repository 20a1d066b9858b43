// The output channel of the report and its one entry. Every line the core
// writes goes through `report_text` or `report_value`; each front end
// supplies a ReportSink that puts the text where it belongs.
#pragma once

#include <string_view>

#include "container/game_file.h"

namespace quelbix {

// One formatted call yields at most this many characters.
constexpr int report_line_limit = 1023;

// Receives the formatted report. Texts are Windows-1252 with line feeds.
class ReportSink {
public:
    virtual ~ReportSink() = default;
    virtual void text(std::string_view text) = 0;
    virtual void value(std::string_view key, std::string_view value) = 0;
};

// The file being reported; set only while `run_report` runs.
extern const GameFile* current_file;

// Reports `file` into `sink`: `keyed` 0 writes text, 1 keyed values.
// `verbosity` chooses the detail of the setup and extended-log parts. Sets
// the file's `is_hotlap`, `track_index` and (with a player's car) `car_setup`.
void run_report(GameFile* file, int verbosity, int keyed, ReportSink& sink);

// printf-style; the text is cut to report_line_limit characters.
int report_text(const char* format, ...) __attribute__((format(printf, 1, 2)));
int report_value(const char* key, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The game data contradicts itself: say so in the report and go on.
void report_internal_error(int code);

}  // namespace quelbix
