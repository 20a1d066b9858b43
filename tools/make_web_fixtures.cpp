// Writes, into one folder, every game file the project builds for its tests
// beside the shipped samples: the built 22-car race, the three files whose
// log reports are kept as goldens, hotlaps with awkward driver and file
// names, and damaged files of every kind the loader refuses. The page's
// module is compared with `quelbix` over them and over examples/.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "built_race.h"
#include "gamefile_builder.h"
#include "golden_log_files.h"
#include "league_round.h"
#include "sample_files.h"

namespace {

namespace b = quelbix::builder;

struct Fixture {
    std::string name;
    std::vector<uint8_t> bytes;
};

std::vector<uint8_t> with_byte_flipped(std::vector<uint8_t> bytes, std::size_t pos) {
    bytes.at(pos) ^= 0x5A;
    return bytes;
}

std::vector<Fixture> fixtures() {
    std::vector<Fixture> all;
    all.push_back({"built_race.cha", b::built_race_file()});
    for (b::SampleFile& file : b::golden_log_files()) all.push_back({file.name, std::move(file.bytes)});

    // Driver names from strangers: Windows-1252 letters, and control bytes
    // that must not reach a terminal or forge a line. File names with a
    // blank and with letters beyond ASCII.
    b::HotlapSubmission accented{
        .file = "accented.hlf", .car_id = 3, .driver_name = "J\xF6rg M\xFCller \x80", .description = ""};
    all.push_back({"Kaï's lap 2.hlf", b::hotlap_submission_file(accented)});
    b::HotlapSubmission controls{
        .file = "controls.hlf", .car_id = 5, .driver_name = "Evil\x1B[31m\nName", .description = ""};
    all.push_back({"control bytes.hlf", b::hotlap_submission_file(controls)});
    b::HotlapSubmission gp3{
        .file = "gp3.hlq", .car_id = 8, .recorded_version = 2, .state_version = 2, .description = ""};
    all.push_back({"gp3_200_round.hlq", b::hotlap_submission_file(gp3)});

    // Damaged files, one for each reason the loader gives.
    const std::vector<uint8_t> sample = b::sample_files().front().bytes;
    all.push_back({"empty.hlf", {}});
    all.push_back({"short.hlf", std::vector<uint8_t>(sample.begin(), sample.begin() + 35)});
    all.push_back(
        {"not_a_game_file.txt", {'l', 'a', 'p', ' ', 't', 'i', 'm', 'e', 's', '\n', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                 0,   0,   0,   0,   0,   0,   0,   0,   0,   0,    0, 0, 0, 0, 0, 0, 0, 0, 0, 0}});
    all.push_back({"checksum_broken.hlf", with_byte_flipped(sample, sample.size() / 2)});
    all.push_back({"cut_short.hlf", std::vector<uint8_t>(sample.begin(), sample.begin() + sample.size() / 2)});
    b::GameState track_file(b::gp4_100);
    all.push_back({"not_a_hotlap.dat", b::make_game_file(track_file.bytes().span(), b::container_for(b::gp4_100, 3))});
    b::GameState unknown(b::gp3_113);
    unknown.version_word(99);
    all.push_back({"unknown_version.hln", b::make_game_file(unknown.bytes().span(), b::container_for(b::gp3_113, 14))});
    const std::vector<uint8_t> junk(600, 0xFF);
    all.push_back({"broken_lz.hlf", b::make_container(junk, b::container_for(b::gp4_100, 14))});
    // Larger than any game file, with a game file's header: refused by its
    // size before it is read (the page does not read it at all).
    std::vector<uint8_t> too_large = sample;
    too_large.resize(9 << 20);
    all.push_back({"too_large.hlf", std::move(too_large)});
    b::LoggedSession log_cut = b::log_hotlap_session();
    log_cut.log.trailer_length(0x7FFFFFF0);
    all.push_back({"log_trailer_absurd.hlq", log_cut.bytes()});
    b::LoggedSession log_damaged = b::log_qualifying_session();
    log_damaged.log.corrupt_file_checksum();
    all.push_back({"log_game_checksum_broken.qrk", log_damaged.bytes()});
    return all;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_web_fixtures <folder>\n");
        return 2;
    }
    const std::filesystem::path folder(argv[1]);
    std::filesystem::create_directories(folder);
    for (const Fixture& fixture : fixtures()) {
        std::ofstream out(folder / fixture.name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(fixture.bytes.data()),
                  static_cast<std::streamsize>(fixture.bytes.size()));
        if (!out) {
            std::fprintf(stderr, "make_web_fixtures: could not write %s\n", (folder / fixture.name).c_str());
            return 1;
        }
    }
    return 0;
}
