// A race saved at its end with the add-on's log of every lap of a full
// field: the file the windowed program's lap chart is tried on. Cars run
// their own pace with a little scatter, a standing start makes the opening
// lap slow, most cars stop once or twice (the pit-in lap and the out lap
// are slow), one car crashes out and one crashes and goes on.
#pragma once

#include <cstdint>
#include <vector>

namespace quelbix::builder {

struct BuiltRace {
    int cars = 22;  // car ids 1 to `cars`
    int laps = 14;
    int player_id = 7;      // the car with the player's flag
    int crash_out_id = 9;   // crashes and retires...
    int crash_out_lap = 6;  // ...in this lap
    int crash_on_id = 14;   // crashes, loses time and goes on...
    int crash_on_lap = 10;  // ...in this lap
};

// The whole game file: GP4 1.00 championship race at the A1-Ring, log 1.03
// of add-on 4.02 (lap times, positions, fuel and tyre wear).
std::vector<uint8_t> built_race_file(const BuiltRace& race = {});

}  // namespace quelbix::builder
