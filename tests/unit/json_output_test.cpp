// The JSON form against the keyed form: every keyed value has its typed
// member, the keyed statistics belong to the marked cars' summary entries,
// and the lap log's records come out typed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "container/game_file.h"
#include "extended_log_fixture.h"
#include "log_record_writer.h"
#include "values/cp1252.h"
#include "output/json_report.h"
#include "values/key_types.h"
#include "report/report.h"
#include "sample_files.h"

namespace quelbix {
namespace {

namespace b = builder;
using testing::LogFile;

// The keyed values of a report, in order, as the keyed form writes them.
class KeyedPairs : public ReportSink {
public:
    // Text is dropped, so only the keyed pairs are recorded, in the order the report writes them.
    void text(std::string_view) override {}
    void value(std::string_view key, std::string_view value) override { pairs.emplace_back(key, value); }
    std::vector<std::pair<std::string, std::string>> pairs;
};

// Splits the text at each separator and turns a lone "-" into absent_number, so "1,-,3" gives 1,
// absent and 3. Empty text gives an empty list, and the loop ends once pos passes the last item.
std::vector<double> numbers_of(const std::string& text, char separator) {
    std::vector<double> out;
    std::size_t pos = 0;
    while (!text.empty() && pos <= text.size()) {
        std::size_t end = text.find(separator, pos);
        if (end == std::string::npos) end = text.size();
        const std::string item = text.substr(pos, end - pos);
        out.push_back(item == "-" ? absent_number : std::stod(item));
        pos = end + 1;
    }
    return out;
}

Json list_json(const std::vector<double>& numbers) {
    Json a = Json::array();
    // Absent numbers become JSON null.
    for (double v : numbers) a.push_back(is_absent_number(v) ? Json(nullptr) : Json(v));
    return a;
}

Json time_json(const std::string& text) {
    const uint32_t ms = static_cast<uint32_t>(std::stol(text));
    // Times above 0x0FFFFFFF stand for no time and become null. For example 0x10000000, used for
    // the unmarked car's lap below, comes out as null.
    return ms > 0x0FFFFFFF ? Json(nullptr) : Json(ms);
}

// What the JSON member of a keyed value must be, worked out from the keyed
// text alone.
Json expected_member(ValueType type, const std::string& text) {
    switch (type) {
        case ValueType::count: return std::stoll(text);
        case ValueType::count_hex: return std::stoll(text, nullptr, 16);
        // An optional count of -1, a position of 0 and a zero time of the last kind below are the
        // keyed forms of "no value" and map to null.
        case ValueType::optional_count: return text == "-1" ? Json(nullptr) : Json(std::stoll(text));
        case ValueType::position: return text == "0" ? Json(nullptr) : Json(std::stoll(text));
        case ValueType::time_ms: return time_json(text);
        case ValueType::time_ms_or_zero_absent: return text == "0" ? Json(nullptr) : time_json(text);
        case ValueType::decimal0:
        case ValueType::decimal1:
        case ValueType::decimal2:
        case ValueType::decimal3: return std::stod(text);
        // The keyed form writes flags only as yes or no.
        case ValueType::flag: EXPECT_TRUE(text == "yes" || text == "no") << text; return text == "yes";
        case ValueType::text: {
            std::string utf8;
            // Keyed text is CP1252, and JSON carries it as UTF-8.
            append_cp1252_as_utf8(utf8, text);
            return utf8;
        }
        // A keyed checksum ends in 'h', which the JSON string leaves out.
        case ValueType::checksum: EXPECT_EQ(text.back(), 'h'); return text.substr(0, text.size() - 1);
        case ValueType::number_list:
        case ValueType::gears: return list_json(numbers_of(text, ','));
        // Advanced setups are separated by '/', unlike the ',' of the lists above.
        case ValueType::advanced_setup: return list_json(numbers_of(text, '/'));
        case ValueType::start_time: {
            int day, month, year, hour, minute, second;
            EXPECT_EQ(std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &day, &month, &year, &hour, &minute, &second), 6);
            char iso[40];
            // The keyed form gives day-month-year, and JSON takes the ISO order with a 'T' between
            // date and time.
            std::snprintf(iso, sizeof iso, "%04d-%02d-%02dT%02d:%02d:%02d", year, month, day, hour, minute, second);
            return iso;
        }
        case ValueType::undeclared: break;
    }
    // Reached only for undeclared keys, which the switch does not return for.
    ADD_FAILURE() << "undeclared type";
    return nullptr;
}

struct NamedFile {
    std::string name;
    std::vector<uint8_t> bytes;
};

// Every version and kind: the samples (hotlaps and saved games, with and
// without log) and log files with pit stops, crashes and unmarked cars.
std::vector<NamedFile> files_of_every_kind() {
    std::vector<NamedFile> files;
    for (const auto& sample : b::sample_files()) files.push_back({sample.name, sample.bytes});
    for (const int version : {b::gp3_100, b::gp3_200, b::gp4_102}) {
        LogFile log_file(testing::race, version);
        // Car 0x41 is marked and car 0x02 is not. Between them the records give a pit-in lap, a
        // pit-out and a crash, in each of three versions.
        log_file.add(b::lap_record({.lap = 2, .car = 0x41, .lap_time = 90000, .avg_percent = 20}))
            .add(b::lap_record({.lap = 2, .car = 0x02, .lap_time = 91000}))
            .add(b::lap_record({.lap = 3, .car = 0x41, .flags = b::lap_pit_in}))
            .add(b::pit_out_record({.lap = 3, .car = 0x41, .tyre_set = 1}))
            .add(b::crash_record({.lap = 3, .car = 0x02, .segment = 77}));
        files.push_back({"race_log_" + std::to_string(version), log_file.bytes()});
    }
    return files;
}

GameFilePtr load(const NamedFile& f) {
    LoadedFile loaded = load_game_file_from_memory(f.bytes);
    EXPECT_TRUE(loaded.file) << f.name << ": " << loaded.error;
    return std::move(loaded.file);
}

TEST(JsonOutput, EveryKeyedValueHasItsTypedMemberAndStatisticsBelongToTheirCars) {
    for (const NamedFile& f : files_of_every_kind()) {
        SCOPED_TRACE(f.name);
        GameFilePtr file = load(f);
        ASSERT_TRUE(file);
        KeyedPairs keyed;
        // The keyed report at verbosity 3 is the reference every JSON member is checked against.
        Report report(keyed, ReportForm::keyed, 3);
        run_report(*file, report);
        const JsonAnalysis analysis = analyse_as_json(*file);
        EXPECT_TRUE(analysis.undeclared_keys.empty()) << analysis.undeclared_keys.front();
        const Json& members = analysis.members;

        // The three JSON-only members are allowed without a keyed value of the same name.
        std::set<std::string> keyed_keys = {"laps", "summary", "warnings"};
        std::vector<Json> statistics;  // one object per marked car, in keyed order
        for (const auto& [key, text] : keyed.pairs) {
            const KeyDeclaration* declared = find_key(key);
            ASSERT_TRUE(declared) << key << " is written but has no declared type";
            const Json expected = expected_member(declared->type, text);
            if (declared->scope == KeyScope::car) {
                // Each car's statistics start with vornak_stat_avgpo, so that key opens a new
                // object. A car-scoped key before any avgpo fails the assertion below.
                if (key == "vornak_stat_avgpo") statistics.push_back(Json::object());
                ASSERT_FALSE(statistics.empty());
                statistics.back()[key] = expected;
                continue;
            }
            keyed_keys.insert(key);
            ASSERT_TRUE(members.contains(key)) << key;
            EXPECT_EQ(members[key], expected) << key << ": keyed " << text;
        }
        // The reverse check: no JSON member may exist without a keyed counterpart.
        for (const auto& [key, value] : members.items()) EXPECT_TRUE(keyed_keys.count(key)) << key << " not keyed";

        std::vector<Json> marked_entries;
        if (members.contains("summary"))
            for (const Json& entry : members["summary"])
                if (entry["marked"] == true) marked_entries.push_back(entry);
        // The statistics objects and the marked summary entries must match one for one in order,
        // and every statistic must equal the member of the same name in its entry.
        ASSERT_EQ(statistics.size(), marked_entries.size());
        for (std::size_t i = 0; i < statistics.size(); ++i)
            for (const auto& [key, value] : statistics[i].items()) EXPECT_EQ(marked_entries[i][key], value) << key;
    }
}

TEST(JsonOutput, TheKeyTableDeclaresExactlyTheKeysTheReportWrites) {
    std::set<std::string> written;
    for (const NamedFile& f : files_of_every_kind()) {
        GameFilePtr file = load(f);
        ASSERT_TRUE(file);
        KeyedPairs keyed;
        // Verbosity 4 is used so that every key the report can write for these files is written.
        Report report(keyed, ReportForm::keyed, 4);
        run_report(*file, report);
        for (const auto& pair : keyed.pairs) written.insert(pair.first);
    }
    std::set<std::string> declared;
    for (const KeyDeclaration& d : declared_keys()) declared.insert(std::string(d.key));
    // Both directions count: a written key with no declaration fails, and so does a declared key
    // no file writes.
    EXPECT_EQ(written, declared);
}

TEST(JsonOutput, LapRecordsAndSummaryOfARace) {
    LogFile log_file(testing::race, b::gp4_100);
    log_file
        .add(b::lap_record({.lap = 2,
                            .car = 0x41,
                            .rp = 1,
                            .fp = 1,
                            .session_time = 95000,
                            .weight = 1323,
                            .fuel = 1600,
                            .split1 = 30000,
                            .split2 = 60000,
                            .lap_time = 90000,
                            .flags = b::lap_off_two_wheels | b::lap_off_track_no_kerbs,
                            .counters = b::counters({2, 0, 0, 1, 3}),
                            .tyre_wear = {150295893, 0, 0, 0},
                            .avg_percent = 20,
                            .max_percent = 40,
                            .slowmo = 150,
                            .max_speed = 8000,
                            .min_speed = 2000}))
        .add(b::lap_record({.lap = 2, .car = 0x02, .session_time = 97000, .lap_time = 0x10000000}))
        .add(b::lap_record({.lap = 3, .car = 0x41, .session_time = 190000, .lap_time = 95000, .flags = b::lap_pit_in}))
        .add(b::pit_out_record({.lap = 3, .car = 0x41, .session_time = 210000, .fuel = 3200, .tyre_set = 1}))
        .add(b::crash_record({.lap = 3, .car = 0x02, .session_time = 150000, .segment = 0x0877}));
    GameFilePtr file = log_file.load();
    ASSERT_TRUE(file);
    const Json members = analyse_as_json(*file).members;
    const Json& laps = members["laps"];
    ASSERT_EQ(laps.size(), 5u);

    const Json& first = laps[0];
    EXPECT_EQ(first["kind"], "lap");
    EXPECT_EQ(first["car_id"], 1);
    EXPECT_EQ(first["marked"], true);
    // Lap byte 2 is reported as lap 1.
    EXPECT_EQ(first["lap"], 1);
    // The fuel field 1600 shows as 25.0, and 3200 later as 50.0.
    EXPECT_EQ(first["fuel"], 25.0);
    EXPECT_EQ(first["weight"], 600);  // 1323 x 0.45359 = 600.1
    EXPECT_EQ(first["split1"], 30000);
    EXPECT_EQ(first["lap_time"], 90000);
    EXPECT_EQ(first["session_time"], 95000);
    EXPECT_EQ(first["avgpo"], 20);
    // slowmo 150 comes out as 1.5.
    EXPECT_EQ(first["sdur"], 1.5);
    EXPECT_EQ(first["f1"], 2);
    EXPECT_EQ(first["f4"], 1);
    EXPECT_EQ(first["f7"], 3);
    EXPECT_EQ(first["offtrack_wheels"], 2);
    EXPECT_EQ(first["offtrack_nokerbs"], true);
    // Speed fields 2000 and 8000 show as 72.0 and 288.0.
    EXPECT_EQ(first["min_speed"], 72.0);
    EXPECT_EQ(first["max_speed"], 288.0);
    EXPECT_EQ(first["tyrewear_lr"], 1.0);

    const Json& unmarked = laps[1];
    EXPECT_EQ(unmarked["marked"], false);
    EXPECT_TRUE(unmarked["lap_time"].is_null());  // the game's absent time
    EXPECT_FALSE(unmarked.contains("avgpo"));     // marked cars only
    EXPECT_TRUE(unmarked.contains("max_speed"));  // every car

    EXPECT_EQ(laps[2]["kind"], "pit_in");
    EXPECT_EQ(laps[2]["lap_time"], 95000);
    EXPECT_EQ(laps[3]["kind"], "pit_out");
    // The pit-out record with lap byte 3 shows lap 2 and tyre set 2 from 1, while the crash with
    // lap byte 3 keeps lap 3.
    EXPECT_EQ(laps[3]["lap"], 2);
    EXPECT_EQ(laps[3]["tyre_set"], 2);
    EXPECT_EQ(laps[3]["fuel"], 50.0);
    EXPECT_FALSE(laps[3].contains("lap_time"));
    EXPECT_EQ(laps[4]["kind"], "crash");
    EXPECT_EQ(laps[4]["lap"], 3);
    // Segment 0x0877 comes out as 0x077.
    EXPECT_EQ(laps[4]["segment"], 0x077);
    EXPECT_FALSE(laps[4].contains("fuel"));

    // Classification: car 1 ran more laps. The pit-in lap is no fastest lap.
    const Json& summary = members["summary"];
    ASSERT_EQ(summary.size(), 2u);
    EXPECT_EQ(summary[0]["car_id"], 1);
    // The pit-in lap of 95000 is slower here anyway, but it is not eligible as the fastest lap at
    // all.
    EXPECT_EQ(summary[0]["fast_laptime"], 90000);
    EXPECT_EQ(summary[0]["pit_stops"], 1);
    EXPECT_EQ(summary[0]["vornak_stat_pitstop_laps"], Json::array({2}));
    EXPECT_EQ(summary[0]["vornak_stat_fast_lap"], 1);
    EXPECT_EQ(summary[1]["car_id"], 2);
    // Car 2's only lap time is the absent one, so it has no fastest lap.
    EXPECT_TRUE(summary[1]["fast_laptime"].is_null());
    EXPECT_FALSE(summary[1].contains("vornak_stat_avgpo"));
}

TEST(JsonOutput, SlowMotionOfAddon300IsNullOnStreamRowsOnly) {
    LogFile log_file(testing::qualify, b::gp3_200);
    b::set_header(log_file.log, {.addon_major = 3, .addon_minor = 0});
    log_file.add(b::lap_record({.lap = 2, .car = 0x41, .lap_time = 90000, .avg_percent = 20, .slowmo = 150}));
    GameFilePtr file = log_file.load();
    ASSERT_TRUE(file);
    const Json members = analyse_as_json(*file).members;
    // With add-on header 3.0 the row's slow-motion value is null, while the summary still gives
    // 1.5.
    EXPECT_TRUE(members["laps"][0]["sdur"].is_null());
    EXPECT_EQ(members["summary"][0]["sdur"], 1.5);
}

TEST(JsonOutput, DamageIsListedUnderWarnings) {
    LogFile log_file(testing::race);
    log_file.add(b::lap_record({.lap = 2, .car = 0x41, .lap_time = 90000}));
    log_file.log.stream().append(std::vector<uint8_t>{9, 0, 0});
    GameFilePtr file = log_file.load();
    ASSERT_TRUE(file);
    const Json members = analyse_as_json(*file).members;
    ASSERT_TRUE(members.contains("warnings"));
    // One 73-byte lap plus three bytes of type 9 make a 76-byte stream, so the walk stops at 73.
    // The message is listed without its line feed, and the lap before it is kept.
    EXPECT_EQ(members["warnings"], Json::array({"*** unknown record type 9 (73 bytes of 76 processed)"}));
    EXPECT_EQ(members["laps"].size(), 1u);
}

TEST(JsonOutput, FailedFileCarriesTheLoaderMessageWithoutLineFeed) {
    // The loader's trailing line feed is dropped from the error member, and json_line ends the
    // object with one of its own.
    EXPECT_EQ(json_line(failed_file_json("a.gp3", "checksum error (file is corrupt or truncated)\n")),
              "{\"file\":\"a.gp3\",\"error\":\"checksum error (file is corrupt or truncated)\"}\n");
}

}  // namespace
}  // namespace quelbix

