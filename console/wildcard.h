// Expansion of wildcard arguments that reach the program unexpanded (quoted
// in the shell, or from a shell that passes patterns through): the system's
// glob, in sorted order. A name the shell already expanded is never
// expanded again: submitted files may be named `[k]*.hlf` or `*.hlf`.
#pragma once

#include <string>
#include <vector>

namespace quelbix::console {

// The matching names, sorted. Taken as it is: an argument without '*' or
// '?', one after the "--" that ends the options (`after_options`), an
// option (one that begins with '-'), an argument that names an existing file
// (a symbolic link too, even a dangling one), and a pattern that matches
// nothing.
std::vector<std::string> expand_wildcard(const std::string& arg, bool after_options = false);

// Every argument after the program name, expanded; "--" is kept.
std::vector<std::string> expanded_arguments(int argc, char** argv);

}  // namespace quelbix::console
