// A league round as a hostile or careless user runs it: rules paths that are
// no rules file, rules that nest or compare nothing, file names that look
// like options or hold control bytes and foreign encodings, names in game
// files that try to forge lines, full disks and killed runs. None of them
// may crash, hang, pass a round by mistake or lose the published results.
#ifdef QUELBIX_CONSOLE_BINARY

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "console_fixture.h"
#include "league_round.h"
#include "ordered_pool.h"

namespace quelbix {
namespace {

namespace b = builder;
using testing::ConsoleRun;
using testing::ConsoleTest;
using testing::read_all;

const std::string rules_text = "title = \"Round\"\n[[rule]]\nkey = \"car_power\"\nmax = 855\n";
const std::string try_help = "Try 'quelbix --help' for more information.\n";
const std::string replacement = "\xEF\xBF\xBD";  // U+FFFD

b::HotlapSubmission submission(const std::string& file, int car_id) {
    b::HotlapSubmission s;
    s.file = file;
    s.car_id = car_id;
    return s;
}

class HostileRoundTest : public ConsoleTest {
protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        write("rules.toml", rules_text);
        add(submission("aron.hlf", 1));
        b::HotlapSubmission fast = submission("kai.hlf", 4);
        fast.power_units = 16700;  // 871 BHP: breaks the rule
        add(fast);
        write("published.html", "the published page");
    }
    void add(const b::HotlapSubmission& s) { write(s.file, b::hotlap_submission_file(s)); }
    std::string published() const { return read_all(work() / "published.html"); }
};

bool has_control_bytes_but_line_feeds(const std::string& text) {
    for (const char c : text)
        if (c != '\n' && ((c >= 0x01 && c <= 0x1F) || c == 0x7F)) return true;
    return false;
}

// Each run is refused before any file is analysed: its status, the start of
// its message, and the published results untouched.
TEST_F(HostileRoundTest, RulesPathsAndRulesThatCannotJudgeARoundAreRefused) {
    ASSERT_EQ(mkfifo((work() / "fifo.toml").c_str(), 0600), 0);
    std::filesystem::create_directory(work() / "rulesdir");
    write("empty.toml", "");
    write("titled.toml", "title = \"Round 3\"\n");
    write("huge.toml", rules_text + "# " + std::string(1 << 20, 'x') + "\n");
    std::string deep_header = "[a";
    for (int i = 0; i < 40000; ++i) deep_header += ".a";
    write("deep_header.toml", deep_header + "]\n" + rules_text);
    std::string deep_key = "a";
    for (int i = 0; i < 40000; ++i) deep_key += ".a";
    write("deep_key.toml", deep_key + " = 1\n");
    write("deep_array.toml", "x = " + std::string(20000, '[') + std::string(20000, ']') + "\n");
    const std::string rule = "[[rule]]\nkey = \"car_power\"\n";
    write("nan.toml", rule + "min = nan\n");
    write("inf.toml", rule + "max = inf\n");
    write("nan_equals.toml", rule + "equals = nan\n");
    write("nan_choice.toml", rule + "one_of = [800, -nan]\n");
    write("inverted.toml", rule + "min = 900\nmax = 855\n");

    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;  // the start of standard error
    };
    const std::vector<std::string> round = {"aron.hlf", "kai.hlf"};
    auto with_round = [&](std::vector<std::string> args) {
        args.insert(args.end(), round.begin(), round.end());
        return args;
    };
    const Case cases[] = {
        {with_round({"--check=rulesdir/", "--results=published.html"}), 2,
         "rules rulesdir/: is a directory, not a rules file\n"},
        {with_round({"--check=fifo.toml", "--results=published.html"}), 2, "rules fifo.toml: not a regular file\n"},
        {with_round({"--check=/dev/zero", "--results=published.html"}), 2, "rules /dev/zero: not a regular file\n"},
        {with_round({"--check=huge.toml"}), 2, "rules huge.toml: larger than 1 MiB: not a rules file\n"},
        {with_round({"--check=empty.toml", "--results=published.html"}), 2,
         "rules empty.toml: no [[rule]]: a round without rules would pass every file\n"},
        {with_round({"--check=titled.toml"}), 2, "rules titled.toml: no [[rule]]"},
        {with_round({"--check=deep_header.toml"}), 2, "rules deep_header.toml:1:35: nested deeper than 16 levels\n"},
        {with_round({"--check=deep_key.toml"}), 2, "rules deep_key.toml:1:34: nested deeper than 16 levels\n"},
        {with_round({"--check=deep_array.toml"}), 2, "rules deep_array.toml:1:21: nested deeper than 16 levels\n"},
        {with_round({"--check=nan.toml"}), 2,
         "rules nan.toml:3:7: 'min' of 'car_power' must be a finite number, not nan or inf\n"},
        {with_round({"--check=inf.toml"}), 2, "rules inf.toml:3:7: 'max' of 'car_power' must be a finite number"},
        {with_round({"--check=nan_equals.toml"}), 2,
         "rules nan_equals.toml:3:10: 'equals' of 'car_power' must be a finite"},
        {with_round({"--check=nan_choice.toml"}), 2,
         "rules nan_choice.toml:3:16: 'one_of' of 'car_power' must be a finite"},
        {with_round({"--check=inverted.toml"}), 2,
         "rules inverted.toml:4:7: 'max' of 'car_power' (855) is below its 'min' (900)\n"},
        // An empty $FILES must not publish an empty table.
        {{"--check=rules.toml", "--results=published.html"},
         2,
         "quelbix: --check needs at least one FILE; nothing was checked\n" + try_help},
        // A results path that cannot be written is said at once, not after
        // the round, as a wrong command line.
        {with_round({"--check=rules.toml", "--results=missing/r.html"}), 2,
         "quelbix: could not write 'missing/r.html': No such file or directory\n"},
        {with_round({"--check=rules.toml", "--results=rulesdir.json"}), 2,
         "quelbix: could not write 'rulesdir.json': Is a directory\n"},
    };
    std::filesystem::create_directory(work() / "rulesdir.json");
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const ConsoleRun r = run(c.args, false);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(published(), "the published page");
    }
}

