// Writes the seed corpora of the fuzz targets: the sample files (whole files
// for the loader and the report) and their stored data (for the expander),
// plus small damaged shapes.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gamefile_builder.h"
#include "sample_files.h"

namespace {

bool write(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_fuzz_seeds <folder>\n");
        return 2;
    }
    namespace fs = std::filesystem;
    const fs::path root(argv[1]);
    for (const char* sub : {"files", "lz", "patches"}) fs::create_directories(root / sub);
    bool ok = true;
    for (const auto& sample : quelbix::builder::sample_files()) {
        ok &= write(root / "files" / sample.name, sample.bytes);
        // The stored (compressed) data between header and checksum words.
        ok &= write(root / "lz" / (sample.name + ".lz"),
                    std::vector<uint8_t>(sample.bytes.begin() + 32, sample.bytes.end() - 4));
    }
    ok &= write(root / "lz" / "overlap.lz", {0x02, 0x58, 0x00, 0x20});
    // Patch inputs: each sample unchanged, and each with its player's flag
    // byte region and log start touched.
    const auto samples = quelbix::builder::sample_files();
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const uint8_t pick = static_cast<uint8_t>(i);
        ok &= write(root / "patches" / ("plain_" + std::to_string(i)), {pick});
        ok &= write(root / "patches" / ("touched_" + std::to_string(i)),
                    {pick, 0x7C, 0x79, 0x01, 0xC3, 0x10, 0x00, 0x05, 0x07});
    }
    ok &= write(root / "lz" / "before_start.lz", {0x01, 0xFF, 0xFF});
    return ok ? 0 : 1;
}
