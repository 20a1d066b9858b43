// Loading a game file: container checks, checksum forms, expansion and
// version detection.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "container/game_file.h"
#include "gamefile_builder.h"
#include "open_watch.h"
#include "round/rules.h"

namespace quelbix {
namespace {

namespace b = builder;

// Pairs the loaded file with the loader's message, so a failing assertion can print why the load
// failed.
struct Loaded {
    GameFilePtr file;
    std::string message;
};

// Moves the file out of the LoadedFile and copies its error string, which is empty on success.
Loaded load(const std::vector<uint8_t>& bytes) {
    LoadedFile loaded = load_game_file_from_memory(bytes);
    return {std::move(loaded.file), loaded.error};
}

// Builds a hotlap game state whose track index is 5 and wraps it in a container. The tests below
// find that 5 at data byte 4.
std::vector<uint8_t> hotlap_file(int version, b::ContainerOptions options) {
    b::GameState state(version);
    state.hotlap(true).track_index(5);
    return b::make_game_file(state.bytes().span(), options);
}

TEST(Loader, LoadsCompressedAndStoredDataAlike) {
    for (const bool compressed : {true, false}) {
        // Each pass builds a gp3_113 container of file type 14, once compressed and once stored.
        const Loaded loaded = load(hotlap_file(b::gp3_113, b::container_for(b::gp3_113, 14, compressed)));
        ASSERT_TRUE(loaded.file) << loaded.message;
        EXPECT_EQ(loaded.message, "");
        EXPECT_EQ(loaded.file->version, gp3_113);
        // The data length equals the plain state's size in both passes, so compressed data is
        // expanded back to the same bytes.
        EXPECT_EQ(loaded.file->data_length, static_cast<int32_t>(b::GameState(b::gp3_113).bytes().size()));
        EXPECT_EQ(loaded.file->data[4], 5);
        EXPECT_EQ(loaded.file->file_type(), 14);
        // No extended log follows the game data, so no records are located.
        EXPECT_EQ(loaded.file->log_records, nullptr);
    }
}

TEST(Loader, AcceptsBothMagicsAndIgnoresBitSix) {
    b::ContainerOptions options = b::container_for(b::gp3_200, 14);
    // The alternative magic, together with a set bit six, must still load as a gp3_200 hotlap.
    options.magic = 0xabadfeed;
    options.bit6 = true;
    const Loaded loaded = load(hotlap_file(b::gp3_200, options));
    ASSERT_TRUE(loaded.file) << loaded.message;
    EXPECT_EQ(loaded.file->version, gp3_200);
    // Header byte 4 is kept as stored, set bit included; only the type check disregards that bit.
    EXPECT_EQ(loaded.file->header[4], 0xCE);
}

// The version word, and for word 81 the checksum form, give the version.
TEST(Loader, DetectsVersionFromWordAndChecksumForm) {
    struct Case {
        uint16_t word;
        bool adjusted;
        int32_t version;
    };
    // Every case is built as gp3_100 with file type 8, so only the version word and the checksum
    // form differ. Word 81 gives gp3_100 with the plain pair and gp4_100 with the adjusted one.
    // Word 94 gives gp3_113 with either form. Words 181 and 83 are tried only with the plain pair.
    const Case cases[] = {{81, false, gp3_100}, {81, true, gp4_100},   {94, false, gp3_113},
                          {94, true, gp3_113},  {181, false, gp3_200}, {83, false, gp4_100}};
    for (const Case& c : cases) {
        b::GameState state(b::gp3_100);
        state.version_word(c.word);
        b::ContainerOptions options = b::container_for(b::gp3_100, 8);
        options.adjusted_checksum = c.adjusted;
        const Loaded loaded = load(b::make_game_file(state.bytes().span(), options));
        ASSERT_TRUE(loaded.file) << "word " << c.word << ": " << loaded.message;
        EXPECT_EQ(loaded.file->version, c.version) << "word " << c.word << " adjusted " << c.adjusted;
        // File type 8 is accepted as well as 14.
        EXPECT_EQ(loaded.file->file_type(), 8);
    }
}

TEST(Loader, RejectsWithTheReason) {
    const std::vector<uint8_t> good = hotlap_file(b::gp4_100, b::container_for(b::gp4_100, 14));
    // Each call copies the good gp4_100 file, applies one change and returns only the message.
    auto with = [&](auto change) {
        std::vector<uint8_t> bytes = good;
        change(bytes);
        return load(bytes).message;
    };
    // Flipping one bit of byte 0 spoils the magic.
    EXPECT_EQ(with([](auto& f) { f[0] ^= 1; }), "not a GPx data file");
    // A value of 0x8A at byte 4 is outside the types the loader accepts.
    EXPECT_EQ(with([](auto& f) { f[4] = 0x8A; }), "not a GPx hotlap or saved game");
    // Each of these types gets the same refusal as a foreign byte 4, while types 8 and 14 load
    // elsewhere in these tests.
    for (const uint8_t type : {0, 1, 2, 3, 4, 10, 13, 16, 17, 18, 20, 63}) {
        b::GameState state(b::gp3_100);
        EXPECT_EQ(load(b::make_game_file(state.bytes().span(), b::container_for(b::gp3_100, type))).message,
                  "not a GPx hotlap or saved game")
            << "type " << int(type);
    }
    // Positions 5, 18 and 31 each get one bit flipped, and all three fail the checksum. Unlike the
    // other reasons, this message ends in a newline.
    for (std::size_t pos = 5; pos < 32; pos += 13)
        EXPECT_EQ(with([pos](auto& f) { f[pos] ^= 0x20; }), "checksum error (file is corrupt or truncated)\n");
    // Losing one byte at the end is still reported as a checksum error, not as a file that is too
    // short.
    EXPECT_EQ(with([](auto& f) { f.pop_back(); }), "checksum error (file is corrupt or truncated)\n");
    // At 35 bytes, and again at 32, the file is refused on its length.
    EXPECT_EQ(with([](auto& f) { f.resize(35); }), "file too short to be a GPx data file");
    EXPECT_EQ(with([](auto& f) { f.resize(32); }), "file too short to be a GPx data file");
}

TEST(Loader, RejectsAPairThatMatchesOnlyHalfAdjusted) {
    // The last two bytes are read as a little-endian word, and 0x8465 is added to that word alone.
    // Only one word of the pair then carries the adjustment, so the load must fail.
    std::vector<uint8_t> bytes = hotlap_file(b::gp3_100, b::container_for(b::gp3_100, 14));
    const std::size_t end = bytes.size();
    const uint16_t word_b = static_cast<uint16_t>(bytes[end - 2] | (bytes[end - 1] << 8)) + 0x8465;
    bytes[end - 2] = static_cast<uint8_t>(word_b);
    bytes[end - 1] = static_cast<uint8_t>(word_b >> 8);
    EXPECT_EQ(load(bytes).message, "checksum error (file is corrupt or truncated)\n");
}

TEST(Loader, RejectsAnUnknownVersionWord) {
    b::GameState state(b::gp3_100);
    // Word 82 lies between the known words 81 and 83 but is neither.
    state.version_word(82);
    EXPECT_EQ(load(b::make_game_file(state.bytes().span(), b::container_for(b::gp3_100, 14))).message,
              "could not determine file version\n");
    // One byte of data holds no version word.
    const std::vector<uint8_t> one_byte = {81};
    // The container is stored, not compressed, so the single byte reaches version detection as it
    // is, and a word needs two bytes.
    EXPECT_EQ(load(b::make_container(one_byte, b::container_for(b::gp3_100, 14, false))).message,
              "could not determine file version\n");
}

// Data marked compressed whose expansion yields nothing keeps its stored
// bytes, and their first word decides the version.
TEST(Loader, CompressedDataThatExpandsToNothingStaysAsStored) {
    // Flag byte 0x51 announces a reference that the input cuts off.
    const std::vector<uint8_t> stored = {0x51, 0x00};
    // The gp4_100 container sets the compressed flag over the two raw bytes.
    b::ContainerOptions options = b::container_for(b::gp4_100, 14, true);
    const Loaded loaded = load(b::make_container(stored, options));
    ASSERT_TRUE(loaded.file) << loaded.message;
    // Both stored bytes are kept, and 0x51 followed by 0x00 reads as the little-endian word 81.
    EXPECT_EQ(loaded.file->data_length, 2);
    EXPECT_EQ(loaded.file->version, gp4_100);  // word 81 with the adjusted pair
}

TEST(Loader, ReportsFileErrors) {
    // A missing file is reported with its path in quotes, followed by the system's error text.
    LoadedFile loaded = load_game_file("/nonexistent/dir/x.hot");
    EXPECT_FALSE(loaded.file);
    EXPECT_EQ(loaded.error, "could not open file '/nonexistent/dir/x.hot': No such file or directory");

    // The directory has a fixed name under the system temporary directory and is removed at the
    // end of the test.
    const auto dir = std::filesystem::temp_directory_path() / "quelbix_loader_test";
    std::filesystem::create_directories(dir);
    const auto short_path = dir / "short.hot";
    // Twenty bytes fail on length, just as they do with the in-memory loader.
    std::ofstream(short_path, std::ios::binary) << std::string(20, 'x');
    loaded = load_game_file(short_path);
    EXPECT_FALSE(loaded.file);
    EXPECT_EQ(loaded.error, "file too short to be a GPx data file");

    const auto good_path = dir / "good.hot";
    const std::vector<uint8_t> good = hotlap_file(b::gp4_100, b::container_for(b::gp4_100, 14));
    // A valid container written to disk loads the same way as one held in memory.
    std::ofstream(good_path, std::ios::binary).write(reinterpret_cast<const char*>(good.data()), good.size());
    loaded = load_game_file(good_path);
    ASSERT_TRUE(loaded.file) << loaded.error;
    EXPECT_EQ(loaded.error, "");
    EXPECT_EQ(loaded.file->version, gp4_100);

    // A directory opens but cannot be read.
    loaded = load_game_file(dir);
    EXPECT_FALSE(loaded.file);
    EXPECT_EQ(loaded.error, "could not read file '" + dir.string() + "': Is a directory");
    // remove_all deletes the directory together with both files written into it.
    std::filesystem::remove_all(dir);
}

// A file is judged by its size and header before it is read: one larger than
// any game writes (a 2 GiB sparse file) and one with a foreign header are
// refused after a few bytes, however large they are.
TEST(Loader, JudgesSizeAndHeaderBeforeReading) {
    // The process id keeps concurrent runs from sharing the directory.
    const auto dir = std::filesystem::temp_directory_path() / ("quelbix_loader_size_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const auto sparse = dir / ".hlf";
    std::ofstream(sparse, std::ios::binary) << "";
    // 2147483648 is 2^31 bytes, and the expected error quotes that size back.
    std::filesystem::resize_file(sparse, 2147483648u);
    const auto foreign = dir / "foreign.hlf";
    // Four MiB of 'x' carry no valid header.
    std::ofstream(foreign, std::ios::binary) << std::string(4 << 20, 'x');
    const auto real = dir / "real.hlf";
    const std::vector<uint8_t> good = hotlap_file(b::gp4_100, b::container_for(b::gp4_100, 14));
    std::ofstream(real, std::ios::binary).write(reinterpret_cast<const char*>(good.data()), good.size());

    struct Case {
        std::filesystem::path path;
        std::string error;
        // The most bytes the load may read: none for the oversized file, the 32 header bytes for
        // the foreign one, and the whole file for the real one.
        long long most_read;
    };
    const Case cases[] = {
        {sparse, "too large to be a game file (2147483648 bytes)", 0},
        {foreign, "not a GPx data file", 32},
        {real, "", static_cast<long long>(good.size())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        const long long before = testing::bytes_read_by_this_process();
        ASSERT_GE(before, 0);
        const LoadedFile loaded = load_game_file(c.path);
        const long long read = testing::bytes_read_by_this_process() - before;
        EXPECT_EQ(loaded.error, c.error);
        // A file comes back exactly when the error is empty.
        EXPECT_EQ(loaded.file != nullptr, c.error.empty());
        EXPECT_LE(read, c.most_read + 1024);  // reading /proc/self/io counts too
    }
    std::filesystem::remove_all(dir);
}

// A FIFO named as a game file or a rules file is refused by its type alone,
// never opened: opening it would release a writer waiting on it.
TEST(Loader, NeverOpensAFifo) {
    const auto fifo = std::filesystem::temp_directory_path() / ("quelbix_loader_fifo_" + std::to_string(getpid()));
    // Removes a FIFO left under the same name, since mkfifo fails if the name already exists.
    std::filesystem::remove(fifo);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The watch must be active before either loader runs, or opened() below could not show that
    // the FIFO stayed unopened.
    testing::OpenWatch watch(fifo.string());
    ASSERT_TRUE(watch.watching());
    EXPECT_EQ(load_game_file(fifo).error, "could not read file '" + fifo.string() + "': not a regular file");
    // The rules reader words the same refusal in its own format, prefixed with "rules".
    EXPECT_EQ(read_rules_file(fifo).error, "rules " + fifo.string() + ": not a regular file");
    EXPECT_FALSE(watch.opened());
    std::filesystem::remove(fifo);
}

TEST(Loader, CutsAnOverlongPathInItsMessage) {
    // With a path of 813 bytes the message would run past its limit, so it is cut to exactly
    // loader_message_size - 1 bytes.
    const std::string path = "/nonexistent/" + std::string(800, 'p');
    const LoadedFile loaded = load_game_file(path);
    EXPECT_FALSE(loaded.file);
    EXPECT_EQ(loaded.error.size(), loader_message_size - 1);
}

}  // namespace
}  // namespace quelbix
