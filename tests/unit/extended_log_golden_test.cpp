// Golden outputs of the extended lap log's part of the report, for three
// built files: a race of 22 cars over four laps with pit stops and crashes,
// a hotlap, and a qualifying session; in text at verbosities 0 to 4 and in
// keyed form. The files are described in the builder's golden_log_files.h; the expected texts are in
// tests/golden/log_<case>_v<verbosity>.txt and log_<case>.keyed.txt.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "extended_log_fixture.h"
#include "golden.h"
#include "output/json_report.h"
#include "recording_sink.h"
#include "state/time_text.h"

namespace quelbix::testing {
namespace {

void expect_goldens(const std::string& name, const LogFile& log_file) {
    GameFilePtr file = log_file.load();
    ASSERT_TRUE(file);
    for (int verbosity = 0; verbosity <= 4; ++verbosity)
        expect_golden("log_" + name + "_v" + std::to_string(verbosity) + ".txt", log_report(*file, verbosity, 0));
    expect_golden("log_" + name + ".keyed.txt", log_report(*file, 3, 1));
}

// The last `n` blank-separated fields of `line`.
std::vector<std::string> last_fields(const std::string& line, std::size_t n) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string f; in >> f;) fields.push_back(f);
    return fields.size() < n ? fields
                             : std::vector<std::string>(fields.end() - static_cast<std::ptrdiff_t>(n), fields.end());
}

// Each marked car's statistics as the text summary shows them (verbosity 4,
// every column), as the keyed form writes them and as the JSON summary holds
// them: one reading of the log, so all three agree.
TEST(LogGolden, TextKeyedAndJsonStatisticsOfEachMarkedCarAgree) {
    const GameFilePtr file = LogFile(b::log_race_session()).load();
    ASSERT_TRUE(file);
    const std::string text = report_of(*file, 4, 0);
    const std::string keyed = report_of(*file, 4, 1);
    const Json summary = analyse_as_json(*file).members["summary"];

    // Summary rows of marked cars: the car column after the 18-character
    // driver column carries '#' or '%'.
    std::vector<std::vector<std::string>> rows;
    const std::string text_summary = text.substr(text.find("Summary:\n"));
    std::istringstream lines(text_summary);
    for (std::string line; std::getline(lines, line);)
        if (line.size() > 19 && (line[19] == '#' || line[19] == '%')) rows.push_back(last_fields(line, 16));
    // The keyed statistics, a group per marked car.
    std::vector<std::map<std::string, std::string>> stats;
    std::istringstream keyed_lines(keyed);
    for (std::string line; std::getline(keyed_lines, line);) {
        if (line.rfind("vornak_stat_", 0) != 0) continue;
        const std::string key = line.substr(0, line.find(": "));
        if (key == "vornak_stat_avgpo") stats.emplace_back();
        stats.back()[key] = line.substr(key.size() + 2);
    }

    std::size_t marked = 0;
    for (const Json& entry : summary) {
        if (entry["marked"] != true) continue;
        ASSERT_LT(marked, rows.size());
        ASSERT_LT(marked, stats.size());
        const std::vector<std::string>& row = rows[marked];  // Fast_Lap to PS
        std::map<std::string, std::string>& k = stats[marked];
        ++marked;
        SCOPED_TRACE(entry["driver"].get<std::string>());
        const std::pair<std::string, std::string> columns[] = {
            {"vornak_stat_avgpo", row[2].substr(0, row[2].size() - 1)},  // "41%"
            {"vornak_stat_maxpo", row[3].substr(0, row[3].size() - 1)},
            {"vornak_stat_f1", row[4]},
            {"vornak_stat_f4", row[5]},
            {"vornak_stat_f7", row[6]},
            {"vornak_stat_offtrack_wheels", row[7].substr(0, row[7].size() - 1)},  // "4w"
            {"vornak_stat_offtrack_nokerbs", row[8]},
            {"vornak_stat_minspeed", row[9]},
            {"vornak_stat_maxspeed", row[10]},
            {"vornak_stat_tyrewear_lr", row[11]},
            {"vornak_stat_tyrewear_rr", row[12]},
            {"vornak_stat_tyrewear_lf", row[13]},
            {"vornak_stat_tyrewear_rf", row[14]},
            {"vornak_stat_numpitstops", row[15]},
        };
        for (const auto& [key, shown] : columns) {
            EXPECT_EQ(k[key], shown) << key;
            const Json& member = entry[key];
            if (member.is_boolean())
                EXPECT_EQ(member.get<bool>() ? "yes" : "no", shown) << key;
            else
                EXPECT_DOUBLE_EQ(member.get<double>(), std::stod(shown)) << key;
        }
        EXPECT_EQ(lap_time_text(static_cast<uint32_t>(std::stoul(k["vornak_stat_fast_laptime"]))).c_str(), row[0]);
        EXPECT_EQ(entry["fast_laptime"], std::stoul(k["vornak_stat_fast_laptime"]));
        EXPECT_EQ(entry["avgpo"], entry["vornak_stat_avgpo"]);
        EXPECT_EQ(entry["mxpo"], entry["vornak_stat_maxpo"]);
    }
    EXPECT_EQ(marked, 2u);  // cars 5 and 12
    EXPECT_EQ(rows.size(), 2u);
    EXPECT_EQ(stats.size(), 2u);
}

TEST(LogGolden, RaceOfTwentyTwoCars) { expect_goldens("race", LogFile(b::log_race_session())); }
TEST(LogGolden, Hotlap) { expect_goldens("hotlap", LogFile(b::log_hotlap_session())); }
TEST(LogGolden, Qualifying) { expect_goldens("qualifying", LogFile(b::log_qualifying_session())); }

}  // namespace
}  // namespace quelbix::testing
