// Writes the sample game files into a folder (the project ships them in
// examples/), with a list of what each holds, and the league round's
// submissions into its round/ folder. The output is the same on every run.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "league_round.h"
#include "sample_files.h"

namespace {

bool write_files(const std::string& folder, const std::vector<quelbix::builder::SampleFile>& files) {
    std::filesystem::create_directories(folder);
    std::ofstream list(folder + "/SAMPLES.txt");
    for (const auto& sample : files) {
        std::ofstream out(folder + "/" + sample.name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(sample.bytes.data()),
                  static_cast<std::streamsize>(sample.bytes.size()));
        list << sample.name << ": " << sample.description << "\n";
        if (!out || !list) {
            std::fprintf(stderr, "make_samples: could not write %s/%s\n", folder.c_str(), sample.name.c_str());
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_samples <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    const bool written = write_files(folder, quelbix::builder::sample_files()) &&
                         write_files(folder + "/round", quelbix::builder::league_round_files());
    return written ? 0 : 1;
}
