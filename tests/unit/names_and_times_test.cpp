// Name tables, track names by version and the two time forms.
#include <gtest/gtest.h>

#include <string>

#include "container/game_file.h"
#include "state/names.h"
#include "state/time_text.h"

namespace quelbix {
namespace {

// Each case checks both text forms and is_time against the same count of milliseconds. The lap
// form never splits off hours, so 3723004 ms reads as 62 minutes, while the race form gives 1h02m.
// 0x0FFFFFFF is the largest count still printed as a time. From 0x10000000 upward, both forms
// print only dashes.
TEST(TimeText, LapAndRaceForms) {
    struct Case {
        uint32_t ms;
        const char* lap;
        const char* race;
    };
    const Case cases[] = {
        {83456, "1:23.456", "0h01m23.456s"},
        {3723004, "62:03.004", "1h02m03.004s"},
        {0, "0:00.000", "0h00m00.000s"},
        {5025123, "83:45.123", "1h23m45.123s"},
        {0x0FFFFFFF, "4473:55.455", "74h33m55.455s"},
        {0x10000000, "-:--.---", "------------"},
        {0xFFFFFFFF, "-:--.---", "------------"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(lap_time_text(c.ms).c_str(), c.lap) << c.ms;
        EXPECT_STREQ(race_time_text(c.ms).c_str(), c.race) << c.ms;
        // The cut-off that is_time reports must match the one where the dashes start, so it is
        // stated here as c.ms <= 0x0FFFFFFF.
        EXPECT_EQ(is_time(c.ms), c.ms <= 0x0FFFFFFF);
    }
}

// A unit whose pointer is null is folded into the next unit that was asked for. With no hours,
// 3723004 ms gives 62 minutes. With no seconds, the 3 s join the 4 ms as 3004.
TEST(TimeText, SplitLeavesUnitsNotAskedForToTheNext) {
    unsigned minutes = 99, ms = 99;
    EXPECT_TRUE(split_time(nullptr, &minutes, nullptr, &ms, 3723004));
    EXPECT_EQ(minutes, 62u);
    EXPECT_EQ(ms, 3004u);
    // A count that is not a time returns false and writes nothing, so minutes still holds the 62
    // from the call before.
    EXPECT_FALSE(split_time(nullptr, &minutes, nullptr, nullptr, 0x10000000));
    EXPECT_EQ(minutes, 62u);
}

TEST(Names, LookupsFallBackOutsideTheirTables) {
    EXPECT_STREQ(level_name(3), "Pro");
    EXPECT_STREQ(level_name(5), "Unknown");
    EXPECT_STREQ(level_name(-1), "Unknown");
    EXPECT_STREQ(race_type_name(3), "Championship Season");
    EXPECT_STREQ(race_type_name(6), "Quicklaps");
    EXPECT_STREQ(race_type_name(-1), "Quicklaps");
    EXPECT_STREQ(session_name(0x44), "Qualify");
    EXPECT_STREQ(session_name(0x00), "Unlimited practise");
    EXPECT_STREQ(session_name(0x41), "Unknown");
    EXPECT_STREQ(driver_aid_name(7), "Steering Help");
    EXPECT_STREQ(driver_aid_name(8), "???");
    EXPECT_STREQ(tyre_name(5), "Monsoon");
    EXPECT_STREQ(tyre_name(6), "???");
    EXPECT_STREQ(failure_name(10), "Worn Tyres");
    EXPECT_STREQ(failure_name(11), "???");
    EXPECT_STREQ(failure_long_name(6), "Throttle or Brake Problems");
    EXPECT_STREQ(failure_long_name(8), "???");
}

// The same index means different tracks in different tables: 16 is unknown in the first table but
// named in the other two.
TEST(Names, TrackNamesFollowTheGameVersion) {
    EXPECT_STREQ(gp3_track_name(14), "N\xFCrburgring");
    EXPECT_STREQ(gp3_track_name(16), "???");
    EXPECT_STREQ(gp3_2_track_name(16), "Sepang");
    EXPECT_STREQ(gp4_track_name(16), "Suzuka");

    GameFile file;
    const char* expected[] = {"Melbourne", "Melbourne", "Albert Park", "Melbourne", "Melbourne"};
    // track_name chooses its table from file.version. Index 0 gives the same name in every version
    // except 2.
    for (int32_t version = 0; version < game_version_count; ++version) {
        file.version = version;
        EXPECT_STREQ(track_name(file, 0).c_str(), expected[version]);
    }
    file.version = 3;
    EXPECT_STREQ(track_name(file, 1).c_str(), "Sepang");
    // A negative index falls back the same way as an index past the end.
    EXPECT_STREQ(track_name(file, -1).c_str(), "???");
}

// The log's track record names the track whatever the version; a name
// filling its whole field is cut at 40 characters.
TEST(Names, TrackNameFromTheLogsTrackRecord) {
    // record[0] is 2 and every other byte is zero. The name is copied in at offset 28, so the
    // zeros after it end it.
    uint8_t record[68] = {2};
    const std::string name = "Circuit de la Sarthe";
    std::copy(name.begin(), name.end(), record + 28);
    GameFile file;
    file.version = 3;
    file.log_track = record;
    EXPECT_EQ(std::string(track_name(file, 0).c_str()), name);
    // With all 40 bytes of the field filled there is no terminator inside the record. The name
    // must stop at the end of the field, which gives exactly 40 characters.
    std::fill(record + 28, record + 68, 'x');
    EXPECT_EQ(std::string(track_name(file, 0).c_str()), std::string(40, 'x'));
}

TEST(Names, GameVersionNames) {
    EXPECT_STREQ(game_version_name(0), "GP3 1.00");
    EXPECT_STREQ(game_version_name(2), "GP3 2.00");
    EXPECT_STREQ(game_version_name(4), "GP4 1.02");
}

}  // namespace
}  // namespace quelbix
