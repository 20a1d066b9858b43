// Finding and validating the extended lap log behind the game data.
#include <gtest/gtest.h>

#include "container/game_file.h"
#include "gamefile_builder.h"
#include "container/extended_log_trailer.h"

namespace quelbix {
namespace {

namespace b = builder;

// Builds the game bytes for the version, resizes them to game_size when that is nonzero, attaches
// the log and loads the result as a type 14 container. EXPECT is used rather than ASSERT because
// gtest's ASSERT macros need a function returning void, so the file may come back null.
GameFilePtr load_with_log(int version, const b::ExtendedLog& log, std::size_t game_size = 0) {
    b::GameState state(version);
    std::vector<uint8_t> game = state.bytes().vector();
    if (game_size) game.resize(game_size);
    const std::vector<uint8_t> data = log.attach_to(game);
    LoadedFile loaded = load_game_file_from_memory(b::make_game_file(data, b::container_for(version, 14)));
    EXPECT_TRUE(loaded.file) << loaded.error;
    return std::move(loaded.file);
}

TEST(LogTrailer, ChecksumUsesTheLogsSeedAndConstant) {
    // A null pointer with length 0, and any negative length, both checksum to 0.
    EXPECT_EQ(log_checksum(nullptr, 0), 0u);
    const uint8_t one[] = {0xA5};  // XOR with the seed gives 0
    // Once the seed cancels the byte to zero, the result is the constant alone.
    EXPECT_EQ(log_checksum(one, 1), 0x9E3779B9u);
    const uint8_t bytes[] = {1, 2, 3, 250, 0, 77};
    // The builder's own checksum must agree on ordinary bytes.
    EXPECT_EQ(log_checksum(bytes, 6), b::log_checksum(bytes));
    EXPECT_EQ(log_checksum(bytes, -3), 0u);
}

TEST(LogTrailer, AcceptsACompleteLog) {
    b::ExtendedLog log;
    // The log records gp4_102 while the container is built as gp4_100, and the loaded version
    // follows the log.
    log.recorded_version(b::gp4_102).append_record(b::simple_lap_record(30000, 60000, 90000));
    const GameFilePtr file = load_with_log(b::gp4_100, log);
    const int32_t game = static_cast<int32_t>(b::GameState(b::gp4_100).bytes().size());
    EXPECT_EQ(file->data_length, game);
    // data_length stops at the end of the game data, while expanded_length also counts the
    // 171-byte log block and the 73-byte record.
    EXPECT_EQ(file->expanded_length, game + 171 + 73);
    EXPECT_EQ(file->version, gp4_102);
    EXPECT_EQ(file->log_header, file->data + game);
    // The track, session and records sections sit at offsets 52, 120 and 159 from the log header.
    EXPECT_EQ(file->log_track, file->log_header + 52);
    EXPECT_EQ(file->log_session, file->log_header + 120);
    EXPECT_EQ(file->log_records, file->log_header + 159);
    EXPECT_EQ(file->log_records_length, 73);
    EXPECT_EQ(file->log_valid, 1u);
    // Both checksums match, so each flag is 1.
    EXPECT_EQ(file->file_valid, 1u);
}

TEST(LogTrailer, ChecksumMismatchesOnlyClearTheirFlag) {
    b::ExtendedLog bad_log;
    bad_log.corrupt_log_checksum();
    GameFilePtr file = load_with_log(b::gp3_200, bad_log);
    // A bad log checksum still leaves the records located; only log_valid drops to 0.
    EXPECT_NE(file->log_records, nullptr);
    EXPECT_EQ(file->log_valid, 0u);
    EXPECT_EQ(file->file_valid, 1u);

    b::ExtendedLog bad_file;
    bad_file.corrupt_file_checksum();
    file = load_with_log(b::gp3_200, bad_file);
    // A bad checksum over the game data clears only file_valid.
    EXPECT_EQ(file->log_valid, 1u);
    EXPECT_EQ(file->file_valid, 0u);
}

TEST(LogTrailer, LogWithoutStreamIsAccepted) {
    const GameFilePtr file = load_with_log(b::gp3_100, b::ExtendedLog());
    // A log with no records still sets the records pointer, with a length of 0.
    EXPECT_NE(file->log_records, nullptr);
    EXPECT_EQ(file->log_records_length, 0);
}

// With no game data in front of the log the data checksum covers nothing:
// it is 0, and only a recorded 0 is valid.
TEST(LogTrailer, EmptyGameDataChecksumsToZero) {
    // Attaching the log to no game bytes gives a block that holds the log alone.
    std::vector<uint8_t> block = b::ExtendedLog().attach_to({});
    for (const uint32_t recorded : {0u, 5u}) {
        // Byte 36 holds the recorded data checksum, set first to 0 and then to 5.
        block[36] = static_cast<uint8_t>(recorded);
        GameFile file;
        file.data = block.data();
        // The file is built by hand with the whole block as its data, so locate_extended_log must
        // find the log at offset 0.
        file.data_length = file.expanded_length = static_cast<int32_t>(block.size());
        locate_extended_log(file);
        // Once the log is found, the game part shrinks to nothing.
        EXPECT_EQ(file.data_length, 0);
        EXPECT_NE(file.log_records, nullptr);
        EXPECT_EQ(file.file_valid, recorded == 0 ? 1u : 0u);
    }
}

// Each check that fails stops the search and leaves what earlier steps set.
TEST(LogTrailer, StopsAtTheFirstFailedCheck) {
    const int32_t game = static_cast<int32_t>(b::GameState(b::gp3_113).bytes().size());
    struct Case {
        const char* what;
        void (*change)(b::ExtendedLog&);
        // A data_length of -1 means the log was never found, so data_length must equal
        // expanded_length.
        int32_t data_length;
        int32_t version;
        bool header, track, session, records;
    };
    // A bad magic or a bad length sets no pointer. A bad header type sets the header and trims the
    // data but keeps the container's gp3_113. Once the header passes, the recorded gp4_100 is
    // taken even if the major version then fails. Track, session and records are set in turn. An
    // out-of-range recorded version keeps gp3_113, even though every section is set.
    const Case cases[] = {
        {"no magic", [](b::ExtendedLog& l) { l.trailer_magic(0x900D1338); }, -1, gp3_113, false, false, false, false},
        {"length past the block", [](b::ExtendedLog& l) { l.trailer_length(0x7FFFFFFF); }, -1, gp3_113, false, false,
         false, false},
        {"length leaves no room", [](b::ExtendedLog& l) { l.trailer_length(400000); }, -1, gp3_113, false, false, false,
         false},
        {"header type", [](b::ExtendedLog& l) { l.header().u8(0, 9); }, game, gp3_113, true, false, false, false},
        {"major version 0", [](b::ExtendedLog& l) { l.log_version(0, 7); }, game, gp4_100, true, false, false, false},
        {"track type", [](b::ExtendedLog& l) { l.track().u8(0, 3); }, game, gp4_100, true, true, false, false},
        {"session type", [](b::ExtendedLog& l) { l.session().u8(0, 2); }, game, gp4_100, true, true, true, false},
        {"recorded version out of range", [](b::ExtendedLog& l) { l.header().u8(40, 4); }, game, gp3_113, true, true,
         true, true},
    };
    for (const Case& c : cases) {
        b::ExtendedLog log;
        // Every case starts from a log recording gp4_100, so the loaded version shows whether the
        // recorded version was taken.
        log.recorded_version(b::gp4_100);
        c.change(log);
        const GameFilePtr file = load_with_log(b::gp3_113, log);
        ASSERT_TRUE(file) << c.what;
        EXPECT_EQ(file->data_length, c.data_length < 0 ? file->expanded_length : c.data_length) << c.what;
        EXPECT_EQ(file->version, c.version) << c.what;
        EXPECT_EQ(file->log_header != nullptr, c.header) << c.what;
        EXPECT_EQ(file->log_track != nullptr, c.track) << c.what;
        EXPECT_EQ(file->log_session != nullptr, c.session) << c.what;
        EXPECT_EQ(file->log_records != nullptr, c.records) << c.what;
        if (!c.records) {
            // Wherever the records were not located, both validity flags are 0.
            EXPECT_EQ(file->log_valid + file->file_valid, 0u) << c.what;
        }
    }
}

TEST(LogTrailer, RecordedVersionByteMinusOneIsGp3First) {
    b::ExtendedLog log;
    log.recorded_version(b::gp3_100);
    // A gp3_200 file whose log records gp3_100 loads as gp3_100.
    EXPECT_EQ(load_with_log(b::gp3_200, log)->version, gp3_100);
}

}  // namespace
}  // namespace quelbix
