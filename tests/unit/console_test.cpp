// The console program run as a user runs it: arguments, keyed-output
// configuration files, wildcards, and what lands on standard output and
// standard error. Arguments are passed quoted, so the program's own wildcard
// expansion is what is tested.
#ifdef QUELBIX_CONSOLE_BINARY

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "console_fixture.h"
#include "container/game_file.h"
#include "file_report.h"
#include "gamefile_builder.h"
#include "recording_sink.h"

namespace quelbix {
namespace {

using testing::ConsoleRun;
using testing::ConsoleTest;

const std::string usage_line = "Usage: Quelbix [-a[<alt_cfgfile>]] [-v<verbosity>] <file> [<file> ...]\n";

// A saved game in a race with the player's car, its setup and an extended
// lap log holding one lap: a file whose report differs between verbosity
// levels.
std::vector<uint8_t> saved_game_bytes() {
    builder::GameState state(builder::gp3_200);
    state.standard_field().session_started(true).session_code(0x80).race_laps(10, 2).player_slot(0, 0);
    state.car(0, 0).id_byte(0xC1).last_lap(30000, 60000, 90000);
    builder::ExtendedLog log;
    log.append_record(builder::simple_lap_record(30000, 60000, 90000));
    return builder::make_game_file(log.attach_to(state.bytes().span()), builder::container_for(builder::gp3_200, 5));
}

// What the core reports for the saved game.
std::string saved_game_report(int verbosity, int keyed) {
    const std::vector<uint8_t> bytes = saved_game_bytes();
    const LoadedFile loaded = load_game_file_from_memory(bytes);
    if (!loaded.file) return "load failed: " + loaded.error;
    return testing::report_of(*loaded.file, verbosity, keyed);
}

std::string plain_header(const std::string& name) { return "\n*** " + name + ":\n"; }

TEST_F(ConsoleTest, UsageIsWrittenAloneAndNothingIsProcessed) {
    write("lap.gp3", saved_game_bytes());
    write("cfg", std::string("<start>\n"));
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"-h", "lap.gp3"},
        {"lap.gp3", "-h"},
        {"-?", "lap.gp3"},
        {"-a=cfg", "-h", "lap.gp3"},  // no configuration read, no output_start
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const ConsoleRun r = run(args);
        EXPECT_EQ(r.err, usage_line);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.status, 0);
    }
}

TEST_F(ConsoleTest, ExitStatusTellsWhetherEveryFileLoaded) {
    write("a.gp3", saved_game_bytes());
    write("text.gp3", std::string(100, 'x'));
    EXPECT_EQ(run({"a.gp3"}).status, 0);
    EXPECT_EQ(run({"-a", "a.gp3", "a.gp3"}).status, 0);
    EXPECT_EQ(run({"a.gp3", "gone.gp3", "a.gp3"}).status, 1);
    EXPECT_EQ(run({"-a", "text.gp3"}).status, 1);
}

// A folder of damaged files from strangers: every run ends normally with 0 or
// 1 and writes each file's header.
TEST_F(ConsoleTest, DamagedFilesEndWithStatusZeroOrOne) {
    const std::vector<uint8_t> good = saved_game_bytes();
    std::vector<std::string> names;
    for (std::size_t cut : {40u, 1000u, 20000u}) {
        const std::vector<uint8_t> stored(good.begin() + 32, good.begin() + static_cast<std::ptrdiff_t>(cut));
        names.push_back("cut" + std::to_string(cut) + ".gp3");
        write(names.back(), builder::make_container(stored, builder::container_for(builder::gp3_200, 5, true)));
    }
    std::vector<uint8_t> garbage(5000, 0xEE);
    garbage[0] = 181;
    garbage[1] = 0;
    names.push_back("garbage.gp3");
    write(names.back(), builder::make_game_file(garbage, builder::container_for(builder::gp3_200, 14, false)));
    for (const char* mode : {"-v5", "-a"}) {
        std::vector<std::string> args = {mode};
        args.insert(args.end(), names.begin(), names.end());
        const ConsoleRun r = run(args);
        EXPECT_TRUE(r.status == 0 || r.status == 1) << r.status;
        for (const std::string& name : names) EXPECT_NE(r.out.find(name), std::string::npos) << name;
    }
}

