// The JSON form of one file's analysis: every value the keyed form writes
// once per file, typed, plus the extended lap log's records ("laps") and
// its per-car summary ("summary") with each marked car's statistics.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "container/game_file.h"
#include "output/json_values.h"

namespace quelbix {

struct JsonAnalysis {
    Json members = Json::object();
    // Keys the report wrote that the key table does not declare; always
    // empty unless the table falls behind the report.
    std::vector<std::string> undeclared_keys;
};

// Reports `file` (whatever the verbosity, everything) and returns its
// members, in the keyed form's order: the keyed values, "warnings" (the
// damage the report found, when any), "laps" and "summary" (files with an
// extended lap log).
JsonAnalysis analyse_as_json(const GameFile& file);

// The object of one file: {"file": name, ...members}, or for a file that
// could not be loaded {"file": name, "error": message} (the loader's
// message without its trailing line feed).
Json file_json(std::string_view name, JsonAnalysis&& analysis);
Json failed_file_json(std::string_view name, std::string_view message);

// One line of JSON Lines: the object, its non-UTF-8 bytes (a file name can
// hold any) replaced, and a line feed.
std::string json_line(const Json& object);

}  // namespace quelbix
