// The loader over arbitrary file images: verify, expand, locate the log.
// Inputs from the seed corpus are real files; to get past the checksum, the
// fuzzer's bytes are also tried with their checksum pair recomputed.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "container/checksum.h"
#include "container/game_file.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    quelbix::load_game_file_from_memory({data, size}).file;
    std::vector<uint8_t> fixed(data, data + size);
    if (quelbix::fuzz::fix_checksum(fixed)) quelbix::load_game_file_from_memory(fixed).file;
    return 0;
}
