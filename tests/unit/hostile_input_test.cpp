// Files from strangers: truncated, garbage behind a valid checksum, absurd
// log trailers, player offsets anywhere, impossible car ids, broken LZ
// streams. Every one must load or be rejected, and report without reading
// outside its buffers (the sanitizer build checks that) and with sane text.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "container/game_file.h"
#include "gamefile_builder.h"
#include "recording_sink.h"
#include "sample_files.h"

namespace quelbix {
namespace {

namespace b = builder;

// Loads the image and reports it in every mode; returns whether it loaded.
bool load_and_report_everything(const std::vector<uint8_t>& image) {
    const LoadedFile loaded = load_game_file_from_memory(image);
    const GameFile* file = loaded.file.get();
    if (!file) {
        EXPECT_FALSE(loaded.error.empty()) << "a rejected file must say why";
        return false;
    }
    for (int keyed = 0; keyed <= 1; ++keyed) {
        for (int verbosity = 0; verbosity <= 5; ++verbosity) {
            const std::string out = testing::report_of(*file, verbosity, keyed);
            EXPECT_EQ(out.find('\0'), std::string::npos);
            EXPECT_LT(out.size(), 8u << 20);
        }
    }
    return true;
}

std::vector<uint8_t> container(const std::vector<uint8_t>& data, int version, bool compressed = false) {
    return b::make_game_file(data, b::container_for(version, 14, compressed));
}

// The game data of a sample with a log, truncated at many lengths and given
// a valid checksum again.
TEST(HostileInput, TruncatedGameDataAtManyLengths) {
    b::GameState state(b::gp4_100);
    state.standard_field().hotlap(true).session_started(true).player_slot(1, 3).player_slot(0, 3);
    state.car(1, 3).id_byte(0xC4);
    state.car(0, 3).id_byte(0xC4);
    b::ExtendedLog log;
    log.append_record(b::simple_lap_record(1, 2, 3));
    const std::vector<uint8_t> full = log.attach_to(state.bytes().span());
    int loaded = 0;
    for (std::size_t length = 2; length < full.size(); length = length * 5 / 4 + 7) {
        const std::vector<uint8_t> cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(length));
        loaded += load_and_report_everything(container(cut, b::gp4_100));
    }
    // Trailer and fixed records cut at every byte.
    for (std::size_t drop = 1; drop < 200; ++drop) {
        const std::vector<uint8_t> cut(full.begin(), full.end() - static_cast<std::ptrdiff_t>(drop));
        loaded += load_and_report_everything(container(cut, b::gp4_100));
    }
    EXPECT_GT(loaded, 200);
}

TEST(HostileInput, GarbageBehindAValidChecksumAndVersionWord) {
    std::mt19937 random(12345);
    for (const uint16_t word : {81, 83, 94, 181}) {
        for (const std::size_t size : {2u, 100u, 90000u, 400000u}) {
            std::vector<uint8_t> data(size);
            for (auto& byte : data) byte = static_cast<uint8_t>(random());
            data[0] = static_cast<uint8_t>(word);
            data[1] = static_cast<uint8_t>(word >> 8);
            EXPECT_TRUE(load_and_report_everything(container(data, b::gp3_100))) << word << " " << size;
        }
    }
}

TEST(HostileInput, AbsurdLogTrailers) {
    const b::GameState state(b::gp3_200);
    const std::vector<uint32_t> lengths = {0,
                                           1,
                                           171,
                                           0x7FFFFFFF,
                                           0x80000000u,
                                           0xFFFFFFFF,
                                           static_cast<uint32_t>(state.bytes().size()) - 1,
                                           static_cast<uint32_t>(state.bytes().size()) + 1};
    for (const uint32_t length : lengths) {
        b::ExtendedLog log;
        log.trailer_length(length).append_record(b::simple_lap_record(1, 2, 3));
        EXPECT_TRUE(load_and_report_everything(container(log.attach_to(state.bytes().span()), b::gp3_200))) << length;
    }
    // A stream of garbage records, and records cut at the trailer.
    std::mt19937 random(99);
    for (int round = 0; round < 20; ++round) {
        b::ExtendedLog log;
        std::vector<uint8_t> junk(static_cast<std::size_t>(random() % 3000));
        for (auto& byte : junk) byte = static_cast<uint8_t>(random() % 8);
        log.append_record(junk);
        EXPECT_TRUE(load_and_report_everything(container(log.attach_to(state.bytes().span()), b::gp3_200)));
    }
}

TEST(HostileInput, PlayerOffsetsAndCarIdsAnywhere) {
    std::mt19937 random(7);
    for (int version = 0; version < 4; ++version) {
        for (int round = 0; round < 12; ++round) {
            b::GameState state(version);
            state.hotlap(round % 2 == 0).session_started(true).session_code(round % 3 == 0 ? 0x80 : 0x44);
            state.player_car_offset(0, round < 4 ? random() : static_cast<uint32_t>(random() % 30000));
            state.player_car_offset(1, static_cast<uint32_t>(4 + (random() % 22) * state.car_record_size()));
            for (int slot = 0; slot < 22; ++slot) {
                // Car ids 0 and 23 to 63, with and without player flags.
                const uint8_t id = static_cast<uint8_t>(slot % 3 == 0 ? 0 : 22 + random() % 42);
                state.car(0, slot).id_byte(static_cast<uint8_t>(id | (random() % 4) << 6));
                state.car(1, slot)
                    .id_byte(static_cast<uint8_t>(id | 0xC0))
                    .failure(static_cast<uint8_t>(random()), static_cast<uint8_t>(random()),
                             static_cast<uint8_t>(random()));
            }
            const std::vector<uint8_t> order(22, static_cast<uint8_t>(random()));
            state.race_order(order).grid_order(order).track_index(random()).level(static_cast<uint16_t>(random()));
            EXPECT_TRUE(load_and_report_everything(container(state.bytes().vector(), version, true)));
        }
    }
}

TEST(HostileInput, BrokenLzStreams) {
    std::mt19937 random(3);
    const std::vector<std::vector<uint8_t>> streams = {
        {0x51, 0x00},                    // reference cut after its first byte
        {0x51, 0x00, 0xFF, 0xFF},        // version word, then a reference far before the start
        {0x00, 0x51, 0x00, 0x01},        // literals, then stops mid-group
        {0xFF, 0x01, 0xE0, 0x01, 0xE0},  // references before any output
    };
    for (const auto& stream : streams)
        load_and_report_everything(b::make_container(stream, b::container_for(b::gp3_100, 14, true)));
    // Valid compressed samples with bytes flipped inside the stream.
    for (const auto& sample : b::sample_files()) {
        std::vector<uint8_t> stored(sample.bytes.begin() + 32, sample.bytes.end() - 4);
        for (int flip = 0; flip < 8; ++flip)
            stored[random() % stored.size()] ^= static_cast<uint8_t>(1 + random() % 255);
        b::ContainerOptions options = b::container_for(b::gp3_100, sample.bytes[4] & 0x3F, true);
        load_and_report_everything(b::make_container(stored, options));
    }
}

}  // namespace
}  // namespace quelbix
