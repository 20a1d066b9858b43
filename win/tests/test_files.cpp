/*
 * Builds game files for the window program's tests with the project's game-file builder and moves
 * bytes to and from disk. hotlap_with_setup fills a game state, writes a known setup into one of
 * the track's setup slots and wraps the state in a game-file container; the two other builders
 * make files with no setup to export. write_file and read_file return an empty result when the
 * file cannot be opened.
 */
#include "test_files.h"

#include <QFile>

#include "car_part_writer.h"
#include "gamefile_builder.h"

namespace quelbixw::testing {

namespace builder = quelbix::builder;

BuiltGame hotlap_with_setup(int version, int track, uint8_t byte5) {
    builder::GameState state(version);
    state.standard_field().track_index(static_cast<uint32_t>(track)).level(3).frame_time(8);
    state.hotlap(true).session_started(true);
    state.player_slot(1, 4).car(1, 4).id_byte(0x85).fuel(150).weight_lb(1305).power(16400);
    state.player_slot(0, 4).car(0, 4).id_byte(0x85).last_lap(25893, 50112, 82874);

    builder::TrackSetupsWriter setups(state, 5, track);
    setups.selected(1);
    BuiltGame game;
    // 7 and 256 share no factor, so the 56 values 3 + 7i are distinct even after wrapping into a
    // byte; for example i = 37 gives 262, stored as 6.
    for (int i = 0; i < 56; ++i) game.setup.push_back(static_cast<uint8_t>(3 + 7 * i));
    // The known bytes go into the selected setup slot, 1, so a test can compare an exported setup
    // with game.setup.
    state.bytes().raw(setups.setup(1).pos(), game.setup);

    builder::ContainerOptions options = builder::container_for(version, 14);
    options.rest[0] = byte5;
    game.file = builder::make_game_file(state.bytes().span(), options);
    return game;
}

std::vector<uint8_t> saved_game_not_started() {
    builder::GameState state(builder::gp3_200);
    state.standard_field().track_index(3).level(1).frame_time(8).race_type(3);
    state.session_code(0x01).session_minutes(60, 0x60);
    return builder::make_game_file(state.bytes().span(), builder::container_for(builder::gp3_200, 8));
}

std::vector<uint8_t> car_setup_container() {
    const std::vector<uint8_t> setup(56, 0x11);
    return builder::make_game_file(setup, builder::container_for(builder::gp3_100, 3, false));
}

// Truncate replaces an existing file completely; a file that cannot be opened gives an empty path.
QString write_file(const QString& dir, const QString& name, std::span<const uint8_t> bytes) {
    const QString path = dir + u'/' + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    return path;
}

// A file that cannot be opened reads as an empty array, which matches no expected content.
QByteArray read_file(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

}  // namespace quelbixw::testing
