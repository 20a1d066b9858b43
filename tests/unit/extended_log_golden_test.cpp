// Golden outputs of the extended lap log's part of the report, for three
// built files: a race of 22 cars over four laps with pit stops and crashes,
// a hotlap, and a qualifying session; in text at verbosities 0 to 4 and in
// keyed form. The files are described below; the expected texts are in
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

// Records of one stream, put in the order they happened.
struct Timeline {
    struct Entry {
        uint32_t time;
        std::vector<uint8_t> record;
    };
    std::vector<Entry> entries;
    void add(uint32_t time, std::vector<uint8_t> record) { entries.push_back({time, std::move(record)}); }
    void into(LogFile& log_file) {
        std::stable_sort(entries.begin(), entries.end(),
                         [](const Entry& a, const Entry& b) { return a.time < b.time; });
        for (const Entry& e : entries) log_file.add(e.record);
    }
};

uint16_t weight_for(uint16_t fuel) { return static_cast<uint16_t>(1323 + fuel / 64 * 3); }

bool race_pit_in(int c, int lap) { return (c == 7 && lap == 2) || (c == 5 && lap == 3); }
uint32_t race_lap_time(int c, int lap) {
    const bool after_stop = race_pit_in(c, lap - 1);
    return 84000 + c * 211 + (lap == 1 ? 6000 : 0) + (c * 37 + lap * 101) % 900 + (race_pit_in(c, lap) ? 21000 : 0) +
           (after_stop ? 4000 : 0);
}

// Race at Imola (custom track), GP4 1.00, log 1.15 by add-on 4.30: 22 cars,
// four laps. Car 5 (the player, flag 0x40) and car 12 (flag 0x80) are the
// marked cars. Car 7 pits after lap 2, car 5 after lap 3; car 20 crashes on
// lap 1 and car 15 on lap 3, neither running on; car 3 leaves the track on
// lap 2 and car 12 on lap 4.
LogFile race_file() {
    LogFile log_file(race);
    log_file.state.track_index(3).race_laps(4, 4).race_distance_percent(5);
    b::set_header(log_file.log, {.addon_major = 4, .addon_minor = 30, .start = {105, 10, 23, 14, 7, 42},
                             .init_checksum = 0x1A2B3C4D, .car_checksum = 0x00BEEF01, .damage_checksum = 0x7F7F0000,
                             .cc_checksum = 0x0000C0C0, .pit_speed_raw = 26312, .settings = 1,
                             .free_practice_cars = 0});
    b::set_track(log_file.log, {.number = 3, .checksum = 0x5EED1234, .flags = 0x03, .frame_time = 1092,
                            .name = "Imola 2004"});
    b::set_session(log_file.log, {.flags = 0x20, .failures = 0x0D, .seed = {1201, 77, 31415, 2718, 9, 65000},
                              .incar_setup = 2, .pitstop_ms = 23456});

    Timeline t;
    std::vector<uint32_t> clock(23, 0);
    std::vector<uint16_t> fuel(23, 0);
    for (int c = 1; c <= 22; ++c) fuel[c] = static_cast<uint16_t>(1600 + c * 8);
    for (int lap = 1; lap <= 4; ++lap) {
        // Positions at the end of the lap follow the clock.
        std::vector<std::pair<uint32_t, int>> order;
        for (int c = 1; c <= 22; ++c) {
            if (c == 20 || (c == 15 && lap >= 3)) continue;
            clock[c] += race_lap_time(c, lap);
            order.push_back({clock[c], c});
        }
        std::sort(order.begin(), order.end());
        for (std::size_t pos = 0; pos < order.size(); ++pos) {
            const int c = order[pos].second;
            const bool pit_in = race_pit_in(c, lap);
            const uint8_t car = static_cast<uint8_t>(c == 5 ? 0x45 : (c == 12 ? 0x8C : c));
            const bool marked = (car & 0xC0) != 0;
            fuel[c] = static_cast<uint16_t>(fuel[c] - 64);
            b::LapFields f{.lap = static_cast<uint8_t>(lap), .car = car, .rp = static_cast<uint8_t>(pos + 1),
                           .fp = static_cast<uint8_t>(c), .session_time = clock[c], .weight = weight_for(fuel[c]),
                           .fuel = fuel[c]};
            f.lap_time = race_lap_time(c, lap);
            f.split1 = f.lap_time * 33 / 100;
            f.split2 = f.lap_time * 68 / 100;
            f.flags = (pit_in ? b::lap_pit_in : 0) | (c == 3 && lap == 2 ? b::lap_off_one_wheel : 0) |
                      (c == 5 && lap == 2 ? b::lap_off_two_wheels | b::lap_off_track_no_kerbs : 0) |
                      (c == 12 && lap == 4 ? b::lap_off_track_all : 0);
            f.counters = marked ? b::counters({uint8_t(lap % 3), 0, 0, uint8_t(lap), 1, 0, 0, 0}) : 0;
            f.tyre_wear = {uint32_t(lap) * 40000000u + c * 100000u, uint32_t(lap) * 38000000u,
                           uint32_t(lap) * 30000000u + c * 5000u, uint32_t(lap) * 29000000u};
            if (marked) {
                f.avg_percent = static_cast<uint16_t>(20 + lap * 3 + c);
                f.max_percent = static_cast<uint16_t>(60 + lap * 5);
                f.slowmo = static_cast<uint16_t>(100 * lap + 50);
            }
            f.max_speed = static_cast<uint16_t>(8300 + c * 7 + lap);
            f.min_speed = static_cast<uint16_t>(1800 + lap * 10);
            t.add(clock[c], b::lap_record(f));
            if (pit_in) {
                fuel[c] = 2560;
                t.add(clock[c] + 25000, b::pit_out_record({.lap = static_cast<uint8_t>(lap + 1), .car = car,
                                                           .rp = static_cast<uint8_t>(pos + 1), .fp = uint8_t(c),
                                                           .session_time = clock[c] + 25000,
                                                           .weight = weight_for(2560), .fuel = 2560,
                                                           .tyre_set = 1}));
            }
        }
    }
    t.add(47000, b::crash_record({.lap = 1, .car = 20, .rp = 22, .fp = 20, .session_time = 47000, .segment = 311}));
    t.add(clock[15] + 40000, b::crash_record({.lap = 3, .car = 15, .rp = 14, .fp = 15,
                                              .session_time = clock[15] + 40000, .segment = 0x8000 | 1022}));
    t.into(log_file);
    return log_file;
}

