/*
 * Finds the player's car setup in use: session facts choose the cars, the player's car id byte
 * picks that car's track setups and the selected one, and the setup's position is returned only
 * when the session has started, the player's car exists, and all car_setup_size bytes lie inside
 * the game data.
 */
#include "state/player_setup.h"

#include "state/car_selection.h"
#include "state/car_setup.h"
#include "state/car_setup_layout.h"

namespace quelbix {

std::optional<PlayerSetup> player_setup(const GameFile& f) {
    const SessionFacts session = session_facts(f);
    const CarSelection cars = select_cars(f, session);
    if (!session.started || !cars.player.exists()) return std::nullopt;
    const uint8_t id_byte = car_id_byte(f, cars.player);
    const int64_t setup = car_setup_at(f, id_byte, selected_setup(game_data(f), track_setups(f, id_byte)));
    if (!game_data(f).contains(setup, layout::setup::car_setup_size)) return std::nullopt;
    return PlayerSetup{setup, static_cast<uint32_t>(track_index(f))};
}

}  // namespace quelbix
