// The seven strings that frame keyed output, with their built-in values, and
// the configuration file that replaces them line by line.
#pragma once

#include <cstddef>
#include <string>

namespace quelbix::console {

// Size of one configuration line read: at most this many characters less one.
constexpr std::size_t framing_line_size = 4096;

struct KeyedFraming {
    std::string output_start;            // once, before the first file
    std::string file_start;              // before each file's "file" value
    std::string value_prefix;            // before every key
    std::string value_separator = ": ";  // between key and value
    std::string value_suffix = "\n";     // after every value
    std::string file_end;                // after each file's report
    std::string output_end;              // once, after the last file
};

// Escape processing of one configuration line, in place: the line ends at
// its first CR or LF; "\n" and "\r" give LF and CR, a backslash before any
// other character gives that character, a trailing backslash is dropped.
void unescape_framing_line(char* line);

// Why the configuration file at `path` is refused before anything runs,
// judged without opening it: a directory, FIFO or device, or a file larger
// than 1 MiB. Empty for an empty path, a regular file within the limit and
// a path that names nothing.
std::string keyed_framing_refusal(const std::string& path);

// The built-in framing with the lines of the file at `path` in place of the
// first ones it holds. An empty path or a file that cannot be opened or read
// gives the built-in framing unchanged.
KeyedFraming read_keyed_framing(const std::string& path);

}  // namespace quelbix::console
