// `quelbix --json` as a result site runs it: every line a JSON object that
// a real parser reads, names from strangers arriving intact as UTF-8, and
// the long options of GNU tools.
#ifdef QUELBIX_CONSOLE_BINARY

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "console_fixture.h"
#include "extended_log_fixture.h"
#include "log_record_writer.h"
#include "option_help.h"
#include "sample_files.h"

namespace quelbix {
namespace {

namespace b = builder;
using testing::ConsoleRun;
using testing::ConsoleTest;

// Splits standard output at line feeds and parses each line as its own JSON value, so any line
// that is not JSON throws and fails the test; empty output gives no lines, and a last line without
// a line feed is reported and left out.
std::vector<nlohmann::json> parsed_lines(const std::string& out) {
    std::vector<nlohmann::json> lines;
    std::size_t pos = 0;
    while (pos < out.size()) {
        const std::size_t end = out.find('\n', pos);
        EXPECT_NE(end, std::string::npos) << "last line without line feed";
        // Without this break, substr would take the rest of the output and pos would wrap from
        // npos to 0, so the loop would never end.
        if (end == std::string::npos) break;
        lines.push_back(nlohmann::json::parse(out.substr(pos, end - pos)));  // throws on anything but JSON
        pos = end + 1;
    }
    return lines;
}

TEST_F(ConsoleTest, JsonWritesOneParsableObjectPerFileInOrder) {
    std::vector<std::string> names;
    for (const auto& sample : b::sample_files()) {
        write(sample.name, sample.bytes);
        names.push_back(sample.name);
    }
    testing::LogFile race;
    race.add(b::lap_record({.lap = 2, .car = 0x41, .lap_time = 90000}))
        .add(b::pit_out_record({.lap = 2, .car = 0x41}))
        .add(b::crash_record({.lap = 2, .car = 0x03}));
    write("race.gp4", race.bytes());
    write("text.gp3", std::string(100, 'x'));
    // Putting the three extra names at index 2 makes race.gp4 the third line and text.gp3 the
    // fourth, which the checks on lines[2] and lines[3] below rely on.
    names.insert(names.begin() + 2, {"race.gp4", "text.gp3", "gone.gp3"});

    std::vector<std::string> args = {"--json"};
    args.insert(args.end(), names.begin(), names.end());
    const ConsoleRun r = run(args);
    // text.gp3 has no GPx data and gone.gp3 does not exist, so the run ends with status 1; each of
    // them still gets its own line, which carries "error" in place of "gpx_version".
    EXPECT_EQ(r.status, 1);  // two files could not be loaded
    EXPECT_EQ(r.err, "*** not a GPx data file\n*** could not open file 'gone.gp3': No such file or directory\n");
    const std::vector<nlohmann::json> lines = parsed_lines(r.out);
    ASSERT_EQ(lines.size(), names.size());
    // The object for each file opens with its "file" key, so a reader can tell which file a line
    // belongs to before it reads the rest.
    EXPECT_EQ(r.out.rfind("{\"file\":", 0), 0u);
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(lines[i]["file"], names[i]);
        const bool failed = names[i] == "text.gp3" || names[i] == "gone.gp3";
        EXPECT_EQ(lines[i].contains("error"), failed);
        EXPECT_EQ(lines[i].contains("gpx_version"), !failed);
    }
    // The lap, pit-out and crash records added to race.gp4 each give one entry in "laps".
    EXPECT_EQ(lines[2]["laps"].size(), 3u);
    EXPECT_EQ(lines[3]["error"], "not a GPx data file");
}

TEST_F(ConsoleTest, JsonCarriesNamesFromStrangersIntactAsUtf8) {
    // These names are stored as single bytes per letter in the game file; the expected values
    // below show them arriving as UTF-8 (0xE9 becomes C3 A9), while the control byte and the
    // quotes are kept.
    const std::string driver = "Ren\xE9 \"Qu\\ote\"\x01";  // é, quotes, a backslash, a control byte
    const std::string team =
        "Stra\xDF"
        "e \x80";                                          // ß and €
    const std::string track = "N\xFCrburgring\t<b>x</b>";  // ü, a tab, markup
    testing::LogFile log_file(testing::qualify, b::gp4_100);
    log_file.state.driver_name(1, driver).team(0, team, "V10\n2");
    log_file.state.player_slot(0, 0).car(0, 0).id_byte(0x41);
    b::set_track(log_file.log, {.name = track});
    log_file.add(b::lap_record({.lap = 2, .car = 0x41, .lap_time = 90000}));
    // The file name is already UTF-8, so it must come back byte for byte, unlike the names read
    // from inside the file.
    const std::string file_name = "caf\xC3\xA9 \"1\".gp4";  // a UTF-8 file name with quotes
    write(file_name, log_file.bytes());

    const ConsoleRun r = run({"--json", file_name});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<nlohmann::json> lines = parsed_lines(r.out);
    ASSERT_EQ(lines.size(), 1u);
    const nlohmann::json& o = lines[0];
    EXPECT_EQ(o["file"], file_name);
    EXPECT_EQ(o["car_driver"], "Ren\xC3\xA9 \"Qu\\ote\"\x01");
    EXPECT_EQ(o["car_team"],
              "Stra\xC3\x9F"
              "e \xE2\x82\xAC");
    EXPECT_EQ(o["car_engine"], "V10\n2");
    EXPECT_EQ(o["track"], "N\xC3\xBCrburgring\t<b>x</b>");
    // vornak_track_name is expected to carry the same text as track.
    EXPECT_EQ(o["vornak_track_name"], o["track"]);
    EXPECT_EQ(o["laps"][0]["driver"], o["car_driver"]);
    // Escaped by the writer: no raw control byte or line feed inside a line.
    EXPECT_EQ(r.out.find('\x01'), std::string::npos);
    // The only raw line feed is the one that ends the line, so the line feed in the engine name
    // and the 0x01 byte must be written as JSON escapes.
    EXPECT_EQ(r.out.find('\n'), r.out.size() - 1);
}

TEST_F(ConsoleTest, HelpAndVersionGoToStandardOutput) {
    // Even with a file name given, --help writes only the help text, exits 0 and leaves standard
    // error empty.
    const ConsoleRun help = run({"--help", "a.gp3"}, false);
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.out, console::help_text());
    // Every option listed in option_help must show its forms somewhere in the help text.
    for (const console::OptionHelp& o : console::option_help()) EXPECT_NE(help.out.find(o.forms), std::string::npos);

