// Reports of the shipped sample files, kept as golden outputs, and the
// shipped files themselves kept in step with the builder.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "container/game_file.h"
#include "golden.h"
#include "recording_sink.h"
#include "league_round.h"
#include "sample_files.h"

namespace quelbix {
namespace {

// Cuts at the first dot, so "a.b.c" gives "a". A name without a dot comes back whole, because npos
// takes the rest of the string.
std::string stem(const std::string& name) { return name.substr(0, name.find('.')); }

// Each sample has two golden files named after its stem: the verbosity-3 report in form 0, and
// form 1 under ".keyed.txt".
TEST(SampleReports, TextAndKeyedMatchTheirGoldenFiles) {
    for (const auto& sample : builder::sample_files()) {
        SCOPED_TRACE(sample.name);
        const LoadedFile loaded = load_game_file_from_memory(sample.bytes);
        const GameFile* file = loaded.file.get();
        ASSERT_TRUE(file) << loaded.error;
        testing::expect_golden("sample_" + stem(sample.name) + ".txt", testing::report_of(*file, 3, 0));
        testing::expect_golden("sample_" + stem(sample.name) + ".keyed.txt", testing::report_of(*file, 3, 1));
    }
}

TEST(SampleReports, ShippedExamplesMatchTheBuilder) {
    auto check = [](const std::string& folder, const std::vector<builder::SampleFile>& files) {
        for (const auto& sample : files) {
            // The folder argument brings both slashes. The samples sit directly in the examples
            // directory and the league round files in its round subfolder.
            std::ifstream in(std::string(QUELBIX_EXAMPLES_DIR) + folder + sample.name, std::ios::binary);
            ASSERT_TRUE(in) << sample.name << " missing in examples" << folder << " (run make_samples examples)";
            // Reads the whole file as raw bytes. Comparing with == inside EXPECT_TRUE reports a
            // stale file by name without printing both byte vectors.
            const std::vector<uint8_t> shipped{std::istreambuf_iterator<char>(in), {}};
            EXPECT_TRUE(shipped == sample.bytes) << sample.name << " is out of date (run make_samples examples)";
        }
    };
    check("/", builder::sample_files());
    check("/round/", builder::league_round_files());
}

}  // namespace
}  // namespace quelbix
