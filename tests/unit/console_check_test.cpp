// A league organiser's run of the console: --check with its verdicts and
// exit status, --results in each format, the refusals before any file is
// analysed, and -jN giving the same output as one thread in every mode.
#ifdef QUELBIX_CONSOLE_BINARY

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "console_fixture.h"
#include "league_round.h"
#include "sample_files.h"

namespace quelbix {
namespace {

namespace b = builder;
using testing::ConsoleRun;
using testing::ConsoleTest;

// Two rules. The power rule carries a message that is printed with its verdict; the `vornak_valid`
// rule has none, so its line ends after the test.
const std::string rules_text = R"(title = "Round"
[[rule]]
key = "car_power"
max = 855
message = "at most 855 BHP"
[[rule]]
key = "vornak_valid"
equals = true
)";

// Writes the rules and each submission of the round as its own file, with names kept in `files` in
// round order.
class CheckTest : public ConsoleTest {
protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        write("rules.toml", rules_text);
        for (const auto& s : b::league_round_submissions()) {
            write(s.file, b::hotlap_submission_file(s));
            files.push_back(s.file);
        }
    }
    std::vector<std::string> files;
};

// Verdicts follow the command line, and a file that cannot be opened is reported as FAILED with
// the loader's reason. Any failure gives status 1; only passes give 0.
TEST_F(CheckTest, VerdictsInCommandLineOrderAndStatusOne) {
    const ConsoleRun r =
        run({"--check=rules.toml", "aron_vestergaard.hlf", "kai_lindqvist.hlf", "gone.hlf", "dario_fenwick.hlf"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out,
              "aron_vestergaard.hlf: passed\n"
              "kai_lindqvist.hlf: FAILED\n"
              "  car_power = 871 (max 855): at most 855 BHP\n"
              "gone.hlf: FAILED\n"
              "  could not open file 'gone.hlf': No such file or directory\n"
              "dario_fenwick.hlf: FAILED\n"
              "  vornak_valid = false (equals true)\n");
    // With verdicts on standard output, a loader message names its file.
    EXPECT_EQ(r.err, "*** gone.hlf: could not open file 'gone.hlf': No such file or directory\n");
    EXPECT_EQ(run({"--check=rules.toml", "aron_vestergaard.hlf", "ben_hollister.hlf"}).status, 0);
}

// --json writes one object per file per line. Each object keeps its report members and gains
// "check", with the broken rules as key, value, test and message. An unopened file gets "error"
// and a failed check.
TEST_F(CheckTest, JsonObjectsGainTheirCheck) {
    const ConsoleRun r = run({"--json", "--check=rules.toml", "kai_lindqvist.hlf", "gone.hlf"});
    EXPECT_EQ(r.status, 1);
    const std::size_t eol = r.out.find('\n');
    const auto first = nlohmann::json::parse(r.out.substr(0, eol));
    const auto second = nlohmann::json::parse(r.out.substr(eol + 1));
    EXPECT_EQ(first["car_power"], 871);  // the report's members stay
    EXPECT_EQ(first["check"], nlohmann::json::parse(R"({"passed":false,"broken":[{"key":"car_power","value":871,
        "test":"max 855","message":"at most 855 BHP"}]})"));
    EXPECT_EQ(second["check"]["passed"], false);
    EXPECT_TRUE(second.contains("error"));
}

TEST_F(CheckTest, ResultsAreWrittenInTheExtensionsFormat) {
    std::vector<std::string> args = {"--check=rules.toml", "--results=round.csv"};
    args.insert(args.end(), files.begin(), files.end());
    EXPECT_EQ(run(args).status, 1);
    const std::string csv = testing::read_all(work() / "round.csv");
    // rfind at 0 checks the start only: a CRLF header, then the first row with quoted UTF-8 text.
    EXPECT_EQ(csv.rfind("track,position,driver,team,engine,car_nr,laptime,laptime_ms,gap_ms,gpx_version,file\r\n"
                        "\"A1-Ring\",1,\"J\xC3\xB6rg St\xC3\xA5hl\",",
                        0),
              0u)
        << csv;
    // Failed submissions stay out of the results, and a driver with a better lap has only that
    // file listed.
    EXPECT_EQ(csv.find("kai_lindqvist"), std::string::npos);      // not allowed
    EXPECT_EQ(csv.find("ben_hollister.hlf"), std::string::npos);  // his better lap stands for him

    // The same run with another extension: HTML has a "Not allowed" section and escapes
    // apostrophes.
    args[1] = "--results=round.html";
    EXPECT_EQ(run(args).status, 1);
    const std::string html = testing::read_all(work() / "round.html");
    EXPECT_NE(html.find("<h2>Not allowed</h2>"), std::string::npos);
    EXPECT_NE(html.find("Niall O&#39;Brannon"), std::string::npos);

    args[1] = "--results=round.json";
    EXPECT_EQ(run(args).status, 1);
    const auto doc = nlohmann::json::parse(testing::read_all(work() / "round.json"));
    // The title comes from the rules file.
    EXPECT_EQ(doc["title"], "Round");
    EXPECT_EQ(doc["tracks"][0]["track"], "A1-Ring");
}

