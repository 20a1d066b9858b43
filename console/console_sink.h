// The console's end of the report channel: report text goes to the file's
// output, keyed values between the framing strings. Report texts and values
// are Windows-1252 (the games' names and the name tables) and are written as
// UTF-8; framing strings and keys are written as they are.
#pragma once

#include <string>
#include <string_view>

#include "keyed_framing.h"
#include "report/report.h"

namespace quelbix::console {

class ConsoleSink : public ReportSink {
public:
    // Appends to `out`.
    ConsoleSink(std::string& out, const KeyedFraming& framing) : out_(out), framing_(framing) {}

    void text(std::string_view text) override;
    // value_prefix, key, value_separator, value, value_suffix.
    void value(std::string_view key, std::string_view value) override;

private:
    std::string& out_;
    const KeyedFraming& framing_;
};

}  // namespace quelbix::console
