// Game files for the window program's tests, made with the project's game
// file builder and written into a temporary directory.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <span>
#include <vector>

namespace quelbixw::testing {

struct BuiltGame {
    std::vector<uint8_t> file;   // the whole game file
    std::vector<uint8_t> setup;  // the 56 bytes of the reported car's setup
};

// A hotlap of `version` on `track` whose player's car (id 5) has a setup
// with every byte distinct; header byte 5 is `byte5`.
BuiltGame hotlap_with_setup(int version, int track, uint8_t byte5 = 0);

// A saved game whose session has not started: no car is reported, so it
// has no setup to export.
std::vector<uint8_t> saved_game_not_started();

// A container of the right kind whose type is not a hotlap or saved game.
std::vector<uint8_t> car_setup_container();

// Writes `bytes` to `dir`/`name` and gives the path.
QString write_file(const QString& dir, const QString& name, std::span<const uint8_t> bytes);
QByteArray read_file(const QString& path);

}  // namespace quelbixw::testing
