// The report of one game file: where it goes (a sink each front end
// supplies), in which form and at which verbosity. One Report object is
// handed to every section writer; nothing about a report is kept anywhere
// else, so any number of reports may run at once on as many threads.
#pragma once

#include <cstdint>
#include <string_view>

#include "container/game_file.h"
#include "log/lap_log.h"
#include "values/value.h"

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

// Text: the readable report. Keyed: every value as a key and a value (and
// the damage lines the report finds). Silent: only the damage lines.
enum class ReportForm : uint8_t { text, keyed, silent };

class Report {
public:
    Report(ReportSink& sink, ReportForm form, int verbosity) : sink_(sink), form_(form), verbosity_(verbosity) {}

    ReportForm form() const { return form_; }
    bool is_text() const { return form_ == ReportForm::text; }
    bool is_keyed() const { return form_ == ReportForm::keyed; }
    // Changes the car setup (plank values from 4) and the extended lap log.
    int verbosity() const { return verbosity_; }

    // printf-style; the text is cut to report_line_limit characters. It is
    // written whatever the form: sections write text only in the text form,
    // except the damage they find, which every form reports.
    void text(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // One keyed value; its key's declared type says how each form writes it.
    void value(std::string_view key, const Value& value);
    // The game data contradicts itself: say so in the report and go on.
    void internal_error(int code);

private:
    ReportSink& sink_;
    ReportForm form_;
    int verbosity_;
};

// Reports `file`: the session, and when a player's car was found its car,
// controller and driver aids and car setup, then always the extended lap
// log, read from `log` (read_lap_log of the same file).
void run_report(const GameFile& file, const LapLog& log, Report& report);
// The same, reading the file's lap log itself.
void run_report(const GameFile& file, Report& report);

}  // namespace quelbix
