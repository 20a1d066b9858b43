// The whole path: load, then report in text and keyed form at verbosities
// 0 to 5 into a sink that only counts.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_support.h"
#include "container/game_file.h"
#include "report/report.h"

namespace {

class CountingSink : public quelbix::ReportSink {
public:
    void text(std::string_view t) override { bytes += t.size(); }
    void value(std::string_view k, std::string_view v) override { bytes += k.size() + v.size(); }
    size_t bytes = 0;
};

void report_all(const std::vector<uint8_t>& image) {
    char message[quelbix::loader_message_size];
    quelbix::GameFilePtr file = quelbix::load_game_file_from_memory(image, message);
    if (!file) return;
    CountingSink sink;
    for (int keyed = 0; keyed <= 1; ++keyed)
        for (int verbosity = 0; verbosity <= 5; ++verbosity) quelbix::run_report(file.get(), verbosity, keyed, sink);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> image(data, data + size);
    quelbix::fuzz::fix_checksum(image);
    report_all(image);
    return 0;
}
