// A league season's plan: its events' windows as UTC whatever offset they
// were written with, and every way a season file is refused, with its line
// and column.
#include <gtest/gtest.h>

#include <string>

#include "league/season.h"

namespace quelbix {
namespace {

const std::string event = "[[event]]\nname = \"Round 1\"\ntrack = \"Monza\"\nopens = 2027-01-22T19:00:00+01:00\n"
                          "closes = 2027-01-29T18:00:00Z\nrules = \"rules.toml\"\n";

TEST(LeagueSeason, EventsAndTheirWindowsInUtc) {
    const SeasonReading reading = parse_season("season = \"2027\"\n" + event + "match_driver_name = false\n", "s.toml");
    ASSERT_TRUE(reading.season) << reading.error;
    EXPECT_EQ(reading.season->name, "2027");
    ASSERT_EQ(reading.season->events.size(), 1u);
    const SeasonEvent& e = reading.season->events[0];
    EXPECT_EQ(e.name, "Round 1");
    EXPECT_EQ(e.track, "Monza");
    EXPECT_EQ(e.opens_at, "2027-01-22T18:00:00Z");
    EXPECT_EQ(e.closes_at, "2027-01-29T18:00:00Z");
    EXPECT_EQ(e.rules_path, "rules.toml");
    EXPECT_FALSE(e.match_driver_name);
}

TEST(LeagueSeason, BadSeasonFilesAreRefusedWithLineAndColumn) {
    struct Case {
        std::string text;
        const char* error;
    };
    const Case cases[] = {
        {event, "season s.toml: the file names no season"},
        {"season = \"x\"\ncolour = 1\n", "season s.toml:2:10: unknown field 'colour'"},
        {"season = \"x\"\n[[event]]\nname = \"R\"\n", "season s.toml:2:1: the event has no 'track'"},
        {"season = \"x\"\n[[event]]\nname = \"R\"\ntrack = \"T\"\nopens = 2027-01-22T19:00:00\n",
         "season s.toml:5:9: 'opens' must be a date and time with its offset"},
        {"season = \"x\"\n[[event]]\nname = \"R\"\ntrack = \"T\"\nopens = 2027-01-22T19:00:00Z\n"
         "closes = 2027-01-21T19:00:00Z\nrules = \"r.toml\"\n",
         "season s.toml:6:10: the event closes before it opens"},
        {"season = \"x\"\n" + event + "rounds = 3\n", "season s.toml:8:10: unknown field 'rounds' in an event"},
        {"season = \"x\" \xC3\xA9\n", "season s.toml:1:14: a character beyond ASCII may only stand in a string"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const SeasonReading reading = parse_season(c.text, "s.toml");
        EXPECT_FALSE(reading.season);
        EXPECT_EQ(reading.error.rfind(c.error, 0), 0u) << reading.error;
    }
    EXPECT_EQ(read_season_file("/dev/zero").error, "season /dev/zero: not a regular file");
}

}  // namespace
}  // namespace quelbix
