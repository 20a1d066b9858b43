// The car setups stored in the game data: where a car's setup for the
// file's track lies, and the values the report shows of it. A setup is
// named by its position in the data; every read is bounds-checked, so a
// damaged car id or track number reads zeros instead of foreign memory.
#pragma once

#include <cstdint>

#include "container/byte_view.h"
#include "container/game_file.h"

namespace quelbix {

// Position of the TrackSetups of car `id_byte` (bits 6 and 7 ignored) for
// the file's track; may lie outside the data for damaged ids.
int64_t track_setups(const GameFile& f, uint8_t id_byte);
// Position of setup `n` (0 to 3) of that TrackSetups.
int64_t car_setup_at(const GameFile& f, uint8_t id_byte, int n);
// Number of the setup in use from a TrackSetups at `setups`.
int selected_setup(ByteView data, int64_t setups);

// Gear g (1 to 7) of the setup at `setup`; gear 7 is 0 when the setup has none.
uint8_t gear_value(ByteView data, int64_t setup, int g);
// A setup value's text, held by value.
struct SetupText {
    char text[48] = {};
    const char* c_str() const { return text; }
};
// "g1,g2,g3,g4,g5,g6", with ",g7" or ",-" appended for GP4 files (version 3
// and above).
SetupText gears_text(ByteView data, int64_t setup, int32_t version);
// "a/b,c/d" from the two differential bytes, or the simple level's name.
SetupText diff_text(ByteView data, int64_t setup, int32_t version);

// Anti-roll bar stiffness by index 0 to 10; any other index gives 0.
uint16_t front_arb_value(int index);
uint16_t rear_arb_value(int index);

// Plank value shown for a raw u32 of the game.
double plank_value_of(uint32_t raw);
// Plank value of `wheel` (0 lr, 1 rr, 2 lf, 3 rf) for car `id_byte`.
double plank_value(const GameFile& f, int wheel, uint8_t id_byte);

}  // namespace quelbix
