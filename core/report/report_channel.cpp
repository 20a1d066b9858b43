/*
 * Routes one file's formatted report text and keyed values to a sink held per thread. run_report
 * binds the file and sink only while report_session runs, through a scope object whose destructor
 * clears both, so report_text and report_value called outside a run reach no sink. Text is
 * formatted into a fixed buffer and cut to report_line_limit characters. A value's type comes from
 * its key before the sink turns it into keyed text.
 */
#include <cstdarg>
#include <cstdio>

#include "output/key_types.h"
#include "output/keyed_text.h"
#include "report/report.h"
#include "report/report_sections.h"

namespace quelbix {

thread_local const GameFile* current_file = nullptr;

namespace {

// Each thread reports one file at a time into its own sink.
thread_local ReportSink* current_sink = nullptr;

// Formats into `buffer` and gives the length kept (at most the limit).
int format_cut(char (&buffer)[report_line_limit + 1], const char* format, va_list args) {
    // vsnprintf returns the length the whole text would have had, not the length it kept. With a
    // limit of 80 and a 100-character line, n is 100, the buffer keeps 80 characters and their
    // terminator, and 80 is returned.
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    // A negative result is an encoding failure that leaves the buffer undefined, so it is emptied.
    if (n < 0) {
        buffer[0] = '\0';
        return 0;
    }
    return n > report_line_limit ? report_line_limit : n;
}

class SinkScope {
public:
    SinkScope(GameFile* file, ReportSink& sink) {
        current_file = file;
        current_sink = &sink;
    }
    // This also runs when report_session exits by an exception, so a later call on this thread
    // finds no stale file or sink.
    ~SinkScope() {
        current_file = nullptr;
        current_sink = nullptr;
    }
};

}  // namespace

void run_report(GameFile* file, int verbosity, int keyed, ReportSink& sink) {
    if (!file) return;
    SinkScope scope(file, sink);
    report_session(*file, verbosity, keyed);
}

int report_text(const char* format, ...) {
    char buffer[report_line_limit + 1];
    va_list args;
    va_start(args, format);
    const int length = format_cut(buffer, format, args);
    va_end(args);
    // Without a sink nothing is written, but the caller still gets the formatted length.
    if (current_sink) current_sink->text(std::string_view(buffer, length));
    return length;
}

void ReportSink::typed_value(std::string_view key, ValueType type, const Value& value) {
    const KeyedText keyed = keyed_text(type, value);
    this->value(key, keyed.view());
}

void report_value(std::string_view key, const Value& value) {
    if (current_sink) current_sink->typed_value(key, key_type(key), value);
}

void report_internal_error(int code) {
    report_text(
        "*** Internal error! Error code %d\n"
        "Please report this error to the author by sending the error code above and\n"
        "the hotlap/saved game that caused it to %s\n\n",
        code, "quelbix-support@example.org");
}

}  // namespace quelbix
