// What the page's WebAssembly module answers: one file given as its name
// and bytes, reported in one of the console's forms, or judged by a
// league's rules given as text. Every answer carries what `quelbix` would
// write on standard output and standard error for the same file, byte for
// byte, and a few fields (a JSON object) about it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "output/json_values.h"

namespace quelbix::web {

struct Answer {
    Json fields = Json::object();
    std::string out;  // standard output
    std::string err;  // standard error
};

// `options`: {"form": "text" | "keyed" | "json", "verbosity": N}, both
// optional (text at verbosity 3, as the console). Answers the fields
//   {"file": NAME, "loaded": BOOL}
// with standard output the console's text or keyed report (its "*** NAME:"
// header or "file" value first) or its JSON line, and standard error the
// loader's "*** reason" line when the file could not be read. Options that
// are not JSON or name an unknown form answer {"error": WHY} alone.
//
// A file the page did not read, larger than any game file, comes as its
// size alone: the loader refuses it by its size, as the console refuses
// such a file before reading it.
struct UnreadFile {
    int64_t size = 0;
};
using FileBytes = std::variant<std::span<const uint8_t>, UnreadFile>;
Answer analyse(std::string_view name, FileBytes bytes, std::string_view options);

// `rules_text` is a league's rules file (TOML) named `rules_name`;
// `options`: {"form": "text" | "json"}. Answers the fields
//   {"file": NAME, "loaded": BOOL, "rules": {"title": TITLE, "count": RULES},
//    "passed": BOOL, "error": LOADER MESSAGE,
//    "check": {"passed": BOOL, "broken": [{"key", "value", "test", "message"}]}}
// with standard output "NAME: passed" or "NAME: FAILED" and a line per
// broken rule (or the JSON line with its "check"), as
// `quelbix --check=RULES NAME` writes them. Rules the console would refuse
// answer {"rules_error": "rules NAME:LINE:COLUMN: reason"} and that line on
// standard error.
Answer check(std::string_view name, FileBytes bytes, std::string_view rules_text, std::string_view rules_name,
             std::string_view options);

// {"version": "3.15", "largest_game_file": BYTES}: the analyser's version,
// shown by the page, and the size above which the page reads no file.
Answer version();

// The answer as the module hands it over: three lengths (32 bits each,
// little-endian), then the fields as JSON text, standard output and
// standard error.
std::string packed(const Answer& answer);

}  // namespace quelbix::web
