// Helpers shared by the fuzz targets.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "container/checksum.h"
#include "container/game_file.h"
#include "output/json_report.h"
#include "report/report.h"

namespace quelbix::fuzz {

// Rewrites the last four bytes as the plain checksum pair of everything
// before them, so that mutated files reach the code behind the checksum.
inline bool fix_checksum(std::vector<uint8_t>& image) {
    if (image.size() < 36) return false;
    uint16_t a = 0, b = 0;
    game_checksum(image.data(), static_cast<int64_t>(image.size() - 4), a, b);
    const size_t end = image.size();
    image[end - 4] = static_cast<uint8_t>(a);
    image[end - 3] = static_cast<uint8_t>(a >> 8);
    image[end - 2] = static_cast<uint8_t>(b);
    image[end - 1] = static_cast<uint8_t>(b >> 8);
    return true;
}

class CountingSink : public ReportSink {
public:
    void text(std::string_view t) override { bytes += t.size(); }
    void value(std::string_view k, std::string_view v) override { bytes += k.size() + v.size(); }
    size_t bytes = 0;
};

// Every output form of a loaded file: text and keyed at verbosities 0 to 5,
// and the JSON form with the lap log's records.
inline void report_every_form(const GameFile& file) {
    CountingSink sink;
    const LapLog log = read_lap_log(file);
    for (const ReportForm form : {ReportForm::text, ReportForm::keyed})
        for (int verbosity = 0; verbosity <= 5; ++verbosity) {
            Report report(sink, form, verbosity);
            run_report(file, log, report);
        }
    sink.bytes += json_line(file_json("fuzz", analyse_as_json(file))).size();
}

}  // namespace quelbix::fuzz
