// What stewards and organisers decide after files were judged, as the
// service takes it (LeagueService's stewarding operations): penalties on
// submissions and on the standings, verdicts overridden, events declared
// final or re-opened, and a season's points system changed or re-opened.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "db/records.h"
#include "output/json_values.h"

namespace quelbix::server {

// A decision as a steward's form sends it.
struct DecisionForm {
    std::string kind;                              // a DecisionKind's name; any other text is refused
    std::optional<int64_t> submission_id;          // for the kinds on a file
    std::optional<int64_t> season_id, entrant_id;  // for points_deducted
    std::string class_name;                        // verdict overrides and deductions: "" for the event's own rules
    std::string amount;  // seconds for time_added ("5", "2.5"), points for points_deducted ("3", "0.5")
    std::string reason;
};

// Why an operation was refused and the status its answer carries; none
// (status 0) when it was done.
struct Refusal {
    int status = 0;
    std::string reason;
    explicit operator bool() const { return status != 0; }
};

// Refused (400) when `text`, which the league would keep or look up, holds
// a NUL byte: no text of the league's database can hold one (PostgreSQL's
// cannot, and a league on SQLite refuses it alike).
Refusal nul_refusal(std::string_view what, std::string_view text);

// The decision as the audit trail and the JSON pages show it.
Json decision_json(const Decision& decision);

// A positive decimal with at most `decimals` places, in units of
// 10^-decimals ("2.5" with 3 places is 2500), at most `max_units`.
std::optional<int64_t> decimal_units(const std::string& text, int decimals, int64_t max_units);

}  // namespace quelbix::server
