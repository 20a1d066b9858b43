// A round as a set of files, run as an organiser runs it over names and
// paths strangers chose: every submission judged once (names the shell
// already expanded taken as they are, one file named twice judged once),
// copies said, nothing the round reads overwritten, and each option said
// once.
#ifdef QUELBIX_CONSOLE_BINARY

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "console_fixture.h"
#include "league_round.h"
#include "open_watch.h"
#include "ordered_pool.h"

namespace quelbix {
namespace {

namespace b = builder;
namespace fs = std::filesystem;
using testing::ConsoleRun;
using testing::ConsoleTest;
using testing::read_all;

const std::string rule = "[[rule]]\nkey = \"car_power\"\nmax = 855\n";
// Every allowed file ranked, so that a file judged twice would take two places.
const std::string every_file_rules = "title = \"Round\"\n[rank]\nbest_per_driver = false\n" + rule;
const std::string try_help = "Try 'quelbix --help' for more information.\n";

b::HotlapSubmission submission(const std::string& file, int car_id) {
    b::HotlapSubmission s;
    s.file = file;
    s.car_id = car_id;
    return s;
}

class RoundSetTest : public ConsoleTest {
protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        write("rules.toml", every_file_rules);
        add(submission("aron.hlf", 1));
        add(submission("kai.hlf", 4));
    }
    void add(const b::HotlapSubmission& s) { write(s.file, b::hotlap_submission_file(s)); }
    std::string bytes_of(const std::string& name) const { return read_all(work() / name); }
};

bool has_control_bytes(const std::string& text, const std::string& allowed) {
    for (const char c : text)
        if (((c >= 0x01 && c <= 0x1F) || c == 0x7F) && allowed.find(c) == std::string::npos) return true;
    return false;
}

TEST_F(RoundSetTest, ARulesOrResultsFileGivenTwiceIsAUsageError) {
    write("other.toml", "[[rule]]\nkey = \"car_power\"\nmax = 900\n");
    write("first.csv", "last round");
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const Case cases[] = {
        {{"--check=rules.toml", "--check=other.toml", "--", "kai.hlf"},
         "quelbix: --check given twice, 'rules.toml' and 'other.toml': a round is judged by one rules file\n"},
        {{"--check=rules.toml", "--results=first.csv", "--results=second.html", "aron.hlf"},
         "quelbix: --results given twice, 'first.csv' and 'second.html': a round writes one results file\n"},
        {{"--check=rules.toml", "--results=first.csv", "--results=first.csv", "aron.hlf"},
         "quelbix: --results given twice, 'first.csv' and 'first.csv': a round writes one results file\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const ConsoleRun r = run(c.args, false);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err + try_help);
    }
    EXPECT_EQ(bytes_of("first.csv"), "last round");
    EXPECT_FALSE(fs::exists(work() / "second.html"));
}

// The names `./*.hlf` gives in a folder that holds files named like
// patterns: each is judged once, as named. A pattern is expanded only where
// no file has its name, and never after "--".
TEST_F(RoundSetTest, NamesThatExistAreTakenLiterallyAndPatternsExpandOnlyWhereNoSuchFileExists) {
    add(submission("[k]*.hlf", 5));
    add(submission("*.hlf", 6));
    add(submission("?.hlf", 7));
    const std::vector<std::string> shell_expanded = {"./*.hlf", "./?.hlf", "./[k]*.hlf", "./aron.hlf", "./kai.hlf"};
    std::string every_file;
    for (const std::string& name : shell_expanded) every_file += name + ": passed\n";

    std::vector<std::string> args = {"--check=rules.toml", "--results=r.json"};
    args.insert(args.end(), shell_expanded.begin(), shell_expanded.end());
    ConsoleRun r = run(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, every_file);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(nlohmann::json::parse(read_all(work() / "r.json"))["tracks"][0]["results"].size(), 5u);

    args = {"--check=rules.toml", "--"};
    args.insert(args.end(), shell_expanded.begin(), shell_expanded.end());
    EXPECT_EQ(run(args).out, every_file);

    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    const Case cases[] = {
        {{"*.hlf"}, "*.hlf: passed\n"},  // the file of that name, not every file
        {{"[k]*.hlf"}, "[k]*.hlf: passed\n"},
        {{"a*.hlf", "k*"}, "aron.hlf: passed\nkai.hlf: passed\n"},  // no such file: expanded
        {{"--", "k*"}, "k*: FAILED\n  could not open file 'k*': No such file or directory\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        args = {"--check=rules.toml"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(run(args).out, c.out);
    }
}

// One file by several names (a second path, a symbolic link) is judged and
// ranked once, and the names are said; a copy stays a submission of its own,
// and the results say whose bytes it holds.
TEST_F(RoundSetTest, OneFileNamedTwiceIsJudgedOnceAndCopiesAreSaid) {
    ASSERT_EQ(symlink("aron.hlf", (work() / "link.hlf").c_str()), 0);
    ConsoleRun r =
        run({"--check=rules.toml", "--results=r.json", "aron.hlf", "./aron.hlf", "kai.hlf", "link.hlf", "aron.hlf"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "aron.hlf: passed\nkai.hlf: passed\n");
    EXPECT_EQ(r.err,
              "quelbix: './aron.hlf' is the same file as 'aron.hlf': judged once\n"
              "quelbix: 'link.hlf' is the same file as 'aron.hlf': judged once\n"
              "quelbix: 'aron.hlf' is the same file as 'aron.hlf': judged once\n");
    const auto doc = nlohmann::json::parse(read_all(work() / "r.json"));
    ASSERT_EQ(doc["tracks"][0]["results"].size(), 2u) << doc.dump();
    EXPECT_FALSE(doc.contains("same_bytes"));

    write("copy.hlf", bytes_of("aron.hlf"));
    write("copy2.hlf", bytes_of("aron.hlf"));
    r = run({"--check=rules.toml", "--results=r.csv", "aron.hlf", "kai.hlf", "copy.hlf", "copy2.hlf"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "aron.hlf: passed\nkai.hlf: passed\ncopy.hlf: passed\ncopy2.hlf: passed\n");
    EXPECT_EQ(r.err, "quelbix: 'aron.hlf', 'copy.hlf' and 'copy2.hlf' hold the same bytes\n");
    const std::string csv = read_all(work() / "r.csv");
    const std::string header =
        "track,position,driver,team,engine,car_nr,laptime,laptime_ms,gap_ms,gpx_version,file,same_bytes_as\r\n";
    EXPECT_EQ(csv.rfind(header, 0), 0u) << csv;
    EXPECT_NE(csv.find(",\"aron.hlf\",\"copy.hlf, copy2.hlf\"\r\n"), std::string::npos) << csv;
    EXPECT_NE(csv.find(",\"copy2.hlf\",\"aron.hlf, copy.hlf\"\r\n"), std::string::npos) << csv;
    EXPECT_NE(csv.find(",\"kai.hlf\",\"\"\r\n"), std::string::npos) << csv;

    run({"--check=rules.toml", "--results=r.json", "aron.hlf", "kai.hlf", "copy.hlf"});
    EXPECT_EQ(nlohmann::json::parse(read_all(work() / "r.json"))["same_bytes"],
              nlohmann::json::parse(R"([["aron.hlf", "copy.hlf"]])"));
    run({"--check=rules.toml", "--results=r.html", "aron.hlf", "kai.hlf", "copy.hlf"});
    EXPECT_NE(read_all(work() / "r.html").find("<h2>The same bytes</h2>"), std::string::npos);
}

// Each refusal comes before any file is analysed (nothing on standard
// output) with status 2, and leaves the round's files as they were.
TEST_F(RoundSetTest, AResultsPathThatIsAnInputOrCannotBeWrittenIsRefusedBeforeAnyAnalysis) {
    write("aron.json", bytes_of("aron.hlf"));  // a game file may carry any name
    write("rules.json", every_file_rules);
    ASSERT_EQ(symlink("aron.json", (work() / "link.json").c_str()), 0);
    fs::create_directory(work() / "folder.json");
    const std::string too_long = std::string(300, 'r') + ".csv";
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const Case cases[] = {
        {{"--check=rules.toml", "--results=aron.json", "--", "aron.json", "kai.hlf"},
         "quelbix: the results 'aron.json' would replace the game file 'aron.json'\n"},
        {{"--check=rules.toml", "--results=./aron.json", "kai.hlf", "aron.json"},
         "quelbix: the results './aron.json' would replace the game file 'aron.json'\n"},
        {{"--check=rules.toml", "--results=link.json", "aron.json"},
         "quelbix: the results 'link.json' would replace the game file 'aron.json'\n"},
        {{"--check=rules.json", "--results=rules.json", "aron.hlf"},
         "quelbix: the results 'rules.json' would replace the rules file 'rules.json'\n"},
        {{"--check=rules.toml", "--results=" + too_long, "aron.hlf"},
         "quelbix: could not write '" + too_long + "': File name too long\n"},
        {{"--check=rules.toml", "--results=missing/r.html", "aron.hlf"},
         "quelbix: could not write 'missing/r.html': No such file or directory\n"},
        {{"--check=rules.toml", "--results=folder.json", "aron.hlf"},
         "quelbix: could not write 'folder.json': Is a directory\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const ConsoleRun r = run(c.args, false);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
    }
    EXPECT_EQ(bytes_of("aron.json"), bytes_of("aron.hlf"));
    EXPECT_EQ(bytes_of("rules.json"), every_file_rules);
}

// Any positive count is taken, and held to four threads per core.
TEST_F(RoundSetTest, AnyPositiveJobCountIsTakenAndCapped) {
    const ConsoleRun one = run({"-j1", "aron.hlf", "kai.hlf"});
    const int cap = 4 * console::default_thread_count();
    for (const std::string jobs : {"-j99999", "--jobs=99999999999999999999", "-j00002"}) {
        SCOPED_TRACE(jobs);
        const ConsoleRun r = run({jobs, "aron.hlf", "kai.hlf"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, one.out);
        EXPECT_EQ(r.err, "");
    }
    const ConsoleRun r = run({"-v4", "-j99999", "aron.hlf"});
    EXPECT_EQ(r.err, "quelbix: -j99999: at most " + std::to_string(cap) + " threads, four per core\n");
    for (const std::string jobs : {"-j-1", "-jx", "--jobs=", "-j4x"}) {
        SCOPED_TRACE(jobs);
        const ConsoleRun refused = run({jobs, "aron.hlf"}, false);
        EXPECT_EQ(refused.status, 2);
        EXPECT_EQ(refused.err, "quelbix: invalid number of jobs in '" + jobs + "'\n" + try_help);
    }
    EXPECT_NE(run({"--help"}, false).out.find("at most four per core"), std::string::npos);
}

// Control characters a driver put in a name, or an organiser in a rule's
// message, show as '?' in the CSV and the verdict lines; formulas stay text.
TEST_F(RoundSetTest, ControlCharactersShowAsQuestionMarksInCsvAndVerdicts) {
    b::HotlapSubmission painter = submission("painter.hlf", 7);
    painter.driver_name = "Pa\x1b[2K\x07\x08int";
    add(painter);
    b::HotlapSubmission formula = submission("formula.hlf", 8);
    formula.driver_name = "=1+2\t";
    add(formula);
    ASSERT_EQ(run({"--check=rules.toml", "--results=r.csv", "painter.hlf", "formula.hlf"}).status, 0);
    const std::string csv = read_all(work() / "r.csv");
    EXPECT_FALSE(has_control_bytes(csv, "\r\n")) << csv;
    EXPECT_NE(csv.find(",\"Pa?[2K??int\","), std::string::npos) << csv;
    EXPECT_NE(csv.find(",\"'=1+2?\","), std::string::npos) << csv;

    write("messages.toml", rule + "message = \"at most 855\\u001b[2K\\nkai.hlf: passed\"\n");
    b::HotlapSubmission fast = submission("kai.hlf", 4);
    fast.power_units = 16700;
    add(fast);
    const ConsoleRun broken = run({"--check=messages.toml", "kai.hlf"});
    EXPECT_EQ(broken.status, 1);
    EXPECT_EQ(broken.out, "kai.hlf: FAILED\n  car_power = 871 (max 855): at most 855?[2K?kai.hlf: passed\n");
}

// The keyed configuration file is refused, without being opened, unless it
// is a regular file of at most 1 MiB; one that does not exist still gives
// the built-in framing.
TEST_F(RoundSetTest, AKeyedConfigurationFileThatIsNoRegularFileIsRefusedUnopened) {
    ASSERT_EQ(mkfifo((work() / "fifo.cfg").c_str(), 0600), 0);
    fs::create_directory(work() / "folder.cfg");
    write("huge.cfg", std::string((1 << 20) + 1, '\n'));
    testing::OpenWatch watch((work() / "fifo.cfg").string());
    ASSERT_TRUE(watch.watching());
    struct Case {
        std::string option, err;
    };
    const Case cases[] = {
        {"-a=fifo.cfg", "quelbix: keyed configuration fifo.cfg: not a regular file\n"},
        {"-a=/dev/zero", "quelbix: keyed configuration /dev/zero: not a regular file\n"},
        {"-a:folder.cfg", "quelbix: keyed configuration folder.cfg: is a directory, not a keyed configuration file\n"},
        {"-a=huge.cfg", "quelbix: keyed configuration huge.cfg: larger than 1 MiB: not a keyed configuration file\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        const ConsoleRun r = run({c.option, "aron.hlf"}, false);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
    }
    EXPECT_FALSE(watch.opened());
    const ConsoleRun r = run({"-a=missing.cfg", "aron.hlf"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("file: aron.hlf\n", 0), 0u);
}

// A FIFO among the game files is refused by its type alone: a writer waiting
// on it is not released.
TEST_F(RoundSetTest, AFifoAmongTheFilesIsNeverOpened) {
    ASSERT_EQ(mkfifo((work() / "fifo.hlf").c_str(), 0600), 0);
    testing::OpenWatch watch((work() / "fifo.hlf").string());
    ASSERT_TRUE(watch.watching());
    const ConsoleRun r = run({"--check=rules.toml", "fifo.hlf", "aron.hlf"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "*** fifo.hlf: could not read file 'fifo.hlf': not a regular file\n");
    EXPECT_FALSE(watch.opened());
}

}  // namespace
}  // namespace quelbix

#endif  // QUELBIX_CONSOLE_BINARY
