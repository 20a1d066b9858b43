// The console program's command line:
//   quelbix [-a[<alt_cfgfile>]] [-v<verbosity>] [--json] [--check=RULES [--results=PATH]] [-jN] <file> ...
// Options begin with '-'; long options with "--". Every other argument is a
// file, and so is every argument after "--".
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
    int keyed = 0;              // 1: keyed output for the whole run
    std::string config_path;    // empty: built-in framing only
    bool json = false;          // --json: one JSON object per file
    std::string rules_path;     // --check=RULES: verdicts against a league's rules
    std::string results_path;   // --results=PATH: the ranked results of the round
    int jobs = 0;               // -jN, --jobs=N: threads; 0 = one per core
    std::string jobs_argument;  // the argument that gave `jobs`, as written
    bool usage = false;         // -h, -?: banner and usage line
    bool help = false;          // --help
    bool version = false;       // --version
    std::string usage_error;    // non-empty: the command line is wrong, nothing runs
    std::vector<std::string> files;
    // Every argument read as an option: one that also names a file gets a
    // warning (`-kai.hlf` from `*.hlf` would otherwise go unjudged).
    std::vector<std::string> option_arguments;
};

// Parses the arguments after the program name (wildcards already expanded).
ConsoleOptions parse_command_line(std::span<const std::string> args);

}  // namespace quelbix::console
