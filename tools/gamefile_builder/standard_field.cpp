// A full field of 22 cars with invented drivers and teams, as a league's
// saved games carry them. One driver's name holds Windows-1252 letters.
#include "gamefile_builder.h"

namespace quelbix::builder {
namespace {

// clang-format off
constexpr const char* drivers[22] = {
    "Aron Vestergaard", "Lio Marchetti", "Tomasz Rehberg", "Kai Lindqvist", "Jules Armand",
    "Pedro Salvatierra", "Niall O'Brannon", "Sven Ekholm", "Luca Benedetti", "Ravi Castellan",
    "Ben Hollister", "Matteo Graziani", "J\xF6rg St\xE5hl", "Emil Dorsey", "Hugo Lamarre",
    "Oskar Brenner", "Dario Fenwick", "Yuki Halvorsen", "Marco Vitali", "Felix Adeyemi",
    "Tim Okonkwo", "Ivo Petrakis"};
constexpr const char* teams[11] = {
    "Falcon", "Redline", "Meridian", "Northstar", "Vortex", "Arrowhead",
    "Kestrel", "Solano", "Tempest", "Granite", "Halcyon"};
constexpr const char* engines[11] = {
    "Hartmann V10", "Corvane V10", "Ostra V10", "Hartmann V10", "Brisa V10", "Kessler V10",
    "Corvane V10", "Ostra V10", "Brisa V10", "Kessler V10", "Valto V10"};
constexpr uint8_t numbers[22] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23};
// clang-format on

}  // namespace

GameState& GameState::standard_field() {
    for (int id = 1; id <= 22; ++id) {
        car_number(id, numbers[id - 1]);
        driver_name(id, drivers[id - 1]);
    }
    for (int t = 0; t < 11; ++t) team(t, teams[t], engines[t]);
    return *this;
}

}  // namespace quelbix::builder
