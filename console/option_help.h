// The console program's options with their explanations: one table from
// which --help is written (and the manual page's option list).
#pragma once

#include <span>
#include <string>

namespace quelbix::console {

struct OptionHelp {
    const char* forms;        // "-v<n>, -v=<n>, -v:<n>"
    const char* explanation;  // one or more sentences
};

std::span<const OptionHelp> option_help();

// --help: usage, every option explained, exit status.
std::string help_text();
// --version.
std::string version_text();
// A wrong command line, for standard error.
std::string usage_error_text(const std::string& error);

}  // namespace quelbix::console
