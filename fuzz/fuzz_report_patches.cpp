// Structure-aware fuzzing of the report: the input chooses one of the sample
// files and patches bytes of its expanded game data and extended log (and
// may cut it short), so that the fuzzer reaches every field of the game state
// and the log without having to rebuild a compressed stream.
//
// Input: byte 0 picks the sample; then 4-byte patches, each a 24-bit
// little-endian position (taken modulo the data's length) and a value. A
// patch whose position byte 2 is 0xFF cuts the data at that position
// instead.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "container/checksum.h"
#include "container/game_file.h"
#include "container/lz_expand.h"
#include "fuzz_support.h"
#include "gamefile_builder.h"
#include "sample_files.h"

namespace {

struct Base {
    std::vector<uint8_t> header;  // the sample's 32 header bytes, stored form
    std::vector<uint8_t> data;    // expanded data, log included
};

const std::vector<Base>& bases() {
    static const std::vector<Base> all = [] {
        std::vector<Base> out;
        for (const auto& sample : quelbix::builder::sample_files()) {
            const uint8_t* stored = sample.bytes.data() + 32;
            const int64_t length = static_cast<int64_t>(sample.bytes.size()) - 36;
            Base base;
            base.header.assign(sample.bytes.begin(), sample.bytes.begin() + 32);
            base.header[4] &= 0x7F;  // patched images are stored uncompressed
            base.data.resize(static_cast<size_t>(quelbix::lz_expand(stored, nullptr, length)));
            quelbix::lz_expand(stored, base.data.data(), length);
            out.push_back(std::move(base));
        }
        return out;
    }();
    return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
    if (size == 0) return 0;
    const Base& base = bases()[input[0] % bases().size()];
    std::vector<uint8_t> data = base.data;
    for (size_t i = 1; i + 4 <= size && !data.empty(); i += 4) {
        const uint32_t pos = (input[i] | (uint32_t(input[i + 1]) << 8) | (uint32_t(input[i + 2]) << 16)) % data.size();
        if (input[i + 2] == 0xFF)
            data.resize(pos);
        else
            data[pos] = input[i + 3];
    }
    // An uncompressed container around the patched data, with a matching
    // plain checksum pair.
    std::vector<uint8_t> image(base.header);
    image.insert(image.end(), data.begin(), data.end());
    uint16_t a = 0, b = 0;
    quelbix::game_checksum(image.data(), static_cast<int64_t>(image.size()), a, b);
    for (const uint16_t word : {a, b}) {
        image.push_back(static_cast<uint8_t>(word));
        image.push_back(static_cast<uint8_t>(word >> 8));
    }
    quelbix::GameFilePtr file = quelbix::load_game_file_from_memory(image).file;
    if (!file) return 0;
    quelbix::fuzz::report_every_form(*file);
    return 0;
}
