// Files reported on several threads at once give what they give one at a
// time: the core keeps no state that two files could share. The sanitizer
// run repeats this under ThreadSanitizer.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "container/game_file.h"
#include "league_round.h"
#include "output/json_report.h"
#include "recording_sink.h"
#include "sample_files.h"

namespace quelbix {
namespace {

// Every form of one file's report, one after another.
std::string every_form(const std::vector<uint8_t>& bytes) {
    const LoadedFile loaded = load_game_file_from_memory(bytes);
    const GameFile* file = loaded.file.get();
    if (!file) return loaded.error;
    std::string out;
    for (int verbosity = 0; verbosity <= 4; ++verbosity) out += testing::report_of(*file, verbosity, 0);
    out += testing::report_of(*file, 3, 1);
    out += json_line(file_json("f", analyse_as_json(*file)));
    return out;
}

TEST(ParallelReports, ThreadsReportLikeOneThread) {
    std::vector<std::vector<uint8_t>> files;
    for (const auto& s : builder::sample_files()) files.push_back(s.bytes);
    for (const auto& s : builder::league_round_files()) files.push_back(s.bytes);
    std::vector<std::string> alone;
    for (const auto& f : files) alone.push_back(every_form(f));

    constexpr int threads = 4;
    std::vector<std::vector<std::string>> together(threads, std::vector<std::string>(files.size()));
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            // Each thread walks the files from a different start.
            for (std::size_t k = 0; k < files.size(); ++k) {
                const std::size_t i = (k + static_cast<std::size_t>(t) * 3) % files.size();
                together[t][i] = every_form(files[i]);
            }
        });
    for (std::thread& t : pool) t.join();
    for (int t = 0; t < threads; ++t)
        for (std::size_t i = 0; i < files.size(); ++i)
            EXPECT_EQ(together[t][i], alone[i]) << "thread " << t << ", file " << i;
}

}  // namespace
}  // namespace quelbix
