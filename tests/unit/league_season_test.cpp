// A league season's plan: its events' windows as UTC whatever offset they
// were written with, and every way a season file is refused, with its line
// and column.
#include <gtest/gtest.h>

#include <string>

#include "season/season.h"

namespace quelbix {
namespace {

const std::string event =
    "[[event]]\nname = \"Round 1\"\ntrack = \"Monza\"\nopens = 2027-01-22T19:00:00+01:00\n"
    "closes = 2027-01-29T18:00:00Z\nrules = \"rules.toml\"\n";

TEST(LeagueSeason, EventsAndTheirWindowsInUtc) {
    // Appended after the event lines, match_driver_name falls inside the [[event]] table, so it is
    // read as that event's flag.
    const SeasonReading reading = parse_season("season = \"2027\"\n" + event + "match_driver_name = false\n", "s.toml");
    ASSERT_TRUE(reading.season) << reading.error;
    EXPECT_EQ(reading.season->name, "2027");
    ASSERT_EQ(reading.season->events.size(), 1u);
    const SeasonEvent& e = reading.season->events[0];
    EXPECT_EQ(e.name, "Round 1");
    EXPECT_EQ(e.track, "Monza");
    // 19:00 at +01:00 is 18:00 UTC, so the offset is taken off and the time is rewritten with Z.
    EXPECT_EQ(e.opens_at, "2027-01-22T18:00:00Z");
    EXPECT_EQ(e.closes_at, "2027-01-29T18:00:00Z");
    EXPECT_EQ(e.rules_path, "rules.toml");
    EXPECT_FALSE(e.match_driver_name);
}

TEST(LeagueSeason, ClassesAndStandingsSettingsAreRead) {
    // With no [standings] table the points default to "f1-2010", and an event with no classes key
    // has an empty class list.
    const SeasonReading plain = parse_season("season = \"2027\"\n" + event, "s.toml");
    ASSERT_TRUE(plain.season) << plain.error;
    EXPECT_EQ(plain.season->standings.points, "f1-2010");
    EXPECT_TRUE(plain.season->events[0].classes.empty());

    // The classes table is appended after the event lines, so it belongs to the event. One key is
    // quoted because it holds a space.
    const SeasonReading reading = parse_season(
        "season = \"2027\"\n[standings]\npoints = [25, 18, 12.5]\ndrop_worst = 2\nmin_starts = 3\n"
        "tie_breaks = [\"latest_best_result\"]\nteam_best_drivers = 2\n" +
            event + "classes = { open = \"open.toml\", \"analogue pads\" = \"pads.toml\" }\n",
        "s.toml");
    ASSERT_TRUE(reading.season) << reading.error;
    const StandingsSettings& settings = reading.season->standings;
    // A points array is kept as its numbers joined by spaces, with 12.5 as written.
    EXPECT_EQ(settings.points, "25 18 12.5");
    EXPECT_EQ(settings.options.drop_worst, 2);
    EXPECT_EQ(settings.options.min_starts, 3);
    EXPECT_EQ(settings.options.tie_breaks, (std::vector<TieBreak>{TieBreak::latest_best_result}));
    EXPECT_EQ(settings.options.team_best_drivers, 2);
    // The summary joins its parts with "; " in this order: points, dropped results, starts, tie
    // breaks, team drivers.
    EXPECT_EQ(standings_settings_summary(settings),
              "25 18 12.5; worst 2 results dropped; at least 3 starts; ties: latest_best_result; "
              "best 2 drivers of a team per event");
    const std::vector<SeasonClass>& classes = reading.season->events[0].classes;
    ASSERT_EQ(classes.size(), 2u);
    // Classes keep the order they were written in and are not sorted: "open" comes first, though
    // "analogue pads" sorts before it.
    EXPECT_EQ(classes[0].name, "open");
    EXPECT_EQ(classes[0].rules_path, "open.toml");
    EXPECT_EQ(classes[1].name, "analogue pads");

    // Points may instead be given as a string, which is kept verbatim.
    const SeasonReading spread = parse_season("season = \"x\"\n[standings]\npoints = \"spread 30 1\"\n", "s.toml");
    ASSERT_TRUE(spread.season) << spread.error;
    EXPECT_EQ(spread.season->standings.points, "spread 30 1");
}

TEST(LeagueSeason, BadSeasonFilesAreRefusedWithLineAndColumn) {
    struct Case {
        std::string text;
        const char* error;
    };
    // Each expected text is a prefix of the error, and where only the place is given, the wording
    // after it is left free. Columns point at the offending value: "colour = 1" fails at column
    // 10, where the 1 stands, and "min_starts = -1" fails at column 14. A missing field or a
    // [standings] rule fails at the table header, column 1. The first case has no season line, so
    // its error names no place.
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
        {"season = \"x\"\n[standings]\nbest_of = 3\ndrop_worst = 1\n",
         "season s.toml:2:1: [standings]: best_of and drop_worst exclude each other"},
        {"season = \"x\"\n[standings]\npoints = \"f1-1950\"\n", "season s.toml:2:1: [standings]: "},
        {"season = \"x\"\n[standings]\npoints = [10, 12]\n", "season s.toml:3:10: "},
        {"season = \"x\"\n[standings]\nmin_starts = -1\n",
         "season s.toml:3:14: 'min_starts' must be a whole number from 0 to 1000"},
        {"season = \"x\"\n[standings]\ntie_breaks = [\"by_name\"]\n", "season s.toml:2:1: [standings]: "},
        {"season = \"x\"\n[standings]\npodiums = 1\n", "season s.toml:3:11: unknown field 'podiums' in [standings]"},
        {"season = \"x\"\n" + event + "classes = { \"\" = \"r.toml\" }\n",
         "season s.toml:8:18: a class's name is 1 to 40 bytes long"},
        {"season = \"x\"\n" + event + "classes = { open = 3 }\n",
         "season s.toml:8:20: the class 'open' must name its rules file"},
        {"season = \"x\"\n" + event + "classes = { \"a\\tb\" = \"r.toml\" }\n", "season s.toml:8:"},
        {"season = \"x\" \xC3\xA9\n", "season s.toml:1:14: a character beyond ASCII may only stand in a string"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const SeasonReading reading = parse_season(c.text, "s.toml");
        EXPECT_FALSE(reading.season);
        // rfind from position 0 can only match at the start, so this checks that the error begins
        // with the expected text.
        EXPECT_EQ(reading.error.rfind(c.error, 0), 0u) << reading.error;
    }
    // /dev/zero is a character device, so it is refused by its type, with no line or column in the
    // message.
    EXPECT_EQ(read_season_file("/dev/zero").error, "season /dev/zero: not a regular file");
}

}  // namespace
}  // namespace quelbix
