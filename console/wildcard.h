// Expansion of wildcard arguments that reach the program unexpanded (quoted
// in the shell): the system's glob, in sorted order.
#pragma once

#include <string>
#include <vector>

namespace quelbix::console {

// The matching names, sorted; an argument without wildcards, an option (one
// that begins with '-' before `after_options`, the "--" that ends them), or a
// pattern that matches nothing stays as it is.
std::vector<std::string> expand_wildcard(const std::string& arg, bool after_options = false);

// Every argument after the program name, expanded; "--" is kept.
std::vector<std::string> expanded_arguments(int argc, char** argv);

}  // namespace quelbix::console
