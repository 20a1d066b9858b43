// Reading the small text files a league is configured with (rules, seasons)
// and the console's keyed-output configuration: a regular file only, of at
// most 1 MiB, judged by its type and size before it is opened, so that a
// FIFO or device is refused instead of waited on (and a writer waiting on a
// FIFO is not released).
#pragma once

#include <cstddef>
#include <string>

namespace quelbix {

// The largest configuration file read; no league's come near it.
constexpr std::size_t league_file_limit = 1 << 20;

// Why `path` is no KIND, said without opening it ("is a directory, not a
// KIND", "not a regular file", "larger than 1 MiB: not a KIND"); an empty
// text for a regular file within the limit, and for a path that names
// nothing (reading it then says why).
std::string small_file_refusal(const std::string& path, const std::string& kind);

// Reads `path` into `text`; returns the reason it could not (a refusal as
// above, or "could not open the file: ..." and other system errors), or an
// empty text.
std::string read_small_regular_file(const std::string& path, const std::string& kind, std::string& text);

}  // namespace quelbix
