// A report sink for tests: collects the report as the console would show it
// with the default framing ("key: value\n"), bytes unconverted.
#pragma once

#include <string>
#include <string_view>

#include "container/game_file.h"
#include "report/report.h"

namespace quelbix::testing {

class RecordingSink : public ReportSink {
public:
    void text(std::string_view text) override { out.append(text); }
    void value(std::string_view key, std::string_view value) override {
        out.append(key);
        out.append(": ");
        out.append(value);
        out.append("\n");
    }
    std::string out;
};

// The form as the console's switch says it: 0 text, 1 keyed, else silent.
inline ReportForm form_of(int keyed) {
    return keyed == 0 ? ReportForm::text : keyed == 1 ? ReportForm::keyed : ReportForm::silent;
}

// Runs the report of `file` and returns what it wrote.
inline std::string report_of(const GameFile& file, int verbosity, int keyed) {
    RecordingSink sink;
    Report report(sink, form_of(keyed), verbosity);
    run_report(file, report);
    return sink.out;
}

}  // namespace quelbix::testing
