// An uploaded file judged against an event's rules by the same core calls
// `quelbix --check` makes, so the server's verdict is the console's.
#pragma once

#include <string>
#include <string_view>

#include <vector>

#include "db/records.h"
#include "round/round.h"
#include "round/rules.h"
#include "output/json_values.h"

namespace quelbix::server {

struct Judgement {
    RoundEntry entry;  // the file's verdict and results data; `loaded` false with its `error`
    Json members;      // the file's analysis
};

Judgement judge_upload(std::string_view bytes, const std::string& file_name, const Rules& rules);

// The entry of a stored submission, judged again from its analysis.
RoundEntry stored_entry(const std::string& file_name, const Rules& rules, const Json& members);

// Whether the in-game driver name is the entrant's: the same letters, blanks
// around them and ASCII letter case aside.
bool same_driver(std::string_view in_game, std::string_view entrant);

// Whether the track a file names (as the game writes it) is the event's:
// the same letters, blanks and ASCII letter case aside ("A1-Ring" is
// "a1-ring", "Spa Francorchamps" is "SpaFrancorchamps").
bool same_track(std::string_view in_file, std::string_view event_track);
// Whether `track` is one the games name (their tables of tracks), as
// same_track() compares.
bool known_track(std::string_view track);

// Why the league refuses a file beyond its rules, or an empty text: driven
// at another track than the event's (unless it takes any track), or by
// another driver than the entrant (when the event matches names).
std::string league_refusal(const Event& event, std::string_view entrant, const RoundEntry& entry);

// The file's verdict by the event's rules with the league's own checks
// added as broken rules (key "track" or "driver"): what a stored file's
// verdict becomes when it is judged again after its event or entrant
// changed.
void add_league_checks(RoundEntry& entry, const Event& event, std::string_view entrant);

}  // namespace quelbix::server