// Each bad command line or rules file exits with status 2 and writes nothing on standard output.
// The exact message goes to standard error: for a rules file with its line and column, otherwise
// with a pointer to --help.
TEST_F(CheckTest, WrongCommandLinesAndRulesFilesStopBeforeAnyFile) {
    write("bad.toml", "[[rule]]\nkey = \"car_powr\"\nmax = 1\n");
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const std::string try_help = "Try 'quelbix --help' for more information.\n";
    const Case cases[] = {
        {{"--check=bad.toml", "aron_vestergaard.hlf"},
         "rules bad.toml:2:7: 'car_powr' is not a key the analyser writes\n"},
        {{"--check=none.toml", "aron_vestergaard.hlf"},
         "rules none.toml: could not open the file: No such file or directory\n"},
        {{"--results=r.csv", "aron_vestergaard.hlf"}, "quelbix: --results needs --check=RULES\n" + try_help},
        {{"--check=rules.toml", "--results=r.txt", "aron_vestergaard.hlf"},
         "quelbix: --results: 'r.txt' must end in .csv, .html or .json\n" + try_help},
        {{"-a", "--check=rules.toml", "aron_vestergaard.hlf"},
         "quelbix: --check writes verdicts as text or --json, not with -a\n" + try_help},
        {{"--check", "aron_vestergaard.hlf"},
         "quelbix: option '--check' requires an argument: --check=...\n" + try_help},
        {{"-jx", "aron_vestergaard.hlf"}, "quelbix: invalid number of jobs in '-jx'\n" + try_help},
        {{"--jobs=", "aron_vestergaard.hlf"}, "quelbix: invalid number of jobs in '--jobs='\n" + try_help},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const ConsoleRun r = run(c.args, false);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
    }
    // The refused --results run named r.csv, so its absence shows no file was analysed.
    EXPECT_FALSE(std::filesystem::exists(work() / "r.csv"));
}

// Many files of every kind, damaged ones among them, on several threads:
// byte for byte what one thread writes, in every output form.
TEST_F(CheckTest, ThreadsChangeNothingButTheSpeed) {
    // Submissions, every sample, the last sample cut in half and a missing file together bring
    // failures, so every form exits 1.
    std::vector<std::string> names = files;
    for (const auto& sample : b::sample_files()) {
        write(sample.name, sample.bytes);
        names.push_back(sample.name);
    }
    std::vector<uint8_t> cut = b::sample_files().back().bytes;
    cut.resize(cut.size() / 2);
    write("cut.hlf", cut);
    names.push_back("cut.hlf");
    names.push_back("gone.hlf");
    // Four copies of each, as files of their own: a round judges a file
    // named twice only once.
    std::vector<std::string> many;
    for (int copy = 0; copy < 4; ++copy) {
        const std::filesystem::path folder = "copy" + std::to_string(copy);
        std::filesystem::create_directories(work() / folder);
        for (const std::string& name : names) {
            // gone.hlf is never written, so each folder names a missing file that is not copied.
            if (std::filesystem::exists(work() / name))
                std::filesystem::copy_file(work() / name, work() / folder / name);
            many.push_back((folder / name).string());
        }
    }

    // Five output forms, each run once with -j1 and once with --jobs=4. Status, standard output
    // and standard error must match byte for byte.
    const std::vector<std::vector<std::string>> forms = {
        {"-v4"}, {"-a", "-v2"}, {"--json"}, {"--check=rules.toml"}, {"--json", "--check=rules.toml"}};
    for (const auto& form : forms) {
        SCOPED_TRACE(::testing::PrintToString(form));
        std::vector<std::string> one = form, four = form;
        one.push_back("-j1");
        four.push_back("--jobs=4");
        one.insert(one.end(), many.begin(), many.end());
        four.insert(four.end(), many.begin(), many.end());
        const ConsoleRun a = run(one), b = run(four);
        EXPECT_EQ(a.status, 1);
        EXPECT_EQ(b.status, a.status);
        EXPECT_EQ(b.out, a.out);
        EXPECT_EQ(b.err, a.err);
    }
}

}  // namespace
}  // namespace quelbix

#endif  // QUELBIX_CONSOLE_BINARY
