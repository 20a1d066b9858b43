// What quelbixw answers on the command line before any window opens (and
// without a display): --help and --version, and which arguments are files.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quelbixw {

std::string help_text();
std::string version_text();

// The answer for `arguments` (without the program name) when it is --help,
// -h or --version, given before any file or "--"; none when the program
// should start its windows.
std::optional<std::string> command_line_answer(const std::vector<std::string>& arguments);

}  // namespace quelbixw
