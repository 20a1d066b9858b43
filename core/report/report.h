// The output channel of the report and its one entry. Every line the core
// writes goes through `report_text` or `report_value`; each front end
// supplies a ReportSink that puts the text where it belongs.
#pragma once

#include <string_view>

#include "container/game_file.h"
#include "output/value.h"

namespace quelbix {

// One formatted call yields at most this many characters.
constexpr int report_line_limit = 1023;

// Receives the report. Texts are Windows-1252 with line feeds.
class ReportSink {
public:
    virtual ~ReportSink() = default;
    virtual void text(std::string_view text) = 0;
    // One keyed value in its keyed text form.
    virtual void value(std::string_view key, std::string_view value) = 0;
    // One keyed value as the report produced it, with its key's declared
    // type; by default written in its keyed text form through `value`.
    virtual void typed_value(std::string_view key, ValueType type, const Value& value);
};

// The file being reported on this thread; set only while `run_report` runs.
extern thread_local const GameFile* current_file;

// Reports `file` into `sink`: `keyed` 0 writes text, 1 keyed values.
// `verbosity` chooses the detail of the setup and extended-log parts. Sets
// the file's `is_hotlap`, `track_index` and (with a player's car) `car_setup`.
void run_report(GameFile* file, int verbosity, int keyed, ReportSink& sink);

// printf-style; the text is cut to report_line_limit characters.
int report_text(const char* format, ...) __attribute__((format(printf, 1, 2)));
// One keyed value; its key's declared type says how each form writes it.
void report_value(std::string_view key, const Value& value);
// The game data contradicts itself: say so in the report and go on.
void report_internal_error(int code);

}  // namespace quelbix
