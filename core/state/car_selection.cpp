/*
 * Picks the timing, player and leader cars from a game file. session_facts gathers the session
 * code, whether the session has started and its race type. select_cars uses those facts: when a
 * started session has no timing car, it searches the slots for records whose id byte carries a
 * player flag, and in a started session it finds the leader by matching the id byte read at
 * race_order.
 */
#include "state/car_selection.h"

namespace quelbix {
namespace {

constexpr uint8_t player_flags = 0xC0;

// First record of the block, slots 0 to 21, whose id byte matches.
template <typename Match>
CarRecord first_car(const GameFile& f, int block, Match match) {
    // The first slot whose id byte satisfies match wins. When none does, a default CarRecord is
    // returned.
    for (int slot = 0; slot < layout::car_slots; ++slot) {
        const CarRecord car = car_at(f, block, slot);
        if (match(car_id_byte(f, car))) return car;
    }
    return CarRecord{};
}

// True when the id byte has any bit of player_flags set.
bool has_player_flag(uint8_t id_byte) { return (id_byte & player_flags) != 0; }

}  // namespace

SessionFacts session_facts(const GameFile& f) {
    SessionFacts session;
    session.code = session_code(f);
    session.started = session_started(f) != 0;
    const unsigned type = f.file_type();
    // File types 5 and 9 take race type 0 without calling race_type.
    session.race_type = (type == 5 || type == 9) ? 0 : race_type(f);
    return session;
}

CarSelection select_cars(const GameFile& f, const SessionFacts& session) {
    CarSelection cars;
    // Read up front so that the block-1 search below replaces it only when it is missing.
    CarRecord hotlap_car = player_car(f, 1);
    cars.timing = player_car(f, 0);
    cars.session_code = session.code;
    if (!cars.timing.exists() && session.started) {
        // Records that the fallback search ran.
        cars.car_searched = true;
        if (!hotlap_car.exists()) hotlap_car = first_car(f, 1, has_player_flag);
        cars.timing = first_car(f, 0, has_player_flag);
    }
    if (session.started) {
        const uint8_t leader_id = game_data(f).u8(race_order(f));
        cars.leader = first_car(f, 0, [leader_id](uint8_t id) { return id == leader_id; });
    }
    // When hotlap_flag is set, the block-1 car becomes the player car; otherwise the timing car
    // does.
    cars.player = hotlap_flag(f) ? hotlap_car : cars.timing;
    return cars;
}

}  // namespace quelbix
