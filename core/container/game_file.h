// The loaded game file: container header, expanded game data and where the
// extended lap log lies inside it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace quelbix {

// Game versions as the report names them; the loader yields 0 to 3, the
// extended lap log may record 4.
enum GameVersion : int32_t {
    gp3_100 = 0,
    gp3_113 = 1,
    gp3_200 = 2,
    gp4_100 = 3,
    gp4_102 = 4,
};
constexpr int32_t game_version_count = 5;
const char* game_version_name(int32_t version);

// The loader's messages are at most this long, less one.
constexpr std::size_t loader_message_size = 512;

// The largest file taken for a game file; a larger one is refused by its
// size, before it is read. The game's own data is under 400 KB in every
// version (GP4's game state, the largest, is 382 KB expanded), and the lap
// log the add-on appends holds one 73-byte record per car and lap, with a
// 22-byte record per pit stop and a 20-byte one per crash: a full field of
// 22 cars over 255 laps (the log counts laps in a byte) adds about 650 KB.
// Stored uncompressed, the largest real file stays near 1 MiB; 8 MiB leaves
// room for longer sessions (3,000 laps of a full field) and keeps the memory
// of a round at most this, and its expansion, per thread.
constexpr int64_t largest_game_file = int64_t(8) << 20;

// The first word of every file the games write (GP4 writes either).
constexpr uint32_t gp3_file_magic = 0x853da1be;
constexpr uint32_t gp4_file_magic = 0xabadfeed;

// The first two letters of the extensions of hotlaps (hl) and saved games;
// the third letter names the track.
constexpr std::array<std::string_view, 5> game_file_kinds = {"hl", "up", "ra", "qr", "ch"};

struct GameFile {
    std::array<uint8_t, 32> header{};  // the file's first 32 bytes as read
    const uint8_t* data = nullptr;     // expanded game data (inside `storage`)
    int32_t data_length = 0;           // game's own data; the log is cut off
    int32_t version = 0;               // GameVersion, 0 to 4
    uint32_t log_valid = 0;
    uint32_t file_valid = 0;
    const uint8_t* log_records = nullptr;  // non-null: the whole log was accepted
    int32_t log_records_length = 0;
    const uint8_t* log_header = nullptr;
    const uint8_t* log_track = nullptr;
    const uint8_t* log_session = nullptr;

    // Length of the whole expanded data block, log and trailer included;
    // every read of the log is checked against it.
    int32_t expanded_length = 0;
    // Owns the bytes `data` points into.
    std::unique_ptr<uint8_t[]> storage;

    // File type: bits 0-5 of the type byte.
    uint8_t file_type() const { return header[4] & 0x3F; }
};

void free_game_file(GameFile* file);

struct GameFileDeleter {
    void operator()(GameFile* file) const { free_game_file(file); }
};
using GameFilePtr = std::unique_ptr<GameFile, GameFileDeleter>;

// The loaded file, or none and the reason (a few messages end in a line
// feed: the console shows them with a blank line after them).
struct LoadedFile {
    GameFilePtr file;
    std::string error;
};

// Reads, verifies and expands the game file at `path`: a regular file only.
LoadedFile load_game_file(const std::string& path);

// The same checks over a file image already in memory (whole file: header,
// data and checksum words).
LoadedFile load_game_file_from_memory(std::span<const uint8_t> bytes);

// The loader's message refusing a file of `size` bytes by its size alone
// (too short, or larger than largest_game_file), or an empty text: for a
// file whose bytes were never read (the page in a browser reads none larger
// than a game file).
std::string size_refusal(int64_t size);

}  // namespace quelbix
