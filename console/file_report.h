// Everything the console writes for one named file, in the run's output
// form, kept apart from the streams so that files can be analysed on
// several threads and still be written in command-line order.
#pragma once

#include <optional>
#include <string>

#include "command_line.h"
#include "container/game_file.h"
#include "keyed_framing.h"
#include "round/round.h"
#include "round/rules.h"

namespace quelbix::console {

struct FileOutput {
    std::string out;  // for standard output
    std::string err;  // for standard error: the loader's "*** reason" line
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

// The same for a file loaded (or refused) elsewhere, named `name` in the
// output: the page in the browser hands over the bytes of a file it was
// given (load_game_file_from_memory).
FileOutput report_loaded_file(const std::string& name, const LoadedFile& loaded, const RunSettings& run);

// The output of a file whose analysis failed in a way the core does not
// report (memory ran out while writing its output): `what` on standard
// error, and with --check a failed verdict.
FileOutput failed_file_output(const std::string& name, const RunSettings& run, const char* what);

}  // namespace quelbix::console
