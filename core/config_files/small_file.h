// Reading the small text files a league is configured with (rules, seasons):
// a regular file only, of at most 1 MiB, opened without blocking so that a
// FIFO or device is refused instead of waited on. Read by round/ and season/.
#pragma once

#include <cstddef>
#include <string>

namespace quelbix {

// The largest configuration file read; no league's come near it.
constexpr std::size_t league_file_limit = 1 << 20;

// Reads `path` into `text`; returns the reason it could not ("is a
// directory, not a KIND", "not a regular file", "larger than 1 MiB: not a
// KIND", a system error), or an empty text.
std::string read_small_regular_file(const std::string& path, const std::string& kind, std::string& text);

}  // namespace quelbix
