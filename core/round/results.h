// The ranked results of a round, written as CSV, HTML or JSON. Every text
// in them (names, tracks, file names) comes from submitted files: each
// writer escapes whatever it is given.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "round/round.h"

namespace quelbix {

enum class ResultsFormat { csv, html, json };

// By the path's extension: ".csv", ".html" (or ".htm") or ".json", in any
// letter case; none for any other.
std::optional<ResultsFormat> results_format_of(const std::string& path);

// RFC 4180, UTF-8, CR LF line ends, header line
// "track,position,driver,team,engine,car_nr,laptime,laptime_ms,gap_ms,gpx_version,file".
// A text cell that a spreadsheet would take for a formula (it begins with
// '=', '+', '-', '@', a tab or a carriage return) is written with a leading
// apostrophe, which spreadsheets show as text.
std::string results_csv(const RoundRanking& ranking);
// One self-contained HTML5 page: no scripts, no external files.
std::string results_html(const RoundRanking& ranking);
// The same as one JSON document.
std::string results_json(const RoundRanking& ranking);
std::string results_in(ResultsFormat format, const RoundRanking& ranking);

// Writes `bytes` to `path` through a temporary file beside it, renamed over
// `path` only when everything was written: a failed write never leaves a
// half-written file. The temporary is unnamed where the file system allows;
// a named one left by a killed run is removed by the next write in that
// folder. A replaced file keeps its mode. Returns the reason of a failure,
// or an empty text.
std::string write_file_atomically(const std::string& path, std::string_view bytes);

// A file the round reads: its results must never replace it.
struct RoundInput {
    std::string path;
    std::string kind;  // "game file", "rules file", "keyed configuration file"
};

// Whether results could be written to `path`, asked before a round is
// analysed: it is none of the `inputs` (the same device and inode, whatever
// the path), no directory, its name is not too long for its folder's file
// system, and its folder takes a new file. Returns the reason it could not,
// or an empty text.
std::string check_results_path(const std::string& path, std::span<const RoundInput> inputs = {});

}  // namespace quelbix