namespace quelbix {
namespace {

// The WebAssembly build rounds shown decimals in whole numbers: the same
// number, sign of zero included, as printf's form read back, over ties,
// values just beside them, and random values of every size a file holds.
TEST(JsonOutput, ShownDecimalsWorkedOutInWholeNumbersAreThePrintedOnes) {
    // The fixed values cover both zeros, ties that printf rounds to even or that binary storage
    // pushes off the tie, tiny values, values near 2^52 and 2^53, and a value that should be
    // exactly 1.
    std::vector<double> values = {0.0,
                                  -0.0,
                                  0.5,
                                  1.5,
                                  2.5,
                                  -2.5,
                                  0.05,
                                  0.15,
                                  0.25,
                                  0.35,
                                  1.005,
                                  2.675,
                                  1.0005,
                                  -0.04,
                                  -0.0004,
                                  1e-300,
                                  4503599627370495.5,
                                  9007199254740993.0,
                                  123456.789,
                                  62.505,
                                  7.45,
                                  150295893.0 / 150295893.0,
                                  1e15 + 0.3};
    // A xorshift generator with a fixed state, so the random values repeat on every run.
    uint64_t state = 88172645463325252ull;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    for (int i = 0; i < 20000; ++i) {
        // Magnitudes run from 2^-20 to 2^39.
        const double magnitude = std::ldexp(1.0, static_cast<int>(next() % 60) - 20);
        // The top 53 bits divided by 2^53 give a fraction in [0, 1), scaled by the magnitude.
        const double v = (static_cast<double>(next() >> 11) / 9007199254740992.0) * magnitude;
        values.push_back(i % 2 ? -v : v);
        // Values on a tie of the last shown place and a step beside it.
        const double tie = (std::floor(v * 100) + 0.5) / 100;
        // Each tie comes with its nearest doubles on both sides, since rounding must go
        // differently on each side of it.
        values.insert(values.end(), {tie, std::nextafter(tie, 0.0), std::nextafter(tie, 1e300)});
    }
    int compared = 0;
    for (const double v : values) {
        for (int decimals = 0; decimals <= 3; ++decimals) {
            const std::optional<double> exact = shown_decimal_by_integers(v, decimals);
            // Values the function declines are not compared here, and the final checks confirm
            // that it declines 4 decimals and NaN.
            if (!exact) continue;
            char text[400];
            std::snprintf(text, sizeof text, "%.*f", decimals, v);
            const double printed = std::strtod(text, nullptr);
            // memcmp compares the bits, so -0.0 against 0.0 counts as a mismatch, which == would
            // hide.
            ASSERT_EQ(std::memcmp(&*exact, &printed, sizeof printed), 0) << text << " from " << v << " at " << decimals;
            ++compared;
        }
    }
    // About 80000 values at four places each are tried, so this bound fails if the function starts
    // declining most of them.
    EXPECT_GT(compared, 200000);
    EXPECT_FALSE(shown_decimal_by_integers(1.5, 4));
    EXPECT_FALSE(shown_decimal_by_integers(std::nan(""), 1));
}

}  // namespace
}  // namespace quelbix
