#include "state/car_setup.h"

#include <cstdio>

#include "state/car_setup_layout.h"
#include "state/game_state.h"

namespace quelbix {
namespace {

namespace setup = layout::setup;

// clang-format off
constexpr uint16_t front_arb_table[] = {0, 500, 1000, 1500, 2000, 3000, 4000, 5500, 7500, 10000, 12500};
constexpr uint16_t rear_arb_table[]  = {0,  50,  100,  150,  200,  300,  400,  550,  750,  1000,  1250};
// clang-format on

constexpr int arb_entries = sizeof front_arb_table / sizeof front_arb_table[0];

// Car id from an id byte; 0 names no car, and positions computed from it
// fall before the car's block and read as zeros.
int64_t car_index(uint8_t id_byte) { return int64_t(id_byte & 0x3F) - 1; }

// GP3 2.00 and later store "no differential" as a zero first byte.
constexpr uint8_t default_diff_byte = 0x66;

}  // namespace

int64_t track_setups(const GameFile& f, uint8_t id_byte) {
    const int64_t car_block = int64_t(setup::track_setups_size) * track_count(f) + setup::car_block_head;
    return setup::setup_area.at(group_of(f)) + car_index(id_byte) * car_block + setup::car_block_head +
           int64_t(setup::track_setups_size) * int64_t(static_cast<uint32_t>(track_index(f)));
}

int64_t car_setup_at(const GameFile& f, uint8_t id_byte, int n) {
    return track_setups(f, id_byte) + setup::setups + int64_t(setup::car_setup_size) * n;
}

int selected_setup(ByteView data, int64_t setups) {
    const int mask = data.u8(setups + setup::two_setups) != 0 ? 1 : 3;
    return data.u8(setups + setup::selected) & mask;
}

uint8_t gear_value(ByteView data, int64_t setup, int g) {
    if (g >= 1 && g <= 6) return data.u8(setup + setup::gear_bytes + g - 1) & 0x7F;
    if (g != 7) return 0;
    // The top bits of the six gear bytes, byte 2's as bit 0, form the
    // seventh gear's code.
    int code = 0;
    for (int i = 0; i < 6; ++i) code |= ((data.u8(setup + setup::gear_bytes + i) >> 7) & 1) << i;
    return code != 0 ? static_cast<uint8_t>(code + 17) : 0;
}

SetupText gears_text(ByteView data, int64_t setup, int32_t version) {
    SetupText out;
    int n = std::snprintf(out.text, sizeof out.text, "%d,%d,%d,%d,%d,%d", gear_value(data, setup, 1),
                          gear_value(data, setup, 2), gear_value(data, setup, 3), gear_value(data, setup, 4),
                          gear_value(data, setup, 5), gear_value(data, setup, 6));
    if (version >= 3 && n > 0) {
        const uint8_t seventh = gear_value(data, setup, 7);
        if (seventh != 0)
            std::snprintf(out.text + n, sizeof out.text - n, ",%d", seventh);
        else
            std::snprintf(out.text + n, sizeof out.text - n, ",-");
    }
    return out;
}

SetupText diff_text(ByteView data, int64_t setup, int32_t version) {
    SetupText out;
    int a = data.u8(setup + setup::diff_a);
    int b = data.u8(setup + setup::diff_b);
    bool detailed = a >= 17 && b >= 17;
    if (version >= 2 && a == 0) {
        detailed = b == 0;
        if (detailed) a = b = default_diff_byte;
    }
    if (detailed) {
        std::snprintf(out.text, sizeof out.text, "%d/%d,%d/%d", (a >> 4) - 1, (a & 15) - 1, (b >> 4) - 1, (b & 15) - 1);
        return out;
    }
    static constexpr const char* levels[] = {"Low", "Medium", "High"};
    const uint8_t level = data.u8(setup + setup::diff_level);
    std::snprintf(out.text, sizeof out.text, "%s", level < 3 ? levels[level] : "???");
    return out;
}

uint16_t front_arb_value(int index) { return index >= 0 && index < arb_entries ? front_arb_table[index] : 0; }
uint16_t rear_arb_value(int index) { return index >= 0 && index < arb_entries ? rear_arb_table[index] : 0; }

double plank_value_of(uint32_t raw) {
    // 8600 x 65536 is a new plank; one unit shown is 852 x 65536 raw. The
    // difference wraps like the game's unsigned arithmetic.
    const uint32_t worn = 563609600u - raw;
    return worn * 1.7909376833920188e-8;
}

double plank_value(const GameFile& f, int wheel, uint8_t id_byte) {
    const int64_t pos =
        setup::plank_values.at(group_of(f)) + int64_t(setup::plank_wheel_stride) * wheel + 4 * car_index(id_byte);
    return plank_value_of(game_data(f).u32(pos));
}

}  // namespace quelbix
