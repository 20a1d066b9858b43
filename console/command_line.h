// The console program's command line:
//   quelbix [-a[<alt_cfgfile>]] [-v<verbosity>] <file> [<file> ...]
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace quelbix::console {

// Longest keyed-output configuration path kept from "-a=<path>".
constexpr std::size_t config_path_limit = 260;

struct ConsoleOptions {
    int verbosity = 3;
    int keyed = 0;               // 1: keyed output for the whole run
    std::string config_path;     // empty: built-in framing only
    bool usage = false;          // usage text requested
    std::vector<std::string> files;
};

// Parses the arguments after the program name (wildcards already expanded).
ConsoleOptions parse_command_line(std::span<const std::string> args);

}  // namespace quelbix::console
