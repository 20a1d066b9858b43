// The cars a report is about: the player's car (the hotlap car for hotlaps,
// else the timing car), found by the player records or, in a started session
// without one, by the player flags; and the race leader.
#pragma once

#include <cstdint>

#include "container/game_file.h"
#include "state/game_state.h"

namespace quelbix {

struct SessionFacts {
    int code = 0;
    int race_type = 0;  // effective: quick races are always type 0
    bool started = false;
};
SessionFacts session_facts(const GameFile& f);

struct CarSelection {
    CarRecord player;           // the reported car: hotlap car for hotlaps, else timing car
    CarRecord timing;           // the player's record of state block 0
    CarRecord leader;           // block 0's record of the race leader
    bool car_searched = false;  // the timing car had to be found by its player flags
    int session_code = 0;
};
CarSelection select_cars(const GameFile& f, const SessionFacts& session);

}  // namespace quelbix
