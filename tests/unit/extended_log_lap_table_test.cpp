// The lap table: row values, the driver column, version-dependent columns,
// and how laps add up in a car's summary and its keyed statistics.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "extended_log_fixture.h"
#include "log/car_summaries.h"
#include "log/log_records.h"
#include "report/log_report.h"

namespace quelbix::testing {
namespace {

// Failure messages print the whole searched text, so a mismatch shows every line the report wrote.
#define EXPECT_CONTAINS(text, part) EXPECT_NE((text).find(part), std::string::npos) << (text)
#define EXPECT_LACKS(text, part) EXPECT_EQ((text).find(part), std::string::npos) << (text)

// Formats like printf's "%.2f", the same two-decimal form the report uses for tyre wear and
// speeds, so results can be compared as text.
std::string two_decimals(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", v);
    return text;
}

// The keyed statistics of a log's summary.
std::string stats(const LogFile& log_file) { return lines_starting(log_report(log_file, 1, 1), "vornak_stat"); }
// Returns the whole matching line with its newline, or an empty string when the key is absent; the
// trailing colon keeps "fast_lap" from also matching "fast_laptime".
std::string stat(const std::string& stats, const std::string& key) {
    return lines_starting(stats, "vornak_stat_" + key + ":");
}

// Three raw counts and the wear they must read as; the all-ones count shows the largest value the
// conversion can give.
TEST(LapTable, TyreWearFromCount) {
    EXPECT_EQ(two_decimals(tyre_wear(3607101440u)), "24.00");
    EXPECT_EQ(two_decimals(tyre_wear(150295893)), "1.00");
    EXPECT_EQ(two_decimals(tyre_wear(0xFFFFFFFFu)), "28.58");
}

// The cases treat the word as eight 4-bit counters that each stop at 0xF instead of carrying into
// the next one: 0x9 + 0x8 in the low nibble gives 0xF, and 0xF + 0x1 in bit 16's nibble stays 0xF.
// The result is 1 only when some counter had to stop; reaching exactly 0xF (0xE + 0x1) returns 0.
TEST(LapTable, AddCountersSaturatesEachCounter) {
    struct Case {
        uint32_t counters, addend, expected;
        int result;
    };
    const Case cases[] = {
        {0x000F0009, 0x00010008, 0x000F000F, 1}, {0xFFFFFFFF, 0x00000001, 0xFFFFFFFF, 1},
        {0x12345678, 0x00000000, 0x12345678, 0}, {0x00000001, 0x20000002, 0x20000003, 0},
        {0xE0000000, 0x10000000, 0xF0000000, 0}, {0xF0000000, 0x10000000, 0xF0000000, 1},
    };
    for (const Case& c : cases) {
        uint32_t counters = c.counters;
        EXPECT_EQ(add_counters(c.addend, &counters), c.result) << std::hex << c.counters << " + " << c.addend;
        EXPECT_EQ(counters, c.expected) << std::hex << c.counters << " + " << c.addend;
    }
    // A null target is accepted and reports no saturation.
    EXPECT_EQ(add_counters(1, nullptr), 0);
}

// The expected wheel counts per flag word; bits outside the ones tested here, such as 0x006, count
// no wheels.
TEST(LapTable, OffTrackWheelsTakeTheWorstFlag) {
    EXPECT_EQ(off_track_wheels(0), 0);
    EXPECT_EQ(off_track_wheels(0x100), 1);
    EXPECT_EQ(off_track_wheels(0x300), 2);
    EXPECT_EQ(off_track_wheels(0x700), 3);
    EXPECT_EQ(off_track_wheels(0x401), 4);
    EXPECT_EQ(off_track_wheels(0x006), 0);
}

// Names shorter than 18 characters stay whole; from 18 on, a name with a blank keeps what follows
// its last blank, and a name without one is cut to 18. The last-but-one case shows the order: 25
// characters are first cut to 23, "A Bcdefghijklmnopqrstuv", whose surname of 21 characters is
// then cut to 18.
TEST(LapTable, DriverColumnKeepsTheSurnameOfLongNames) {
    struct Case {
        const char* name;
        const char* expected;
    };
    const Case cases[] = {
        {"Maximilian Oberhausener", "Oberhausener"},          // 23 characters
        {"Pedro Salvatierra", "Pedro Salvatierra"},           // 17: whole
        {"Abcdefghij Klmnopq", "Klmnopq"},                    // 18 with a blank
        {"Abcdefghijklmnopqrstuvwx", "Abcdefghijklmnopqr"},   // no blank: cut to 18
        {"A Bcdefghijklmnopqrstuvwx", "Bcdefghijklmnopqrs"},  // cut to 23 first, then 18
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_STREQ(driver_column(c.name).c_str(), c.expected) << c.name;
}

// Car 1 gets a long name, to show the surname column, and car 2 an empty one; the crash and
// pit-out records add rows that name the car again at verbosity 3.
TEST(LapTable, DriverNamesAsColumnAndAsLine) {
    LogFile log_file;
    log_file.state.driver_name(1, "Maximilian Oberhausener").driver_name(2, "");
    log_file.add(b::lap_record({.lap = 1, .car = 1, .lap_time = 90000}))
        .add(b::lap_record({.lap = 2, .car = 1, .lap_time = 90000}))
        .add(b::lap_record({.lap = 1, .car = 2, .lap_time = 90000}))
        .add(b::crash_record({.lap = 2, .car = 1}))
        .add(b::pit_out_record({.lap = 3, .car = 1}))
        .add(b::lap_record({.lap = 3, .car = 1, .lap_time = 90000}));
    const std::string v2 = log_report(log_file, 2);
    EXPECT_CONTAINS(v2, "\nOberhausener         1  0  0  0  0.0 0:00.000");
    // The row begins straight with the car number, with no blank driver column before it.
    EXPECT_CONTAINS(v2, "\n  2  0  0  0  0.0 0:00.000");  // an empty name writes no column at all

    // At verbosity 3 a race names each car on its lap 1 row only, but every
    // pit-out, crash and summary row.
    std::string names;
    const std::string v3 = log_report(log_file, 3);
    // For each occurrence of the full name, the first six characters of the next line are
    // collected, so four name lines are expected: the lap 1 row, the crash, the pit-out and the
    // summary.
    for (std::size_t at = v3.find("Maximilian"); at != std::string::npos; at = v3.find("Maximilian", at + 1))
        names += v3.substr(v3.find('\n', at) + 1, 6) + "|";
    EXPECT_EQ(names, "  1  0|  1  2|  1  2|  1  2|") << v3;

    // The qualifying session uses the builder's default name for car 1; the expected text puts the
    // name line between the rows of the first and second laps.
    LogFile qualifying(qualify);
    qualifying.add(b::lap_record({.lap = 1, .car = 1})).add(b::lap_record({.lap = 2, .car = 1}));
    const std::string q = log_report(qualifying, 3);
    EXPECT_CONTAINS(q,
                    "  1  0  0  0  0.0    0 0:00.000 0h00m00.000s                         \n"
                    "Aron Vestergaard:\n  1  1  0  0");
}

// The game's tables hold 22 cars; a log may name higher ids, which are read
// where the tables' arithmetic puts them.
TEST(LapTable, CarIdsPastTheTablesReadOnFromThem) {
    // Cars 23 and 63 lie past a 22-car table; the expected rows show the name and number set
    // through the builder for those ids.
    LogFile log_file;
    log_file.state.driver_name(23, "Guest Driver").car_number(23, 42).car_number(63, 7);
    log_file.add(b::lap_record({.lap = 2, .car = 23, .lap_time = 90000}))
        .add(b::lap_record({.lap = 2, .car = 63, .lap_time = 90000}));
    const std::string out = log_report(log_file, 2);
    EXPECT_CONTAINS(out, "\nGuest Driver        42  1  0  0  0.0 ");
    EXPECT_CONTAINS(out, "  7  1  0  0  0.0 ");
}

TEST(LapTable, ColumnsFollowTheVersions) {
    struct Case {
        uint8_t log_minor, addon_major, addon_minor;
        const char* header_end;
        const char* row_end;
    };
    const Case cases[] = {
        {14, 3, 30, " F1 F4 F7 OT\n", " 0w\n"},
        {15, 3, 30, " F1 F4 F7 OT MinSpd MaxSpd\n", " 0w  36.00 180.00\n"},
        {14, 3, 31, " F1 F4 F7 OT TWLR TWRR TWLF TWRF\n", " 0w 24.00 1.00 0.00 0.00\n"},
        {15, 4, 30, " F1 F4 F7 OT OTNK MinSpd MaxSpd TWLR TWRR TWLF TWRF\n",
         " 0w yes   36.00 180.00 24.00 1.00 0.00 0.00\n"},
        {15, 0, 99, " F1 F4 F7 OT MinSpd MaxSpd\n", " 0w  36.00 180.00\n"},
    };
    for (const Case& c : cases) {
        LogFile log_file(qualify);
        log_file.log.log_version(1, c.log_minor);
        b::set_header(log_file.log, {.addon_major = c.addon_major, .addon_minor = c.addon_minor});
        // Car 0x41 is a marked car shown with '%'; the tyre-wear counts are those of the tyre-wear
        // test, so the row reads 24.00 and 1.00, and speeds 1000 and 5000 read 36.00 and 180.00.
        log_file.add(b::lap_record({.lap = 2,
                                    .car = 0x41,
                                    .flags = 4,
                                    .tyre_wear = {3607101440u, 150295893, 0, 1},
                                    .max_speed = 5000,
                                    .min_speed = 1000}));
        const std::string out = log_report(log_file, 4);
        EXPECT_CONTAINS(out, std::string(" SDur") + c.header_end);
        EXPECT_CONTAINS(out, std::string("0h00m00.000s   0%  0.0  0  0  0") + c.row_end);
    }
}

// A minimum speed of 6000 above the maximum of 5000 prints 0.00 instead of its own value, while
// the maximum still reads 180.00.
TEST(LapTable, MinimumSpeedAboveMaximumShowsZero) {
    LogFile log_file(qualify);
    log_file.add(b::lap_record({.lap = 2, .car = 1, .max_speed = 5000, .min_speed = 6000}));
    EXPECT_CONTAINS(log_report(log_file, 4), "                          no     0.00 180.00");
}

// Flags 2 mark a pit-in lap, and car 0x81 is shown with '#'; the lap time of 1 is replaced by "Pit
// In", while the session time of 61000 ms still prints as 0h01m01.000s.
TEST(LapTable, PitInLapShowsNoTimes) {
    LogFile log_file(qualify);
    log_file.add(b::lap_record({.lap = 3, .car = 0x81, .session_time = 61000, .fuel = 96, .lap_time = 1, .flags = 2}));
    const std::string v2 = log_report(log_file, 2);
    EXPECT_CONTAINS(v2, "Aron Vestergaard   # 1  2  0  0  1.5 Pit In                     0h01m01.000s\n");
    const std::string v3 = log_report(log_file, 3);
    EXPECT_CONTAINS(v3, "# 1  2  0  0  1.5    0 Pit In   0h01m01.000s");
}

// The table shows the lap byte less one, so lap byte 0 prints as -1, while the keyed pit stop list
// holds the same value as an unsigned byte, 255.
TEST(LapTable, LapByteZero) {
    LogFile log_file(qualify);
    log_file.add(b::lap_record({.lap = 0, .car = 0x41, .flags = 2}));
    EXPECT_CONTAINS(log_report(log_file, 2), "% 1 -1  0  0");
    EXPECT_EQ(stat(stats(log_file), "pitstop_laps"), "vornak_stat_pitstop_laps: 255\n");
}

// Lap 2 and lap byte 0x85 are pit-in laps with the quickest times, 80000 and 70000, yet neither
// counts. Laps 3 and 4 tie at 86000, and the earlier one is kept, so split 1 reads 30000 rather
// than 29000. The fastest lap number is its byte less one, 3 - 1 = 2, and the pit stop laps 2 and
// 0x85 list as 1 and 132.
TEST(LapSummary, FastestLapSkipsPitInLapsAndKeepsTheEarlierOfEqualTimes) {
    LogFile log_file(qualify);
    log_file.add(b::lap_record({.lap = 2, .car = 0x41, .split1 = 1, .split2 = 2, .lap_time = 80000, .flags = 2}))
        .add(b::lap_record({.lap = 3, .car = 0x41, .split1 = 30000, .split2 = 60000, .lap_time = 86000}))
        .add(b::lap_record({.lap = 4, .car = 0x41, .split1 = 29000, .split2 = 59000, .lap_time = 86000}))
        .add(b::lap_record({.lap = 0x85, .car = 0x41, .lap_time = 70000, .flags = 2}));
    const std::string s = stats(log_file);
    EXPECT_EQ(stat(s, "fast_laptime"), "vornak_stat_fast_laptime: 86000\n");
    EXPECT_EQ(stat(s, "fast_laptime_s1"), "vornak_stat_fast_laptime_s1: 30000\n");
    EXPECT_EQ(stat(s, "fast_lap"), "vornak_stat_fast_lap: 2\n");
    EXPECT_EQ(stat(s, "numpitstops"), "vornak_stat_numpitstops: 2\n");
    EXPECT_EQ(stat(s, "pitstop_laps"), "vornak_stat_pitstop_laps: 1,132\n");  // bit 7 of the lap byte stays
}

// The only non-pit lap carries 0x10000000, which the keyed values pass through as 268435456 for
// the time and split 2, with fastest lap 0; the text summary prints dashes for the times and ends
// with the one pit stop.
TEST(LapSummary, CarWithoutATimedLap) {
    LogFile log_file(qualify);
    log_file.add(b::lap_record({.lap = 2, .car = 0x41, .lap_time = 0x10000000}))
        .add(b::lap_record({.lap = 3, .car = 0x41, .lap_time = 1000, .flags = 2}));
    const std::string s = stats(log_file);
    EXPECT_EQ(stat(s, "fast_laptime"), "vornak_stat_fast_laptime: 268435456\n");
    EXPECT_EQ(stat(s, "fast_laptime_s2"), "vornak_stat_fast_laptime_s2: 268435456\n");
    EXPECT_EQ(stat(s, "fast_lap"), "vornak_stat_fast_lap: 0\n");
    EXPECT_CONTAINS(log_report(log_file, 1), "% 1  2  0  0  0.0 -:--.--- -:--.--- -:--.--- 0h00m00.000s  1\n");
}

// The expected values fit an average of the power percentage and slow-motion time over laps whose
// average is nonzero, a maximum over all counted laps, and a race dropping lap 1. For the race:
// (20 + 40) / 2 = 30, max(30, 40, 35) = 40, (100 + 200) / 2 = 150 read as 1.5. For qualifying: (50
// + 20 + 40) / 3 = 36 after truncation, max 90, (300 + 100 + 200) / 3 = 200 read as 2.0.
TEST(LapSummary, CountedAndSampledLaps) {
    struct Lap {
        uint16_t avg, max, slowmo;
    };
    const Lap laps[] = {{50, 90, 300}, {20, 30, 100}, {0, 40, 999}, {40, 35, 200}};
    struct Case {
        uint8_t session;
        const char* avg;
        const char* max;
        const char* slowmo;
    };
    const Case cases[] = {
        {race, "vornak_stat_avgpo: 30\n", "vornak_stat_maxpo: 40\n", "vornak_stat_avgslomodur: 1.5\n"},
        {qualify, "vornak_stat_avgpo: 36\n", "vornak_stat_maxpo: 90\n", "vornak_stat_avgslomodur: 2.0\n"},
    };
    for (const Case& c : cases) {
        LogFile log_file(c.session);
        for (int i = 0; i < 4; ++i)
            log_file.add(b::lap_record({.lap = uint8_t(i + 1),
                                        .car = 0x41,
                                        .avg_percent = laps[i].avg,
                                        .max_percent = laps[i].max,
                                        .slowmo = laps[i].slowmo}));
        const std::string s = stats(log_file);
        EXPECT_EQ(stat(s, "avgpo"), c.avg) << int(c.session);
        EXPECT_EQ(stat(s, "maxpo"), c.max) << int(c.session);
        EXPECT_EQ(stat(s, "avgslomodur"), c.slowmo) << int(c.session);
    }
}

// In a race the lap 1 row prints 0% and 0.0 whatever it recorded, while the lap 2 row and the
// summary show lap 2's figures.
TEST(LapSummary, OpeningLapOfARaceShowsNoStatistics) {
    LogFile log_file;
    log_file.add(b::lap_record({.lap = 1, .car = 0x41, .avg_percent = 50, .max_percent = 90, .slowmo = 300}))
        .add(b::lap_record({.lap = 2, .car = 0x41, .avg_percent = 20, .max_percent = 30, .slowmo = 100}));
    const std::string out = log_report(log_file, 3);
    EXPECT_CONTAINS(out, "0h00m00.000s   0%  0.0");
    EXPECT_CONTAINS(out, "0h00m00.000s  20%  1.0");
    EXPECT_CONTAINS(out, "0h00m00.000s  20%  30%");  // the summary row

    // A summary whose latest lap is a race's first shows none either, in
    // text and keyed form, whatever the laps before it added up to.
    LogFile late;
    // The first-lap record comes last here, so it is the latest lap the summary sees.
    late.add(b::lap_record({.lap = 2, .car = 0x41, .avg_percent = 20, .max_percent = 30, .slowmo = 100}))
        .add(b::lap_record({.lap = 1, .car = 0x41, .avg_percent = 50, .max_percent = 90, .slowmo = 300}));
    EXPECT_CONTAINS(log_report(late, 3), "0h00m00.000s   0%   0%");
    const std::string s = stats(late);
    EXPECT_EQ(stat(s, "avgpo") + stat(s, "maxpo") + stat(s, "avgslomodur"),
              "vornak_stat_avgpo: 0\nvornak_stat_maxpo: 0\nvornak_stat_avgslomodur: 0.0\n");
}

// Two laps of 40000 sum to 80000, which wraps to 80000 - 65536 = 14464; halved that gives 7232,
// and the same sum for slow motion reads 72.3.
TEST(LapSummary, SumsWrapAtSixteenBits) {
    LogFile log_file(qualify);
    for (uint8_t lap : {1, 2})
        log_file.add(b::lap_record({.lap = lap, .car = 0x41, .avg_percent = 40000, .slowmo = 40000}));
    const std::string s = stats(log_file);
    EXPECT_EQ(stat(s, "avgpo"), "vornak_stat_avgpo: 7232\n");
    EXPECT_EQ(stat(s, "avgslomodur"), "vornak_stat_avgslomodur: 72.3\n");
}

// The counters saturate as in the add_counters test: the low nibble gives f1 9 + 8 = 15, the
// nibble at bit 12 gives f4 0 + 1 = 1, and the one at bit 16 gives f7 15 + 1 = 15. Off-track
// wheels keep the worst lap's count, 2 from flag 0x200.
TEST(LapSummary, CountersAndFlagsCollectOverAllLaps) {
    LogFile log_file(qualify);
    log_file.add(b::lap_record({.lap = 1, .car = 0x41, .flags = 0x100, .counters = 0x000F0009}))
        .add(b::lap_record({.lap = 2, .car = 0x41, .flags = 0x0206, .counters = 0x00011008}));
    const std::string s = stats(log_file);
    EXPECT_EQ(stat(s, "f1") + stat(s, "f4") + stat(s, "f7"),
              "vornak_stat_f1: 15\nvornak_stat_f4: 1\nvornak_stat_f7: 15\n");
    EXPECT_EQ(stat(s, "offtrack_wheels"), "vornak_stat_offtrack_wheels: 2\n");
    EXPECT_EQ(stat(s, "offtrack_nokerbs"), "vornak_stat_offtrack_nokerbs: yes\n");
    EXPECT_EQ(stat(s, "offtrack"), "vornak_stat_offtrack: no\n");
}

// Tyre wear keeps each wheel's largest value over the laps, 24.00 for the left rear, but only when
// add-on 3.31 writes the tyre columns; under 3.30 it reads 0.00. The maximum speed keeps 5000
// (180.00), and lap 2's unset minimum makes the minimum 0.00.
TEST(LapSummary, TyreWearAndSpeedKeepTheirMaxima) {
    struct Case {
        uint8_t addon_minor;
        const char* lr;
    };
    for (const Case& c : {Case{31, "vornak_stat_tyrewear_lr: 24.00\n"}, Case{30, "vornak_stat_tyrewear_lr: 0.00\n"}}) {
        LogFile log_file(qualify);
        b::set_header(log_file.log, {.addon_major = 3, .addon_minor = c.addon_minor});
        log_file
            .add(b::lap_record(
                {.lap = 1, .car = 0x81, .tyre_wear = {3607101440u, 5, 0, 0}, .max_speed = 5000, .min_speed = 100}))
            .add(b::lap_record({.lap = 2, .car = 0x81, .tyre_wear = {150295893, 150295893, 0, 0}, .max_speed = 4000}));
        const std::string s = stats(log_file);
        EXPECT_EQ(stat(s, "tyrewear_lr"), c.lr);
        EXPECT_EQ(stat(s, "maxspeed") + stat(s, "minspeed"),
                  "vornak_stat_maxspeed: 180.00\nvornak_stat_minspeed: 0.00\n");
    }
}

// 300 pit-in laps cycle over lap bytes 2 to 101: the count stops at 255, and the lap list holds
// only the first 100 stops, laps 1 to 100.
TEST(LapSummary, PitStopsBeyondAHundredAreCountedOnly) {
    LogFile log_file(qualify);
    for (int i = 0; i < 300; ++i) log_file.add(b::lap_record({.lap = uint8_t(2 + i % 100), .car = 0x41, .flags = 2}));
    const std::string s = stats(log_file);
    EXPECT_EQ(stat(s, "numpitstops"), "vornak_stat_numpitstops: 255\n");
    std::string laps = "vornak_stat_pitstop_laps: ";
    for (int i = 0; i < 100; ++i) laps += (i ? "," : "") + std::to_string(1 + i);
    EXPECT_EQ(stat(s, "pitstop_laps"), laps + "\n");
    EXPECT_CONTAINS(log_report(log_file, 1), " 255\n");
}

TEST(LapSummary, AddOnVersionsWithBrokenStatistics) {
    // 3.00 did not record the slow-motion duration; 3.30 recorded none.
    for (const uint8_t minor : {0, 30}) {
        LogFile log_file(qualify);
        b::set_header(log_file.log, {.addon_major = 3, .addon_minor = minor});
        log_file.add(b::lap_record({.lap = 2, .car = 0x41, .avg_percent = 20, .max_percent = 30, .slowmo = 150}));
        const std::string out = log_report(log_file, 3);
        const std::string s = stats(log_file);
        if (minor == 0) {
            EXPECT_CONTAINS(out, "0h00m00.000s  20%  ???  0  0  0 0w\n");
            EXPECT_CONTAINS(out, "0h00m00.000s  20%  30%  0  0  0 0w  0\n");
            EXPECT_EQ(stat(s, "avgslomodur"), "vornak_stat_avgslomodur: 1.5\n");
        } else {
            EXPECT_CONTAINS(out, "0h00m00.000s   0%  0.0  0  0  0 0w\n");
            EXPECT_CONTAINS(out, "0h00m00.000s   0%   0%  0  0  0 0w  0\n");
            EXPECT_EQ(stat(s, "avgpo") + stat(s, "maxpo") + stat(s, "avgslomodur"),
                      "vornak_stat_avgpo: 0\nvornak_stat_maxpo: 0\nvornak_stat_avgslomodur: 0.0\n");
        }
    }
}

// Only car 0x84 is marked, so the keyed values hold a single group, taken from its 2000 lap, and
// that group opens with avgpo.
TEST(LapSummary, KeyedStatisticsForMarkedCarsOnly) {
    LogFile log_file(qualify);
    log_file.add(b::lap_record({.lap = 2, .car = 3, .lap_time = 1000}))
        .add(b::lap_record({.lap = 2, .car = 0x84, .lap_time = 2000}))
        .add(b::lap_record({.lap = 2, .car = 5, .lap_time = 3000}));
    const std::string s = stats(log_file);
    EXPECT_EQ(stat(s, "fast_laptime"), "vornak_stat_fast_laptime: 2000\n");
    EXPECT_EQ(lines_starting(s, "vornak_stat_avgpo:"), "vornak_stat_avgpo: 0\n");
    EXPECT_EQ(s.find("vornak_stat"), s.find("vornak_stat_avgpo"));
}

}  // namespace
}  // namespace quelbix::testing
