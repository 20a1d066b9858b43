// A rules file's nesting, measured before the TOML parser sees it: the
// parser descends once per dotted key part and per bracket, so a hostile
// file of a few kilobytes (`[a.a.a.a…]`) could exhaust its stack. No league
// needs more than a few levels.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quelbix {

constexpr int toml_nesting_limit = 16;

struct NestingFault {
    int64_t line = 0, column = 0;  // 1-based, where the limit was passed
};

// Where `text` first nests deeper than `limit`: more open brackets ('[', '{')
// than the limit at once, or more dots than the limit in one dotted key.
// Strings and comments are skipped; none when the text stays within it.
std::optional<NestingFault> find_deep_nesting(std::string_view text, int limit = toml_nesting_limit);

}  // namespace quelbix
