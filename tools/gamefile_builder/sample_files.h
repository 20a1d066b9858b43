// The sample files that ship in examples/ and whose reports the golden tests
// keep: one per game version and file kind, with and without extended log.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quelbix::builder {

struct SampleFile {
    std::string name;         // file name in examples/, e.g. "gp4_102_hotlap_log.hlf"
    std::string description;  // one line: what the file holds
    std::vector<uint8_t> bytes;
};

std::vector<SampleFile> sample_files();

}  // namespace quelbix::builder