// `*.hlf` in the shell (or quoted, by the program's own expansion) yields
// a file named like an option: it is said, and `--` or `./` judges it.
// After `--` the names are taken as the shell gave them.
TEST_F(HostileRoundTest, FileNamesThatLookLikeOptionsAreWarnedOfAndJudgedAfterDoubleDash) {
    b::HotlapSubmission dash = submission("-kai.hlf", 4);
    dash.power_units = 16700;
    add(dash);
    const std::string warning = "' is read as an option, not as a file; to analyse it, name it ./";

    ConsoleRun r = run({"--check=rules.toml", "*.hlf"});
    EXPECT_EQ(r.err, "quelbix: warning: '-kai.hlf" + warning + "-kai.hlf or put it after --\n");
    EXPECT_EQ(r.out.find("-kai.hlf: FAILED"), std::string::npos);

    r = run({"--check=rules.toml", "--", "-kai.hlf", "aron.hlf"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("-kai.hlf: FAILED\n  car_power = 871 (max 855)\n"), std::string::npos) << r.out;
    EXPECT_EQ(run({"--check=rules.toml", "./-kai.hlf"}).out, "./-kai.hlf: FAILED\n  car_power = 871 (max 855)\n");

    add(submission("--jsno.hlf", 5));
    r = run({"--check=rules.toml", "aron.hlf", "--jsno.hlf"}, false);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "quelbix: warning: '--jsno.hlf" + warning +
                         "--jsno.hlf or put it after --\n"
                         "quelbix: unrecognized option '--jsno.hlf'\n" +
                         try_help);
    EXPECT_EQ(run({"--check=rules.toml", "--", "--jsno.hlf"}).out, "--jsno.hlf: passed\n");
    // After "--" nothing is an option, not even "--" itself.
    EXPECT_EQ(run({"--", "--"}).out, "\n*** --:\n");
}

