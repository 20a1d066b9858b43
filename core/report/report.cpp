/*
 * Passes every report call on to the sink. Text is formatted into a fixed stack buffer and cut to
 * the line limit. Each keyed value goes to `typed_value` with the type that `key_type` declares
 * for its key, and the default `typed_value` turns it into keyed text. `run_report` hands over to
 * `report_session`, and its second form reads the lap log from the file first.
 */
#include "report/report.h"

#include <cstdarg>
#include <cstdio>

#include "report/report_sections.h"
#include "values/key_types.h"
#include "values/keyed_text.h"

namespace quelbix {

void ReportSink::typed_value(std::string_view key, ValueType type, const Value& value) {
    const KeyedText keyed = keyed_text(type, value);
    this->value(key, keyed.view());
}

void Report::text(const char* format, ...) {
    char buffer[report_line_limit + 1];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // `vsnprintf` returns the length the full text would have had, so that length is clamped. A
    // 1500-character result gives 1023 characters, and an encoding error (negative n) gives an
    // empty text rather than a negative size.
    const int length = n < 0 ? 0 : n > report_line_limit ? report_line_limit : n;
    sink_.text(std::string_view(buffer, static_cast<std::size_t>(length)));
}

void Report::value(std::string_view key, const Value& value) { sink_.typed_value(key, key_type(key), value); }

void Report::internal_error(int code) {
    text(
        "*** Internal error! Error code %d\n"
        "Please report this error to the author by sending the error code above and\n"
        "the hotlap/saved game that caused it to %s\n\n",
        code, "quelbix-support@example.org");
}

void run_report(const GameFile& file, const LapLog& log, Report& report) { report_session(file, log, report); }

void run_report(const GameFile& file, Report& report) { run_report(file, read_lap_log(file), report); }

}  // namespace quelbix
