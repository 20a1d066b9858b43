// Expansion of wildcard arguments that reach the program unexpanded (quoted
// in the shell): the system's glob, in sorted order.
#pragma once

#include <string>
#include <vector>

namespace quelbix::console {

// The matching names, sorted; an argument without wildcards, an option, or a
// pattern that matches nothing stays as it is.
std::vector<std::string> expand_wildcard(const std::string& arg);

// Every argument after the program name, expanded.
std::vector<std::string> expanded_arguments(int argc, char** argv);

}  // namespace quelbix::console
