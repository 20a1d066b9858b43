// The league's rules reader: any bytes as a rules file; rules that are
// accepted are then checked against every sample, the round ranked and its
// results written in each format.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "container/game_file.h"
#include "round/check.h"
#include "round/results.h"
#include "round/round.h"
#include "round/rules.h"
#include "output/json_report.h"
#include "sample_files.h"

namespace {

// The samples' analyses, made once.
const std::vector<std::pair<std::string, quelbix::Json>>& analyses() {
    static const auto all = [] {
        std::vector<std::pair<std::string, quelbix::Json>> out;
        for (const auto& sample : quelbix::builder::sample_files()) {
            quelbix::GameFilePtr file = quelbix::load_game_file_from_memory(sample.bytes).file;
            if (file) out.emplace_back(sample.name, quelbix::analyse_as_json(*file).members);
        }
        return out;
    }();
    return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const quelbix::RulesReading reading =
        quelbix::parse_rules(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.toml");
    if (!reading.rules) return 0;
    const quelbix::Rules& rules = *reading.rules;
    std::vector<quelbix::RoundEntry> round;
    for (const auto& [name, members] : analyses())
        round.push_back(quelbix::round_entry(name, rules, members, quelbix::check_file(rules, members)));
    round.push_back(quelbix::failed_round_entry("missing", "could not open file"));
    const quelbix::RoundRanking ranking = quelbix::rank_round(rules, round);
    size_t written = 0;
    for (const auto format : {quelbix::ResultsFormat::csv, quelbix::ResultsFormat::html, quelbix::ResultsFormat::json})
        written += quelbix::results_in(format, ranking).size();
    return written == 0;
}
