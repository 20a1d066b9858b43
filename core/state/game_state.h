// Per-version access to the game state inside a file's expanded data. The
// report never computes a position itself: it asks these accessors, which
// pick the position by the file's game version and read it through a
// bounds-checked view (a field outside the data reads as 0, a name as empty).
#pragma once

#include <cstdint>

#include "container/byte_view.h"
#include "container/game_file.h"
#include "state/game_state_layout.h"
#include "state/time_text.h"

namespace quelbix {

// A car record in a state block's car table, by its position in the data;
// none when `offset` is negative.
struct CarRecord {
    int64_t offset = -1;
    bool exists() const { return offset >= 0; }
    bool operator==(const CarRecord&) const = default;
};

// Session codes.
constexpr int session_unlimited_practice = 0x00;
constexpr int session_warmup = 0x02;
constexpr int session_race = 0x80;

inline ByteView game_data(const GameFile& f) { return ByteView{f.data, f.data_length}; }
inline VersionGroup group_of(const GameFile& f) { return version_group(f.version); }

int track_count(const GameFile& f);
uint32_t frame_time_scale(const GameFile& f);
uint32_t frame_time(const GameFile& f);
double frame_rate(const GameFile& f);

// Leading fields.
int32_t track_index(const GameFile& f);
int32_t race_type(const GameFile& f);
int level(const GameFile& f);
int spread(const GameFile& f);
int race_distance_percent(const GameFile& f);
int qualify_minutes(const GameFile& f);
int practice_friday_minutes(const GameFile& f);
int practice_saturday_minutes(const GameFile& f);
int warmup_minutes(const GameFile& f);
int weather_custom(const GameFile& f);
int rain_probability(const GameFile& f);

// Session fields.
int hotlap_flag(const GameFile& f);
int session_started(const GameFile& f);
int race_laps(const GameFile& f);
int race_laps_done(const GameFile& f);
int session_minutes_left(const GameFile& f);
int session_minutes(const GameFile& f);
int session_code(const GameFile& f);

// Per-car tables, by id byte (bits 6 and 7 ignored). Car id 0 names no car:
// number 0, empty names, no qualifying time.
int64_t car_number_table(const GameFile& f);
int64_t driver_name_table(const GameFile& f);
int car_number(const GameFile& f, uint8_t id_byte);
FieldText driver_name(const GameFile& f, uint8_t id_byte);
FieldText team_name(const GameFile& f, int team_index);
FieldText engine_name(const GameFile& f, int team_index);
uint32_t qualify_lap_time(const GameFile& f, uint8_t id_byte);

// Order arrays: 22 whole id bytes. Positions in the data.
int64_t race_order(const GameFile& f);
int64_t grid_order(const GameFile& f);
int64_t fastest_lap_order(const GameFile& f, int block);
// 0-based index of the first byte equal to `id_byte`, or -1.
int find_in_order(const GameFile& f, int64_t order, uint8_t id_byte);

// State blocks. Files of type 8 and 12 have a single block: every block
// request gives block 0.
int64_t block_address(const GameFile& f, int block, int64_t block0_pos);
int64_t car_table(const GameFile& f, int block);
int car_record_size(const GameFile& f);
CarRecord car_at(const GameFile& f, int block, int slot);
// The block's player record, or none. The stored offset counts only when it
// points at the start of one of the 22 records and the record lies inside
// the data.
CarRecord player_car(const GameFile& f, int block);
uint32_t race_time_origin(const GameFile& f, int block);

// Car record fields.
uint8_t car_u8(const GameFile& f, CarRecord car, int32_t field);
uint16_t car_u16(const GameFile& f, CarRecord car, int32_t field);
uint32_t car_u32(const GameFile& f, CarRecord car, int32_t field);
uint8_t car_id_byte(const GameFile& f, CarRecord car);
int race_position(const GameFile& f, CarRecord car);
int power_bhp(const GameFile& f, CarRecord car);
double weight_kg(const GameFile& f, CarRecord car);

}  // namespace quelbix
