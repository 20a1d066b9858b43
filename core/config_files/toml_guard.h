// A rules file's text, checked before the TOML parser sees it, for what
// would make the parser fail in ways worse than a parse error:
// - nesting: the parser descends once per dotted key part and per bracket,
//   so a hostile file of a few kilobytes (`[a.a.a.a…]`) could exhaust its
//   stack; no league needs more than a few levels;
// - characters beyond ASCII where only ASCII may stand (outside strings and
//   comments, or escaped by a backslash): the parser's test of whether such
//   a character is white space runs into undefined behaviour for many of
//   them (letters such as 'é' among them). TOML allows neither anyway.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quelbix {

constexpr int toml_nesting_limit = 16;

struct TomlFault {
    int64_t line = 0, column = 0;  // 1-based; the column counts bytes
    std::string reason;
};

// The first such fault in `text`, or none. Nesting deeper than `limit`
// means more open brackets ('[', '{') than the limit at once, or more dots
// than the limit in one dotted key.
std::optional<TomlFault> find_toml_fault(std::string_view text, int limit = toml_nesting_limit);

}  // namespace quelbix
