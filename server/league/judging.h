// An uploaded file judged against an event's rules by the same core calls
// `quelbix --check` makes, so the server's verdict is the console's.
#pragma once

#include <string>
#include <string_view>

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

}  // namespace quelbix::server