// Names in game files are Windows-1252; the console writes UTF-8, in the
// text and in keyed values alike.
TEST_F(ConsoleTest, NamesAreWrittenAsUtf8) {
    builder::GameState state(builder::gp4_100);
    state.standard_field().session_started(true).session_code(0x44).player_slot(0, 12);
    state.car(0, 12).id_byte(0xCD);  // car 13 of the field: "J\xF6rg St\xE5hl"
    write("a.gp4", builder::make_game_file(state.bytes().span(), builder::container_for(builder::gp4_100, 7)));
    EXPECT_NE(run({"a.gp4"}).out.find("driven by J\xC3\xB6rg St\xC3\xA5hl ("), std::string::npos);
    EXPECT_NE(run({"-a", "a.gp4"}).out.find("\ncar_driver: J\xC3\xB6rg St\xC3\xA5hl\n"), std::string::npos);
}

TEST_F(ConsoleTest, EachFileIsReportedUnderItsHeaderAndFailuresGoToStandardError) {
    write("a.gp3", saved_game_bytes());
    write("b.gp3", saved_game_bytes());
    const ConsoleRun r = run({"a.gp3", "gone.gp3", "b.gp3"});
    const std::string report = saved_game_report(3, 0);
    EXPECT_EQ(r.out, plain_header("a.gp3") + report + plain_header("gone.gp3") + plain_header("b.gp3") + report);
    EXPECT_EQ(r.err, "*** could not open file 'gone.gp3': No such file or directory\n");
}

TEST_F(ConsoleTest, LoaderMessagesAreWrittenAsTheyAre) {
    std::vector<uint8_t> corrupt = saved_game_bytes();
    corrupt[40] ^= 0x01;
    write("corrupt.gp3", corrupt);
    write("text.gp3", std::string(100, 'x'));
    struct Case {
        std::string name, err;
    };
    const Case cases[] = {
        {"gone.gp3", "*** could not open file 'gone.gp3': No such file or directory\n"},
        {"text.gp3", "*** not a GPx data file\n"},
        // A message ending in a line feed leaves an empty line after it.
        {"corrupt.gp3", "*** checksum error (file is corrupt or truncated)\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ConsoleRun r = run({c.name});
        EXPECT_EQ(r.out, plain_header(c.name));
        EXPECT_EQ(r.err, c.err);
    }
}

TEST_F(ConsoleTest, KeyedOutputWithBuiltInFramingIsKeyColonValueLines) {
    write("a.gp3", saved_game_bytes());
    const ConsoleRun r = run({"-a", "a.gp3", "gone.gp3"});
    EXPECT_EQ(r.out, "file: a.gp3\n" + saved_game_report(3, 1) + "file: gone.gp3\n");
    EXPECT_EQ(r.err, "*** could not open file 'gone.gp3': No such file or directory\n");
}

TEST_F(ConsoleTest, VerbosityOptionIsReadLikeAtoi) {
    // The fixture must tell the levels that the rows expect apart.
    EXPECT_NE(saved_game_report(0, 0), saved_game_report(3, 0));
    EXPECT_NE(saved_game_report(3, 0), saved_game_report(4, 0));

    write("a.gp3", saved_game_bytes());
    struct Case {
        std::vector<std::string> options;
        int verbosity;
    };
    const Case cases[] = {
        {{}, 3},
        {{"-v"}, 0},
        {{"-v4"}, 4},
        {{"-v5"}, 5},
        {{"-v=4"}, 4},
        {{"-v:4"}, 4},
        {{"-v="}, 0},
        {{"-V4"}, 3},   // options are lower case only
        {{"-v 4"}, 4},  // leading white space
        {{"-v+4"}, 4},
        {{"-v-1"}, -1},
        {{"-v4x"}, 4},
        {{"-vx"}, 0},
        {{"-v4", "-v0"}, 0},  // the later option wins
        {{"-v99999999999"}, INT_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.options));
        std::vector<std::string> args = c.options;
        args.push_back("a.gp3");
        const ConsoleRun r = run(args);
        EXPECT_EQ(r.out, plain_header("a.gp3") + saved_game_report(c.verbosity, 0));
        EXPECT_EQ(r.err, "");
    }
}

