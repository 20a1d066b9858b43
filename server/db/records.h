// The rows of the league's database as the layers above read and write
// them: organisers and their sessions, seasons, events and their classes,
// entrants, submissions with their verdicts, decisions and the audit trail.
// Texts are UTF-8 as they were sent; times are UTC in ISO 8601
// ("2026-12-13T18:00:00Z").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quelbix::server {

// What a person logged in may do: an organiser everything, a steward
// decisions and final results (and reading every organising page).
enum class Role { steward, organiser };

// "organiser", "steward": as the database keeps a role.
std::string_view role_name(Role role);
// The role a stored text names; none for any other text.
std::optional<Role> role_named(std::string_view text);

// What a steward (or organiser) decided:
//   time_added       milliseconds added to a submission's lap
//   disqualified     the submission counts nowhere
//   verdict_allowed  the submission counts although its rules refused it (in the decision's class's board)
//   verdict_refused  the submission does not count although its rules allowed it
//   points_deducted  hundredths of a point off an entrant's season total (in the decision's class's standings)
enum class DecisionKind { time_added, disqualified, verdict_allowed, verdict_refused, points_deducted };

// "time_added", …: as the database and the JSON documents name a kind.
std::string_view decision_kind_name(DecisionKind kind);
std::optional<DecisionKind> decision_kind_named(std::string_view text);

struct Event {
    int64_t id = 0;
    int64_t season_id = 0;
    std::string name, track;
    std::string opens_at, closes_at;  // UTC, ISO 8601: "2026-12-13T18:00:00Z"
    std::string rules;                // the rules file's text, as --check reads it
    bool match_driver_name = true;    // the in-game driver name must be the entrant's
    std::string final_at;             // when a steward declared its results final; empty while provisional
    bool any_track = false;           // files of any track count; else only those driven at `track`
};

// One more rule set of an event, with a leaderboard and standings of its
// own; a file counts in every class whose rules it passes.
struct EventClass {
    int64_t id = 0;
    int64_t event_id = 0;
    std::string name, rules;
};

// A file's verdict by a class's rules.
struct ClassVerdict {
    int64_t class_id = 0;
    bool allowed = false;
    std::optional<int64_t> lap_ms;
    std::string verdict;  // JSON: {"passed", "broken"}
};

struct SeasonRecord {
    int64_t id = 0;
    std::string name;
    std::string standings;         // JSON: the standings settings; empty for the defaults
    bool points_reopened = false;  // the points system may change although an event has closed
};

// A season as lists name it.
struct SeasonName {
    int64_t id = 0;
    std::string name;
};

// A decision is never deleted: a withdrawn one stays with who withdrew it.
struct Decision {
    int64_t id = 0;
    DecisionKind kind = DecisionKind::time_added;
    std::optional<int64_t> submission_id, event_id, season_id;
    int64_t entrant_id = 0;
    std::string class_name;  // "" for the event's main rules
    int64_t amount = 0;
    std::string reason, given_by, given_at;
    std::string withdrawn_by, withdrawn_at;  // empty while in force
};

// A decision with the name of the entrant it is about.
struct DecisionLine {
    Decision decision;
    std::string driver;
};

// One change made by an organiser or a steward: who, when, what, and the
// state before and after as JSON texts (empty where there was none).
struct AuditRecord {
    int64_t id = 0;
    std::string at, actor, role, action, subject, before, after;
};

// An organiser's web session: the cookie's value is stored only as a hash.
struct Session {
    int64_t organiser_id = 0;
    std::string organiser;
    Role role = Role::steward;
    std::string csrf;  // the token every form that changes something carries
};

struct Entrant {
    int64_t id = 0;
    std::string name, team;
    bool withdrawn = false;  // hidden from boards and standings, files kept; reversible
};

// An organiser's or steward's login as the accounts page lists it.
struct Account {
    int64_t id = 0;
    std::string name;
    Role role = Role::steward;
};

// One stored submission and what the league needs of it.
struct Submission {
    int64_t id = 0;
    int64_t event_id = 0, entrant_id = 0;
    std::string sha256;
    std::string file_name;    // as sent, shown only
    std::string received_at;  // UTC, ISO 8601
    bool allowed = false;
    std::optional<int64_t> lap_ms;
    std::optional<int64_t> car_nr;  // what the leaderboard shows of the file
    std::string gpx_version, aids;
    std::string verdict;         // JSON: {"passed", "broken"}
    std::string analysis;        // JSON: the file's analysis members
    std::string league_refusal;  // why a change of its event or entrant turned it away; empty while it counts
};

// A submission on a leaderboard, with the entrant's name and team.
struct BoardLap {
    Submission submission;
    std::string driver, team;
};

// A submission as the organising pages list it: without its analysis, with
// the entrant's name.
struct SubmissionLine {
    Submission submission;
    std::string driver;
    bool withdrawn = false;  // the entrant is withdrawn
};

}  // namespace quelbix::server