// Hotlap at Monza, GP3 2.00, log 1.9 by add-on 3.00: the player's flying lap
// (the lap the car report shows), a second lap and a crash.
LogFile hotlap_file() {
    LogFile log_file(0x00, b::gp3_200);
    log_file.hotlap();
    log_file.state.track_index(13).frame_time(4);
    log_file.log.log_version(1, 9);
    b::set_header(log_file.log, {.addon_major = 3, .addon_minor = 0, .start = {102, 1, 31, 23, 59, 58},
                             .init_checksum = 0xCAFE, .car_checksum = 0xF00D, .damage_checksum = 0x1,
                             .pit_speed_raw = 716});
    b::set_track(log_file.log, {.number = 13, .checksum = 0x0BADF00D, .flags = 0x04, .frame_time = 4, .name = "Monza"});
    b::set_session(log_file.log, {.flags = 0x0B, .failures = 255, .seed = {3, 1, 4, 1, 5, 9}, .incar_setup = 1});
    log_file.add(b::lap_record({.lap = 2, .car = 0x41, .rp = 1, .fp = 1, .session_time = 83456, .weight = 1290,
                            .fuel = 320, .split1 = 27100, .split2 = 55800, .lap_time = 83456, .flags = 0x100,
                            .counters = 0x00021003, .avg_percent = 41, .max_percent = 77, .slowmo = 230}));
    log_file.add(b::lap_record({.lap = 3, .car = 0x41, .rp = 1, .fp = 1, .session_time = 167000, .weight = 1287,
                            .fuel = 256, .split1 = 27300, .split2 = 56000, .lap_time = 83544, .counters = 0x00001001,
                            .avg_percent = 39, .max_percent = 81, .slowmo = 190}));
    log_file.add(b::crash_record({.lap = 4, .car = 0x41, .rp = 1, .fp = 1, .session_time = 190123, .segment = 77}));
    return log_file;
}

