// Everything the console writes for one named file, in the run's output
// form, kept apart from the streams so that files can be analysed on
// several threads and still be written in command-line order.
#pragma once

#include <optional>
#include <string>

#include "command_line.h"
#include "keyed_framing.h"
#include "round/round.h"
#include "round/rules.h"

namespace quelbix::console {

struct FileOutput {
    std::string out;       // for standard output
    std::string err;       // for standard error: the loader's "*** reason" line
    bool loaded = false;
    std::optional<RoundEntry> round;  // with --check: the file's verdict and results data
};

// What every file of a run is reported with.
struct RunSettings {
    const ConsoleOptions& options;
    const KeyedFraming& framing;
    const Rules* rules = nullptr;  // --check
};

// Loads `name`, reports it in the form the run chooses (text, keyed, JSON,
// or the verdicts of --check) and frees it.
FileOutput report_file(const std::string& name, const RunSettings& run);

}  // namespace quelbix::console
