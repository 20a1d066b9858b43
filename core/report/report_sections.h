// The sections of one report, in the order the driver calls them. Each
// writes through report_text (keyed 0) or report_value (keyed 1).
#pragma once

#include <cstdint>

#include "container/game_file.h"
#include "state/game_state.h"

namespace quelbix {

// The body of every report: session lines, then the car sections when a
// player's car was found, then always the extended lap log.
void report_session(GameFile& file, int verbosity, int keyed);

// What the driver found for the car report.
struct CarSelection {
    CarRecord player;   // the reported car: hotlap car for hotlaps, else timing car
    CarRecord timing;   // the player's record of state block 0
    CarRecord leader;   // block 0's record of the race leader
    bool car_searched = false;  // the timing car had to be found by its player flags
    int session_code = 0;
};

void report_car(const GameFile& file, const CarSelection& cars, int keyed);
void controller_report(const GameFile& file, CarRecord player, int keyed);
void report_car_setup(GameFile& file, CarRecord player, int verbosity, int keyed);
void report_extended_log(const GameFile& file, int verbosity, uint8_t session_code, int keyed);

}  // namespace quelbix
