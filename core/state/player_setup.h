// The player's car setup as a car-setup file takes it from a game file.
#pragma once

#include <cstdint>
#include <optional>

#include "container/game_file.h"

namespace quelbix {

struct PlayerSetup {
    int64_t position = 0;      // of the 56-byte setup in use, in the game data
    uint32_t track_index = 0;  // the file's track, as stored
};

// The setup the report shows (the session has started and the player's car
// was found), when all of it lies inside the data.
std::optional<PlayerSetup> player_setup(const GameFile& f);

}  // namespace quelbix
