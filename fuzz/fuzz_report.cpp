// The whole path: load, then report in text and keyed form at verbosities
// 0 to 5 into a sink that only counts, and in the JSON form.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "container/game_file.h"
#include "fuzz_support.h"
#include "report/report.h"

namespace {

void report_all(const std::vector<uint8_t>& image) {
    quelbix::GameFilePtr file = quelbix::load_game_file_from_memory(image).file;
    if (!file) return;
    quelbix::fuzz::report_every_form(*file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> image(data, data + size);
    quelbix::fuzz::fix_checksum(image);
    report_all(image);
    return 0;
}