TEST_F(ConsoleTest, OptionsAndFileArguments) {
    write("a.gp3", saved_game_bytes());
    const std::string plain3 = plain_header("a.gp3") + saved_game_report(3, 0);
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    const Case cases[] = {
        // '-' arguments are never files, known or not.
        {{"-", "-x", "-A", "a.gp3"}, plain3},
        // Absolute paths begin with '/': they are file names only, never
        // options (no usage from "/h", no keyed output from "/a", no
        // verbosity from "/v4").
        {{"/x", "a.gp3"}, plain_header("/x") + plain3},
        {{"/v4", "a.gp3"}, plain_header("/v4") + plain3},
        {{"/a", "a.gp3"}, plain_header("/a") + plain3},
        {{"/h", "a.gp3"}, plain_header("/h") + plain3},
        {{"/home/nobody-here/x.gp3", "a.gp3"}, plain_header("/home/nobody-here/x.gp3") + plain3},
        {{"/var/nothing-here/x.gp3", "a.gp3"}, plain_header("/var/nothing-here/x.gp3") + plain3},
        {{"/a/nothing-here/x.gp3", "a.gp3"}, plain_header("/a/nothing-here/x.gp3") + plain3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        EXPECT_EQ(run(c.args).out, c.out);
    }
}

// The seven framing strings in file order: output_start, file_start,
// value_prefix, value_separator, value_suffix, file_end, output_end.
using Framing = std::array<std::string, 7>;

// The built-in framing with its first lines replaced.
Framing framing(std::initializer_list<std::string> first_lines) {
    Framing f = {"", "", "", ": ", "\n", "", ""};
    std::copy(first_lines.begin(), first_lines.end(), f.begin());
    return f;
}

// Keyed output for two files that cannot be opened: framing and "file"
// values only.
std::string framed(const Framing& f) {
    std::string out = f[0];
    for (const char* name : {"gone1", "gone2"}) out += f[1] + f[2] + "file" + f[3] + name + f[4] + f[5];
    return out + f[6];
}

TEST_F(ConsoleTest, ConfigurationLinesReplaceTheFramingStrings) {
    const std::string long_line = std::string(4095, 'x') + std::string(905, 'y');
    struct Case {
        const char* what;
        std::string config;
        Framing expected;
    };
    const Case cases[] = {
        {"all seven lines", "<o>\n<f>\n[\n=\n]\\n\n</f>\n</o>\n",
         framing({"<o>", "<f>", "[", "=", "]\n", "</f>", "</o>"})},
        {"one line with an escaped line feed", "[\\n\n", framing({"[\n"})},
        {"an empty line overrides a default", "\n\n\n: \n\n", framing({"", "", "", ": ", ""})},
        {"an empty file", "", framing({})},
        {"an eighth line is not read", "1\n2\n3\n4\n5\n6\n7\n8\n", framing({"1", "2", "3", "4", "5", "6", "7"})},
        {"two backslashes give one", "a\\\\b\n", framing({"a\\b"})},
        {"escapes", "\\r\\q\\\\n\n", framing({"\rq\\n"})},
        {"a produced line feed does not end the line", "a\\nb\n", framing({"a\nb"})},
        {"a trailing backslash is dropped", "x\\", framing({"x"})},
        {"a backslash keeps the line's own line feed", "x\\\n<f>\n", framing({"x\n", "<f>"})},
        {"a carriage return ends the string", "a\rb\n<f>\n", framing({"a", "<f>"})},
        {"CR LF line ends", "<o>\r\n<f>\r\n", framing({"<o>", "<f>"})},
        {"a backslash before CR LF keeps a line feed", "x\\\r\n", framing({"x\n"})},
        {"a line longer than one read continues in the next string", long_line + "\nP\n",
         framing({std::string(4095, 'x'), std::string(905, 'y'), "P"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write("cfg", c.config);
        EXPECT_EQ(run({"-a=cfg", "gone1", "gone2"}).out, framed(c.expected));
    }
}

TEST_F(ConsoleTest, WhichConfigurationFileIsRead) {
    write("cfg", std::string("<\n"));
    write("cfg2", std::string(">\n"));
    // A path of exactly 260 characters; the option holds more, which is cut.
    const std::string segment = std::string(49, 'd') + "/";
    const std::string long_path = segment + segment + segment + segment + segment + "long_cfg10";
    ASSERT_EQ(long_path.size(), 260u);
    write(long_path, std::string("L\n"));

    struct Case {
        std::vector<std::string> options;
        std::string output_start;
    };
    const Case cases[] = {
        {{"-a=cfg"}, "<"},
        {{"-a:cfg"}, "<"},
        {{"-acfg"}, ""},  // keyed, built-in framing, no file read
        {{"-a="}, ""},
        {{"-a=missing"}, ""},
        {{"-a=cfg", "-a=cfg2"}, ">"},
        {{"-a=cfg", "-a"}, "<"},  // no new path keeps the earlier one
        {{"-a=cfg", "-a="}, ""},
        {{"-a=" + long_path + "zzz"}, "L"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.options));
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {"gone1", "gone2"});
        EXPECT_EQ(run(args).out, framed(framing({c.output_start})));
    }
}

TEST_F(ConsoleTest, WildcardsExpandToTheMatchingNames) {
    for (const char* name : {"b.gp3", "a.gp3", "c.gp4", ".h.gp3", "sub/d.gp3"}) write(name, std::string("x"));
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> files;
    };
    const Case cases[] = {
        {{"*.gp3"}, {"a.gp3", "b.gp3"}},
        {{"?.gp?"}, {"a.gp3", "b.gp3", "c.gp4"}},
        {{"*"}, {"a.gp3", "b.gp3", "c.gp4", "sub"}},
        {{"sub/*"}, {"sub/d.gp3"}},
        {{".h*"}, {".h.gp3"}},
        {{"b.gp3", "a*"}, {"b.gp3", "a.gp3"}},
        {{"*.none"}, {"*.none"}},       // no match: the pattern itself
        {{"s*/d.gp3"}, {"sub/d.gp3"}},  // wildcards in folder names too
        {{"[ab].gp3"}, {"[ab].gp3"}},   // no '*' or '?': taken as it is
        {{"-v4", "*.gp4"}, {"c.gp4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        std::string expected;
        for (const std::string& f : c.files) expected += plain_header(f);
        EXPECT_EQ(run(c.args).out, expected);
    }
}

// A file whose analysis failed in a way the core does not report (memory
// ran out): named on standard error without its control bytes, and with
// --check a failed verdict.
TEST(Console, AnUnexpectedFailureNamesTheFileWithoutItsControlBytes) {
    const console::ConsoleOptions options;
    const console::KeyedFraming framing;
    const console::FileOutput plain =
        console::failed_file_output("lap\n*** forged.hlf", {options, framing, nullptr}, "std::bad_alloc");
    EXPECT_EQ(plain.err, "*** lap?*** forged.hlf: std::bad_alloc\n");
    EXPECT_FALSE(plain.loaded);
    const Rules rules;
    const console::FileOutput judged =
        console::failed_file_output("lap.hlf", {options, framing, &rules}, "std::bad_alloc");
    ASSERT_TRUE(judged.round);
    EXPECT_FALSE(judged.round->allowed());
    EXPECT_EQ(judged.round->error, "std::bad_alloc");
}

}  // namespace
}  // namespace quelbix

#endif  // QUELBIX_CONSOLE_BINARY
