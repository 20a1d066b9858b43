/*
 * Implements the per-version accessors of game_state.h. Each one picks a position from the layout
 * tables by version group, or by per-version block row, and reads it through the bounds-checked
 * view from game_data. State-block fields are given at their block-0 positions, and block_address
 * moves them by the difference between block starts. Car records lie at the table start plus slot
 * times the per-version record size. Id bytes become 0-based indices, and car id 0 maps to -1,
 * which the per-car tables answer with zero or empty values.
 */
#include "state/game_state.h"

namespace quelbix {
namespace {

int64_t pos(const GameFile& f, const VersionedPos& p) { return p.at(group_of(f)); }
uint8_t u8_at(const GameFile& f, const VersionedPos& p) { return game_data(f).u8(pos(f, p)); }
uint16_t u16_at(const GameFile& f, const VersionedPos& p) { return game_data(f).u16(pos(f, p)); }

// Masks off the player-flag bits 6 and 7: 0xC5 gives index 4, and id 0 gives -1.
int car_index(uint8_t id_byte) { return (id_byte & 0x3F) - 1; }

// Versions outside 0 to 4 fall back to the GP3 1.00 row, so block addresses stay defined.
const int32_t* block_row(const GameFile& f) {
    const int32_t v = (f.version >= 0 && f.version < 5) ? f.version : 0;
    return layout::block_offsets[v];
}

}  // namespace

// GP3 early has 16 track slots and later versions have 17; car_setup.cpp sizes each car's setup
// block by this count.
int track_count(const GameFile& f) { return group_of(f) == VersionGroup::gp3_early ? 16 : 17; }
uint32_t frame_time_scale(const GameFile& f) { return f.version <= 2 ? 256u : 65536u; }
uint32_t frame_time(const GameFile& f) { return game_data(f).u32(layout::frame_time); }
// Frame time is in 1/256 s up to version 2 and in 1/65536 s after. For example, version 3 with t =
// 2184 gives about 30.0 frames per second, and t = 0 gives 0 instead of dividing by zero.
double frame_rate(const GameFile& f) {
    const uint32_t t = frame_time(f);
    return t == 0 ? 0.0 : double(frame_time_scale(f)) / double(t);
}

int32_t track_index(const GameFile& f) { return game_data(f).s32(layout::track_index); }
int32_t race_type(const GameFile& f) { return game_data(f).s32(layout::race_type); }
int level(const GameFile& f) { return game_data(f).u16(layout::level); }
int spread(const GameFile& f) { return game_data(f).u16(layout::spread); }
int race_distance_percent(const GameFile& f) { return game_data(f).u16(layout::race_distance_percent); }
int qualify_minutes(const GameFile& f) { return game_data(f).u16(layout::qualify_minutes); }
int practice_friday_minutes(const GameFile& f) { return game_data(f).u16(layout::practice_friday_minutes); }
int practice_saturday_minutes(const GameFile& f) { return game_data(f).u16(layout::practice_saturday_minutes); }
int warmup_minutes(const GameFile& f) { return game_data(f).u16(layout::warmup_minutes); }
int weather_custom(const GameFile& f) { return game_data(f).u8(layout::weather_custom) != 0 ? 1 : 0; }
int rain_probability(const GameFile& f) { return game_data(f).u8(layout::rain_probability); }

int hotlap_flag(const GameFile& f) { return u8_at(f, layout::hotlap_flag) != 0 ? 1 : 0; }
int session_started(const GameFile& f) { return u8_at(f, layout::session_started) != 0 ? 1 : 0; }
int race_laps(const GameFile& f) { return u16_at(f, layout::race_laps); }
int race_laps_done(const GameFile& f) { return u16_at(f, layout::race_laps_done); }
int session_minutes_left(const GameFile& f) { return u16_at(f, layout::session_minutes_left); }
int session_minutes(const GameFile& f) { return u16_at(f, layout::session_minutes); }
int session_code(const GameFile& f) { return u8_at(f, layout::session_code); }

int64_t car_number_table(const GameFile& f) { return pos(f, layout::car_number_table); }
int64_t driver_name_table(const GameFile& f) { return pos(f, layout::driver_name_table); }

// Car id 0 returns 0 without touching the table.
int car_number(const GameFile& f, uint8_t id_byte) {
    const int index = car_index(id_byte);
    return index < 0 ? 0 : game_data(f).u8(car_number_table(f) + index);
}

FieldText driver_name(const GameFile& f, uint8_t id_byte) {
    const int index = car_index(id_byte);
    if (index < 0) return FieldText{};
    return field_text(game_data(f), driver_name_table(f) + int64_t(index) * layout::driver_name_size,
                      layout::driver_name_size);
}

// Masking keeps the index between 0 and 255, so the position never falls before the table.
FieldText team_name(const GameFile& f, int team_index) {
    return field_text(game_data(f), pos(f, layout::team_name_table) + (team_index & 0xFF) * layout::team_name_size,
                      layout::team_name_size);
}

FieldText engine_name(const GameFile& f, int team_index) {
    return field_text(game_data(f), pos(f, layout::engine_name_table) + (team_index & 0xFF) * layout::engine_name_size,
                      layout::engine_name_size);
}

uint32_t qualify_lap_time(const GameFile& f, uint8_t id_byte) {
    const int index = car_index(id_byte);
    return index < 0 ? 0 : game_data(f).u32(pos(f, layout::qualify_lap_time) + int64_t(index) * 4);
}

int64_t race_order(const GameFile& f) { return pos(f, layout::race_order); }
int64_t grid_order(const GameFile& f) { return pos(f, layout::grid_order); }
// GP3 early keeps this order in the fixed area, so `block` is ignored there.
int64_t fastest_lap_order(const GameFile& f, int block) {
    if (group_of(f) == VersionGroup::gp3_early) return pos(f, layout::fastest_lap_order);
    return block_address(f, block, pos(f, layout::fastest_lap_order));
}

int find_in_order(const GameFile& f, int64_t order, uint8_t id_byte) {
    const ByteView data = game_data(f);
    for (int i = 0; i < layout::car_slots; ++i) {
        // The contains check stops a table past the data end from matching id byte 0 against the
        // zeros that out-of-range reads return.
        if (data.contains(order + i, 1) && data.u8(order + i) == id_byte) return i;
    }
    return -1;
}

int64_t block_address(const GameFile& f, int block, int64_t block0_pos) {
    const unsigned type = f.file_type();
    if (type == 8 || type == 12 || block < 0 || block > 2) block = 0;
    const int32_t* row = block_row(f);
    return block0_pos + row[block] - row[0];
}

int64_t car_table(const GameFile& f, int block) { return block_address(f, block, pos(f, layout::car_table)); }
int car_record_size(const GameFile& f) { return layout::car_record_size.at(group_of(f)); }

// The slot is not checked here; reads through the returned record are still bounds-checked by the
// view.
CarRecord car_at(const GameFile& f, int block, int slot) {
    return CarRecord{car_table(f, block) + int64_t(slot) * car_record_size(f)};
}

// The stored u32 is 4 plus the record's distance from the table start. For example, in GP4 (record
// size 1052) v = 2108 gives slot 2. The v < 4 test keeps the subtraction from wrapping.
CarRecord player_car(const GameFile& f, int block) {
    const uint32_t v = game_data(f).u32(block_address(f, block, pos(f, layout::player_car_offset)));
    if (v < 4) return CarRecord{};
    const uint32_t distance = v - 4;
    const uint32_t size = static_cast<uint32_t>(car_record_size(f));
    if (distance % size != 0 || distance / size >= uint32_t(layout::car_slots)) return CarRecord{};
    const CarRecord car = car_at(f, block, static_cast<int>(distance / size));
    if (!game_data(f).contains(car.offset, size)) return CarRecord{};
    return car;
}

uint32_t race_time_origin(const GameFile& f, int block) {
    return game_data(f).u32(block_address(f, block, pos(f, layout::race_time_origin)));
}

// Each car field read returns 0 for an absent record.
uint8_t car_u8(const GameFile& f, CarRecord car, int32_t field) {
    return car.exists() ? game_data(f).u8(car.offset + field) : 0;
}
uint16_t car_u16(const GameFile& f, CarRecord car, int32_t field) {
    return car.exists() ? game_data(f).u16(car.offset + field) : 0;
}
uint32_t car_u32(const GameFile& f, CarRecord car, int32_t field) {
    return car.exists() ? game_data(f).u32(car.offset + field) : 0;
}
uint8_t car_id_byte(const GameFile& f, CarRecord car) { return car_u8(f, car, layout::car::car_id); }

// The byte holds twice the 0-based position, so 6 gives 4th place. An absent car reads 0 and so
// gives 1.
int race_position(const GameFile& f, CarRecord car) {
    return (car_u8(f, car, layout::car::position_byte.at(group_of(f))) >> 1) + 1;
}

// Multiplies by the version factor and divides by 16384, rounding to nearest via the +8192. For
// example, GP4 raw 10000 gives (8550000 + 8192) / 16384 = 522.
int power_bhp(const GameFile& f, CarRecord car) {
    static constexpr VersionedPos factor = {800, 810, 855};
    const int64_t p = car_u16(f, car, layout::car::power);
    return static_cast<int>((factor.at(group_of(f)) * p + 8192) / 16384);
}

// Converts pounds to kilograms, so 1300 lb gives about 589.67 kg.
double weight_kg(const GameFile& f, CarRecord car) { return car_u16(f, car, layout::car::weight) * 0.45359; }

}  // namespace quelbix
