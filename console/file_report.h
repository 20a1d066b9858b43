// Everything the console writes for one named file, in the run's output
// form, kept apart from the streams so that files can be analysed on
// several threads and still be written in command-line order.
#pragma once

#include <string>

#include "command_line.h"
#include "keyed_framing.h"

namespace quelbix::console {

struct FileOutput {
    std::string out;       // for standard output
    std::string err;       // for standard error: the loader's "*** reason" line
    bool loaded = false;
};

// Loads `name`, reports it in the form `options` choose (text, keyed with
// `framing`, or JSON) and frees it.
FileOutput report_file(const std::string& name, const ConsoleOptions& options, const KeyedFraming& framing);

}  // namespace quelbix::console
