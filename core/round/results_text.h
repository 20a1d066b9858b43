// What the three results writers share. Private to round/.
#pragma once

#include <string>
#include <vector>

#include "round/round.h"

namespace quelbix {

// The rank value as a lap time, "m:ss.mmm".
std::string laptime_text(double ms);
// A number as it is written in the results: whole numbers without decimals.
std::string number_text(double value);
// File names as one text: "a.hlf, b.hlf".
std::string file_list(const std::vector<const RoundEntry*>& entries);

}  // namespace quelbix