// Every text a stranger chose (a driver's name, a file's name) is shown
// without its control bytes in the text, keyed and verdict forms, and in the
// same valid UTF-8 in every output.
TEST_F(HostileRoundTest, NamesCannotForgeLinesOrDriveTheTerminal) {
    b::HotlapSubmission forger = submission("forger.hlf", 6);
    forger.driver_name = "X\ncar_laptime: 1";
    add(forger);
    b::HotlapSubmission painter = submission("painter.hlf", 7);
    painter.driver_name = "\x1b[2K\rFAKE passed";
    add(painter);
    write("a\nb.hlf: passed\n.hlf", read_all(work() / "kai.hlf"));
    write("\xFF\xFE.hlf", read_all(work() / "aron.hlf"));

    ConsoleRun r = run({"-a", "forger.hlf"});
    EXPECT_NE(r.out.find("car_driver: X?car_laptime: 1\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("\ncar_laptime: 1\n"), std::string::npos);
    r = run({"painter.hlf", "forger.hlf"});
    EXPECT_NE(r.out.find("driven by ?[2K?FAKE passed ("), std::string::npos) << r.out;
    EXPECT_FALSE(has_control_bytes_but_line_feeds(r.out));

    r = run({"--check=rules.toml", "--results=r.html", "a\nb.hlf: passed\n.hlf", "\xFF\xFE.hlf", "painter.hlf"});
    EXPECT_EQ(r.out, "a?b.hlf: passed?.hlf: FAILED\n  car_power = 871 (max 855)\n" + replacement + replacement +
                         ".hlf: passed\npainter.hlf: passed\n");
    const std::string html = read_all(work() / "r.html");
    EXPECT_FALSE(has_control_bytes_but_line_feeds(html));
    EXPECT_NE(html.find("?[2K?FAKE passed"), std::string::npos);
    EXPECT_NE(html.find(">" + replacement + replacement + ".hlf<"), std::string::npos);

    run({"--check=rules.toml", "--results=r.csv", "\xFF\xFE.hlf"});
    EXPECT_NE(read_all(work() / "r.csv").find(",\"" + replacement + replacement + ".hlf\"\r\n"), std::string::npos);
    r = run({"--json", "\xFF\xFE.hlf", "\xFE\xFF.gone"});
    const std::size_t eol = r.out.find('\n');
    EXPECT_EQ(nlohmann::json::parse(r.out.substr(0, eol))["file"], replacement + replacement + ".hlf");
    EXPECT_EQ(nlohmann::json::parse(r.out.substr(eol + 1))["file"], replacement + replacement + ".gone");
    r = run({"\xFF\xFE.hlf"});
    EXPECT_EQ(r.out.rfind("\n*** " + replacement + replacement + ".hlf:\n", 0), 0u);
}

// With verdicts on standard output, each loader message names its file, on
// one line; a FIFO or a device among the files is refused, never read.
TEST_F(HostileRoundTest, LoaderMessagesNameTheirFilesAndSpecialFilesAreRefused) {
    std::string cut = read_all(work() / "aron.hlf");
    cut[cut.size() / 2] ^= 0x5A;
    write("broken.hlf", cut);
    ASSERT_EQ(mkfifo((work() / "fifo.hlf").c_str(), 0600), 0);
    const ConsoleRun r = run({"--check=rules.toml", "broken.hlf", "fifo.hlf", "/dev/zero", "aron.hlf"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "*** broken.hlf: checksum error (file is corrupt or truncated)\n"
              "*** fifo.hlf: could not read file 'fifo.hlf': not a regular file\n"
              "*** /dev/zero: could not read file '/dev/zero': not a regular file\n");
    EXPECT_NE(r.out.find("aron.hlf: passed\n"), std::string::npos);
}

// A saved game before its first lap ends has a lap time of 0: no lap, so
// allowed but never ranked ahead of real laps.
TEST_F(HostileRoundTest, ALapTimeOfZeroIsUnranked) {
    b::HotlapSubmission no_lap = submission("no_lap.hlf", 8);
    no_lap.lap_ms = 0;
    add(no_lap);
    const ConsoleRun r = run({"--check=rules.toml", "--results=r.json", "no_lap.hlf", "aron.hlf"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const auto doc = nlohmann::json::parse(read_all(work() / "r.json"));
    ASSERT_EQ(doc["tracks"][0]["results"].size(), 1u) << doc.dump();
    EXPECT_EQ(doc["tracks"][0]["results"][0]["file"], "aron.hlf");
    EXPECT_EQ(doc["unranked"][0], "no_lap.hlf");
}

// A full disk under standard output is an error, in every output form.
TEST_F(HostileRoundTest, AFullStandardOutputIsAnError) {
    const std::vector<std::vector<std::string>> forms = {
        {"--json", "aron.hlf"}, {"aron.hlf"}, {"-a", "aron.hlf"}, {"--check=rules.toml", "aron.hlf"}, {"--help"}};
    for (const auto& args : forms) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const ConsoleRun r = run(args, false, "/dev/full");
        EXPECT_EQ(r.status, 3);
        EXPECT_NE(r.err.find("quelbix: could not write to standard output: No space left on device\n"),
                  std::string::npos)
            << r.err;
    }
}

// The results file: a temporary a killed run left is cleared, the file's
// mode is kept, and the longest name the file system allows is written.
TEST_F(HostileRoundTest, ResultsFilesSurviveKilledRunsAndKeepTheirMode) {
    const pid_t gone = fork();
    if (gone == 0) _exit(0);
    ASSERT_GT(gone, 0);
    waitpid(gone, nullptr, 0);
    const std::string stale = ".quelbix-" + std::to_string(gone) + "-0.tmp";
    write(stale, std::string(4096, 'x'));
    write(".quelbix-notes.tmp", "not ours");
    ASSERT_EQ(chmod((work() / "published.html").c_str(), 0600), 0);

    ASSERT_EQ(run({"--check=rules.toml", "--results=published.html", "aron.hlf"}).status, 0);
    EXPECT_FALSE(std::filesystem::exists(work() / stale));
    EXPECT_TRUE(std::filesystem::exists(work() / ".quelbix-notes.tmp"));
    struct stat info;
    ASSERT_EQ(stat((work() / "published.html").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_NE(published().find("aron.hlf"), std::string::npos);
    std::size_t leftovers = 0;
    for (const auto& entry : std::filesystem::directory_iterator(work()))
        leftovers += entry.path().filename().string().rfind(".quelbix-", 0) == 0;
    EXPECT_EQ(leftovers, 1u);  // only the file that is not a temporary

    const std::string longest = std::string(251, 'r') + ".csv";  // 255 bytes, the usual limit
    ASSERT_EQ(run({"--check=rules.toml", "--results=" + longest, "aron.hlf"}).status, 0);
    EXPECT_TRUE(std::filesystem::exists(work() / longest));
}

TEST(ThreadCount, NeverMoreThreadsThanFilesNorManyPerCore) {
    const int cores = console::default_thread_count();
    EXPECT_EQ(console::thread_count(9999, 3), 3);
    EXPECT_LE(console::thread_count(9999, 6000), 4 * cores);
    EXPECT_EQ(console::thread_count(0, 6000), cores);
    EXPECT_EQ(console::thread_count(2, 6000), 2);
    EXPECT_EQ(console::thread_count(4, 0), 1);
}

}  // namespace
}  // namespace quelbix

#endif  // QUELBIX_CONSOLE_BINARY