// Qualifying at Silverstone, GP4 1.02, log 1.14 by add-on 3.31: six cars,
// car 3 the player's. Out laps are untimed; cars 2 and 3 pit after their
// second flying lap and go out again; car 6 crashes on its out lap.
LogFile qualifying_file() {
    LogFile log_file(qualify, b::gp4_102);
    log_file.state.track_index(10).session_minutes(60, 0x12);
    log_file.log.log_version(1, 14).recorded_version(b::gp4_102);
    b::set_header(log_file.log, {.addon_major = 3, .addon_minor = 31, .start = {104, 7, 10, 13, 0, 5},
                             .init_checksum = 0x11111111, .car_checksum = 0x22222222,
                             .damage_checksum = 0x33333333, .cc_checksum = 0x44444444, .pit_speed_raw = 392,
                             .free_practice_cars = 4});
    b::set_track(log_file.log, {.number = 10, .checksum = 0x51173500, .flags = 0x02, .frame_time = 1092,
                            .name = "Silverstone"});
    b::set_session(log_file.log, {.flags = 0x01, .failures = 0xF0, .seed = {10, 20, 30, 40, 50, 60},
                              .pitstop_ms = 26000});
    Timeline t;
    for (int c = 1; c <= 5; ++c) {
        const uint8_t car = static_cast<uint8_t>(c == 3 ? 0x43 : c);
        uint32_t clock = 60000u * c;
        uint16_t fuel = 512;
        const int laps = (c == 2 || c == 3) ? 6 : 4;
        for (int lap = 1; lap <= laps; ++lap) {
            const bool out_lap = lap == 1 || lap == 5;
            const bool pit_in = lap == 4 && laps == 6;
            const uint32_t time = out_lap ? 0x10000000 : 81000 + c * 173 + lap * 61 + (pit_in ? 15000 : 0);
            clock += out_lap ? 95000 : time;
            fuel = static_cast<uint16_t>(fuel - 64);
            b::LapFields f{.lap = static_cast<uint8_t>(lap), .car = car, .rp = static_cast<uint8_t>(c),
                           .fp = static_cast<uint8_t>(c), .session_time = clock, .weight = weight_for(fuel),
                           .fuel = fuel};
            f.lap_time = time;
            f.split1 = out_lap ? 0x10000000 : time * 32 / 100;
            f.split2 = out_lap ? 0x10000000 : time * 66 / 100;
            f.flags = pit_in ? b::lap_pit_in : (c == 1 && lap == 3 ? b::lap_off_three_wheels : 0);
            f.counters = c == 3 ? 0x00010001u * uint32_t(lap) : 0;
            f.tyre_wear = {uint32_t(lap) * 20000000u, uint32_t(lap) * 21000000u, uint32_t(lap) * 15000000u,
                           uint32_t(lap) * 16000000u + c};
            if (c == 3) {
                f.avg_percent = static_cast<uint16_t>(out_lap ? 0 : 30 + lap);
                f.max_percent = static_cast<uint16_t>(50 + 2 * lap);
                f.slowmo = static_cast<uint16_t>(out_lap ? 0 : 120 + lap);
            }
            t.add(clock, b::lap_record(f));
            if (pit_in) {
                fuel = 512;
                t.add(clock + 30000, b::pit_out_record({.lap = 5, .car = car, .rp = uint8_t(c), .fp = uint8_t(c),
                                                        .session_time = clock + 30000, .weight = weight_for(fuel),
                                                        .fuel = fuel, .tyre_set = uint8_t(c)}));
                clock += 30000;
            }
        }
    }
    t.add(420000, b::crash_record({.lap = 1, .car = 6, .rp = 6, .fp = 6, .session_time = 420000, .segment = 5}));
    t.into(log_file);
    return log_file;
}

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
    return fields.size() < n ? fields : std::vector<std::string>(fields.end() - static_cast<std::ptrdiff_t>(n), fields.end());
}

// Each marked car's statistics as the text summary shows them (verbosity 4,
// every column), as the keyed form writes them and as the JSON summary holds
// them: one reading of the log, so all three agree.
TEST(LogGolden, TextKeyedAndJsonStatisticsOfEachMarkedCarAgree) {
    const GameFilePtr file = race_file().load();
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

TEST(LogGolden, RaceOfTwentyTwoCars) { expect_goldens("race", race_file()); }
TEST(LogGolden, Hotlap) { expect_goldens("hotlap", hotlap_file()); }
TEST(LogGolden, Qualifying) { expect_goldens("qualifying", qualifying_file()); }

}  // namespace
}  // namespace quelbix::testing