    const ConsoleRun version = run({"--version"}, false);
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("quelbix (Quelbix) 3.15\n", 0), 0u) << version.out;
}

TEST_F(ConsoleTest, WrongLongOptionsAndJsonWithKeyedAreUsageErrors) {
    write("a.gp3", b::sample_files().front().bytes);
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    // The output-form conflict is reported whichever of --json and -a comes first, and also when
    // -a carries a value.
    const Case cases[] = {
        {{"--jsno", "a.gp3"}, "quelbix: unrecognized option '--jsno'\n"},
        {{"a.gp3", "--json=yes"}, "quelbix: option '--json' doesn't allow an argument\n"},
        {{"--json", "-a", "a.gp3"}, "quelbix: --json and -a choose different output forms; use one of them\n"},
        {{"-a=cfg", "a.gp3", "--json"}, "quelbix: --json and -a choose different output forms; use one of them\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const ConsoleRun r = run(c.args, false);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.error + "Try 'quelbix --help' for more information.\n");
    }
    // Unknown single letters stay ignored: scripts pass them.
    const ConsoleRun r = run({"-x", "--json", "a.gp3"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(parsed_lines(r.out).size(), 1u);
}

}  // namespace
}  // namespace quelbix

#endif  // QUELBIX_CONSOLE_BINARY
