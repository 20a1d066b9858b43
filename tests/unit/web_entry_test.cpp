// The page's module entry, natively (and so under the sanitizers): it
// answers what the console writes for the same file, refuses options and
// rules it cannot read, and answers a file the page could not hold with
// the loader's message. The WebAssembly build itself is compared with the
// console program by tests/web/same_as_console.js.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "config_files/small_file.h"
#include "file_report.h"
#include "output/json_values.h"
#include "round/rules.h"
#include "web_entry.h"

namespace quelbix {
namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> file_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(WebEntry, AnswersWhatTheConsoleWritesForEverySampleInEveryForm) {
    const std::string rules_path = std::string(QUELBIX_EXAMPLES_DIR) + "/rules/gp4_simulation.toml";
    const RulesReading rules = read_rules_file(rules_path);
    ASSERT_TRUE(rules.rules) << rules.error;
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(QUELBIX_EXAMPLES_DIR))
        if (entry.is_regular_file() && entry.path().extension() != ".txt") files.push_back(entry.path());
    ASSERT_GE(files.size(), 8u);
    const console::KeyedFraming framing;
    for (const fs::path& path : files) {
        SCOPED_TRACE(path.string());
        const std::vector<uint8_t> bytes = file_bytes(path);
        const struct {
            const char* options;
            int verbosity, keyed;
            bool json;
        } forms[] = {{R"({"verbosity": 0})", 0, 0, false},
                     {"", 3, 0, false},
                     {R"({"form": "text", "verbosity": 5})", 5, 0, false},
                     {R"({"form": "keyed"})", 3, 1, false},
                     {R"({"form": "json"})", 3, 0, true}};
        for (const auto& form : forms) {
            console::ConsoleOptions options;
            options.verbosity = form.verbosity;
            options.keyed = form.keyed;
            options.json = form.json;
            const console::FileOutput expected = console::report_file(path.string(), {options, framing, nullptr});
            const web::Answer got = web::analyse(path.string(), bytes, form.options);
            EXPECT_EQ(got.out, expected.out) << form.options;
            EXPECT_EQ(got.err, expected.err) << form.options;
            EXPECT_EQ(got.fields["loaded"], expected.loaded);
        }
        console::ConsoleOptions options;
        const console::FileOutput verdict = console::report_file(path.string(), {options, framing, &*rules.rules});
        const web::Answer got = web::check(path.string(), bytes, rules.text, rules_path, "");
        EXPECT_EQ(got.out, verdict.out);
        EXPECT_EQ(got.fields["passed"], verdict.round->allowed());
        EXPECT_EQ(got.fields["check"], verdict_json(verdict.round->verdict));
    }
}

TEST(WebEntry, RefusesOptionsItCannotRead) {
    const std::vector<uint8_t> none;
    for (const char* options :
         {"[", "[1]", R"({"form": "html"})", R"({"verbosity": "4"})", R"({"verbosity": 1e300})"}) {
        const web::Answer got = web::analyse("a.hlf", none, options);
        EXPECT_TRUE(got.fields.contains("error")) << options;
        EXPECT_FALSE(got.fields.contains("file")) << options;
    }
    // Verdicts are text or JSON, as --check does not take -a.
    EXPECT_EQ(web::check("a.hlf", none, "", "r.toml", R"({"form": "keyed"})").fields["error"],
              "options: form must be \"text\" or \"json\"");
}

TEST(WebEntry, RefusesRulesAsTheConsoleDoes) {
    const std::vector<uint8_t> none;
    const web::Answer broken = web::check("a.hlf", none, "title = [", "my rules.toml", "");
    const std::string error = broken.fields["rules_error"].get<std::string>();
    EXPECT_EQ(error.rfind("rules my rules.toml:1:", 0), 0u) << error;
    EXPECT_EQ(broken.err, error + "\n");
    EXPECT_EQ(broken.out, "");
    const std::string huge(league_file_limit + 1, '#');
    EXPECT_EQ(web::check("a.hlf", none, huge, "big.toml", "").fields["rules_error"],
              "rules big.toml: larger than 1 MiB: not a rules file");
}

// A file larger than any game file is not read by the page: its size alone
// gets the loader's refusal, as the console refuses it unread.
TEST(WebEntry, AFileThePageDidNotReadIsRefusedByItsSize) {
    const web::UnreadFile huge{9 << 20};
    const web::Answer text = web::analyse("huge.hlf", huge, "");
    EXPECT_EQ(text.out, "\n*** huge.hlf:\n");
    EXPECT_EQ(text.err, "*** too large to be a game file (9437184 bytes)\n");
    EXPECT_EQ(web::analyse("huge.hlf", huge, R"({"form": "json"})").out,
              "{\"file\":\"huge.hlf\",\"error\":\"too large to be a game file (9437184 bytes)\"}\n");
    const web::Answer verdict =
        web::check("huge.hlf", huge, "[[rule]]\nkey = \"car_power\"\nmax = 855\n", "r.toml", "");
    EXPECT_EQ(verdict.fields["passed"], false);
    EXPECT_EQ(verdict.out, "huge.hlf: FAILED\n  too large to be a game file (9437184 bytes)\n");
    // One of a game file's size left unread: as memory run out.
    EXPECT_EQ(web::analyse("odd.hlf", web::UnreadFile{5000}, "").err, "*** out of memory\n");
}

TEST(WebEntry, PackedAnswersGiveTheLengthsOfTheirThreeParts) {
    const web::Answer answer{Json{{"file", "\xFF.hlf"}}, "report\n", std::string("*** x\0y\n", 8)};
    const std::string packed = web::packed(answer);
    const std::string fields = "{\"file\":\"\xEF\xBF\xBD.hlf\"}";  // bytes not UTF-8 replaced
    ASSERT_EQ(packed.size(), 12 + fields.size() + 7 + 8);
    EXPECT_EQ(packed.substr(0, 12), std::string({char(fields.size()), 0, 0, 0, 7, 0, 0, 0, 8, 0, 0, 0}));
    EXPECT_EQ(packed.substr(12), fields + "report\n" + std::string("*** x\0y\n", 8));
}

}  // namespace
}  // namespace quelbix
