// A league's rules file: each test against typed values, missing and
// optional values, per-car statistics, and every way a rules file is
// refused, with its line and column.
#include <gtest/gtest.h>

#include <string>

#include "round/check.h"
#include "round/rules.h"

namespace quelbix {
namespace {

// Parses the text as if read from r.toml. A refusal records a non-fatal failure with its error and
// yields default Rules.
Rules rules_of(const std::string& text) {
    RulesReading reading = parse_rules(text, "r.toml");
    EXPECT_TRUE(reading.rules) << reading.error;
    return reading.rules ? *reading.rules : Rules{};
}

// One rule against one value of a file: passes, breaks, or (optional) skips.
TEST(LeagueRules, EachTestAgainstTypedValues) {
    // A rule's body without its [[rule]] header, the members of a file, and whether the rule
    // should pass.
    struct Case {
        const char* rule;
        Json members;
        bool passed;
    };
    // An empty object, so the rule's key is absent from the file.
    const Json no_value = Json::object();
    // Bounds include their limits: max 855 passes 855 and breaks on 856. Likewise 52.625 breaks
    // max 52.5, and a 604 breaks min 605.
    const Case cases[] = {
        {R"(key = "car_power"
max = 855)",
         {{"car_power", 855}},
         true},
        {R"(key = "car_power"
max = 855)",
         {{"car_power", 856}},
         false},
        {R"(key = "car_weight"
min = 605)",
         {{"car_weight", 604}},
         false},
        {R"(key = "car_weight"
min = 604.5
max = 700)",
         {{"car_weight", 605}},
         true},
        {R"(key = "car_setup_brakebias"
max = 52.5)",
         {{"car_setup_brakebias", 52.625}},
         false},
        {R"(key = "car_help_f1"
one_of = ["off", "---"])",
         {{"car_help_f1", "---"}},
         true},
        {R"(key = "car_help_f1"
one_of = ["off", "---"])",
         {{"car_help_f1", "on?"}},
         false},
        {R"(key = "car_help_f4"
not_one_of = ["on", "on?"])",
         {{"car_help_f4", "on"}},
         false},
        {R"(key = "car_help_f4"
not_one_of = ["on", "on?"])",
         {{"car_help_f4", "off"}},
         true},
        {R"(key = "vornak_valid"
equals = true)",
         {{"vornak_valid", false}},
         false},
        {R"(key = "vornak_valid"
equals = true)",
         {{"vornak_valid", true}},
         true},
        {R"(key = "gpx_version"
equals = "GP4 1.02")",
         {{"gpx_version", "GP4 1.00"}},
         false},
        // Numbers compare by value, whatever their JSON form.
        {R"(key = "car_power"
equals = 836.0)",
         {{"car_power", 836}},
         true},
        // Arrays element by element, exactly.
        {R"(key = "vornak_session_randomseed"
equals = [59, 15031, 34356, 59, 15031, 34356])",
         {{"vornak_session_randomseed", {59, 15031, 34356, 59, 15031, 34356}}},
         true},
        {R"(key = "vornak_session_randomseed"
equals = [59, 15031, 34356, 59, 15031, 34356])",
         {{"vornak_session_randomseed", {59, 15031, 34356, 59, 15031}}},
         false},
        // Missing or null breaks the rule, unless it is optional.
        {R"(key = "car_power"
max = 855)",
         no_value, false},
        {R"(key = "car_qual_laptime"
max = 90000)",
         {{"car_qual_laptime", nullptr}},
         false},
        {R"(key = "car_power"
max = 855
optional = true)",
         no_value, true},
        {R"(key = "car_power"
max = 855
optional = true)",
         {{"car_power", 900}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.rule) + " against " + c.members.dump());
        // Each case's body becomes the one table of a rules text.
        const Rules rules = rules_of(std::string("[[rule]]\n") + c.rule + "\n");
        const Verdict verdict = check_file(rules, c.members);
        EXPECT_EQ(verdict.passed, c.passed);
        if (!c.passed) {
            // A failing case breaks its one rule and nothing else.
            ASSERT_EQ(verdict.broken.size(), 1u);
            const auto it = c.members.find(rules.rules[0].key);
            // The broken rule records the file's value, or null when the key is absent.
            EXPECT_EQ(verdict.broken[0].value, it == c.members.end() ? Json(nullptr) : *it);
        }
    }
}

TEST(LeagueRules, PerCarStatisticsHoldForEveryMarkedCar) {
    // A statistic key is looked up inside the summary array, one value per car.
    const Rules rules = rules_of(R"([[rule]]
key = "vornak_stat_avgslomodur"
max = 0
message = "slow motion is forbidden"
)");
    // Builds a summary of two marked cars with the given values and an unmarked car between them
    // that has no statistic at all.
    auto summary = [](Json first, Json second) {
        return Json{{"summary",
                     {{{"marked", true}, {"vornak_stat_avgslomodur", first}},
                      {{"marked", false}},
                      {{"marked", true}, {"vornak_stat_avgslomodur", second}}}}};
    };
    // The unmarked car's missing statistic does not break the rule; only marked cars are tested.
    EXPECT_TRUE(check_file(rules, summary(0.0, 0.0)).passed);
    const Verdict second_breaks = check_file(rules, summary(0.0, 1.2));
    ASSERT_FALSE(second_breaks.passed);
    // The broken value is the second marked car's 1.2, not the first car's 0.
    EXPECT_EQ(second_breaks.broken[0].value, 1.2);
    // Two spaces, key = value, the test in parentheses, then the rule's message and a newline.
    EXPECT_EQ(broken_rule_line(second_breaks.broken[0]),
              "  vornak_stat_avgslomodur = 1.2 (max 0): slow motion is forbidden\n");
    // No log, or a log without marked cars: the statistic is missing.
    EXPECT_FALSE(check_file(rules, Json::object()).passed);
    // A summary whose cars are all unmarked is treated like no log.
    EXPECT_FALSE(check_file(rules, Json{{"summary", {{{"marked", false}}}}}).passed);
}

TEST(LeagueRules, TitleAndRankingHaveDefaults) {
    const std::string rule = "[[rule]]\nkey = \"car_power\"\nmax = 855\n";
    const Rules defaults = rules_of(rule);
    // With no [rank] table, ranking is by car_laptime, best lap per driver.
    EXPECT_EQ(defaults.rank_by, "car_laptime");
    EXPECT_TRUE(defaults.best_per_driver);
    const Rules set =
        rules_of("title = \"Round 1\"\n[rank]\nby = \"car_fast_laptime\"\nbest_per_driver = false\n" + rule);
    EXPECT_EQ(set.title, "Round 1");
    EXPECT_EQ(set.rank_by, "car_fast_laptime");
    EXPECT_FALSE(set.best_per_driver);
}

TEST(LeagueRules, TestTextsSayTheTestAsTheRulesFileDoes) {
    const Rules rules = rules_of(R"([[rule]]
key = "car_power"
max = 855
[[rule]]
key = "car_weight"
min = 605
max = 700.5
[[rule]]
key = "car_help_f1"
one_of = ["off", "---"]
[[rule]]
key = "car_help_f4"
not_one_of = ["on"]
[[rule]]
key = "vornak_valid"
equals = true
)");
    ASSERT_EQ(rules.rules.size(), 5u);
    EXPECT_EQ(test_text(rules.rules[0]), "max 855");
    // Both bounds are shown, min first, joined by ", ".
    EXPECT_EQ(test_text(rules.rules[1]), "min 605, max 700.5");
    // Arrays are written as compact JSON, with no spaces after the commas.
    EXPECT_EQ(test_text(rules.rules[2]), "one of [\"off\",\"---\"]");
    EXPECT_EQ(test_text(rules.rules[3]), "not one of [\"on\"]");
    EXPECT_EQ(test_text(rules.rules[4]), "equals true");
}

// Every refusal names the file, the line and the column of the fault.
TEST(LeagueRules, BadRulesFilesAreRefusedWithLineAndColumn) {
    // The rules text and the prefix its error must start with.
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"title = \"x\"\n[[rule]\n", "rules r.toml:2:8: Error while parsing table header"},  // not TOML
        {"[[rule]]\nkey = \"car_powr\"\nmax = 1\n", "rules r.toml:2:7: 'car_powr' is not a key the analyser writes"},
        {"[[rule]]\nkey = \"car_power\"\nmax = 1\nmaxi = 2\n", "rules r.toml:4:1: unknown field 'maxi' in a rule"},
        {"colour = \"red\"\n", "rules r.toml:1:1: unknown field 'colour'"},
        {"[rank]\nby = \"car_laptime\"\nworst = true\n", "rules r.toml:3:1: unknown field 'worst' in [rank]"},
        {"\n[[rule]]\nkey = \"car_power\"\n",
         "rules r.toml:2:1: rule for 'car_power' has no test (equals, one_of, not_one_of, min or max)"},
        {"[[rule]]\nkey = \"car_power\"\nmax = 1\nequals = 3\n",
         "rules r.toml:4:1: rule for 'car_power' has more than one test"},
        {"[[rule]]\nkey = \"car_help_f1\"\nequals = true\n",
         "rules r.toml:3:10: 'equals' of 'car_help_f1' must be a string"},
        {"[[rule]]\nkey = \"car_power\"\nmax = \"855\"\n", "rules r.toml:3:7: 'max' of 'car_power' must be a number"},
        {"[[rule]]\nkey = \"car_help_f1\"\nmin = 1\n",
         "rules r.toml:3:7: 'min' needs a key with numbers; 'car_help_f1' has strings"},
        {"[[rule]]\nkey = \"car_help_f1\"\none_of = \"off\"\n",
         "rules r.toml:3:10: 'one_of' of 'car_help_f1' must be a non-empty array of strings"},
        {"[[rule]]\nkey = \"vornak_session_randomseed\"\nequals = [1, \"2\"]\n",
         "rules r.toml:3:10: 'equals' of 'vornak_session_randomseed' must be an array of numbers"},
        {"[[rule]]\nkey = \"car_power\"\nmax = 1\noptional = \"yes\"\n",
         "rules r.toml:4:12: 'optional' must be true or false"},
        {"[[rule]]\nmax = 1\n", "rules r.toml:1:1: rule has no 'key'"},
        {"[rank]\nby = \"car_driver\"\n",
         "rules r.toml:2:6: rank by 'car_driver': not a number the analyser writes once per file"},
        {"rule = 3\n", "rules r.toml:1:8: 'rule' must be written as [[rule]] tables"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const RulesReading reading = parse_rules(c.text, "r.toml");
        EXPECT_FALSE(reading.rules);
        // rfind at 0 only matches at the start, so the error must begin with the expected prefix
        // and may go on after it.
        EXPECT_EQ(reading.error.rfind(c.error, 0), 0u) << reading.error;
    }
}

// The nesting guard stops at depth, not at dots and brackets that are data:
// strings, comments and numbers never count.
TEST(LeagueRules, NestingIsMeasuredOnlyWhereTheParserDescends) {
    // Dots in a string and in a comment, 40 numbers such as 0.5 each holding a dot inside a nested
    // array, and brackets and dotted words inside a multi-line string: none of them should count
    // as depth.
    std::string dotted = "[[rule]]\nkey = \"car_power\"\nmax = 855\nmessage = \"" + std::string(100, '.') + "\"\n";
    dotted += "# " + std::string(100, '.') + "\n";
    dotted += "[[rule]]\nkey = \"vornak_session_randomseed\"\none_of = [[";
    for (int i = 0; i < 40; ++i) dotted += (i ? ", " : "") + std::to_string(i) + ".5";
    dotted += "]]\nmessage = \"\"\"\n[[[[[[[[[[[[[[[[[[[[ a.b.c.d.e.f.g.h.i.j.k.l.m.n.o.p.q.r\n\"\"\"\n";
    const RulesReading reading = parse_rules(dotted, "r.toml");
    // Accepted by the guard: what is left to refuse is the parser's or the
    // reader's own finding (here the array of arrays of numbers is fine).
    EXPECT_EQ(reading.error.find("nested deeper"), std::string::npos) << reading.error;

    struct Case {
        std::string text;
        const char* error;
    };
    // A dotted key of 18 parts, refused at column 18 where its last dot stands; then inline tables
    // and a table header nested as deep. After the guard come infinity, NaN and a max below its
    // min.
    const Case cases[] = {
        {"a" + std::string(17, '.') + "a = 1\n", "rules r.toml:1:18: nested deeper"},
        {"x = {a = {b = {c = {d = {e = {f = {g = {h = {i = {j = {k = {l = {m = {n = {o = {p = {q = "
         "1}}}}}}}}}}}}}}}}}\n",
         "rules r.toml:1:85: nested deeper"},
        {"[\"a\".\"b\".c.d.e.f.g.h.i.j.k.l.m.n.o.p.q.r]\n", "rules r.toml:1:39: nested deeper"},
        {"[[rule]]\nkey = \"car_power\"\nmin = -inf\n",
         "rules r.toml:3:7: 'min' of 'car_power' must be a finite number"},
        {"[[rule]]\nkey = \"vornak_session_randomseed\"\nequals = [1, nan]\n",
         "rules r.toml:3:10: 'equals' of 'vornak_session_randomseed' must be a finite number"},
        {"[[rule]]\nkey = \"car_power\"\nmax = 1.5\nmin = 2\n",
         "rules r.toml:3:7: 'max' of 'car_power' (1.5) is below its 'min' (2)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const RulesReading refused = parse_rules(c.text, "r.toml");
        EXPECT_FALSE(refused.rules);
        EXPECT_EQ(refused.error.rfind(c.error, 0), 0u) << refused.error;
    }
    // A range that holds one value is a rule, not a mistake.
    EXPECT_TRUE(parse_rules("[[rule]]\nkey = \"car_power\"\nmin = 855\nmax = 855\n", "r.toml").rules);
}

// Letters beyond ASCII are welcome in strings and comments; elsewhere the
// parser would meet them where its white-space test misbehaves, so they are
// refused first.
TEST(LeagueRules, LettersBeyondAsciiOnlyInStringsAndComments) {
    const std::string rule = "[[rule]]\nkey = \"car_power\"\nmax = 855\n";
    // Letters beyond ASCII in a basic string, in a comment, and in a multi-line literal string are
    // all accepted.
    const std::string welcome = "title = \"J\xC3\xB6rg's league \xE2\x80\x94 \xD1\xA8\" # \xC3\xA9t\xC3\xA9\n" + rule +
                                "message = '''\n\xC3\xA9\n'''\n";
    EXPECT_TRUE(parse_rules(welcome, "r.toml").rules) << parse_rules(welcome, "r.toml").error;
    struct Case {
        std::string text;
        const char* error;
    };
    // Cases: a character beyond ASCII after a string on its line, one in a key, and one right
    // after a backslash. That includes the start of the next line after a line-ending backslash,
    // reported at column 3 behind the two spaces.
    const Case cases[] = {
        {"title = \"x\" \xD1\xA8\n" + rule,
         "rules r.toml:1:13: a character beyond ASCII may only stand in a string or a comment"},
        {"titl\xC3\xA9 = 1\n", "rules r.toml:1:5: a character beyond ASCII"},
        {rule + "message = \"\"\"a \\\n  \xC3\xA9\"\"\"\n",
         "rules r.toml:5:3: a backslash must be followed by an ASCII character"},
        {rule + "message = \"\\\xC3\xA9\"\n", "rules r.toml:4:13: a backslash must be followed by an ASCII character"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const RulesReading refused = parse_rules(c.text, "r.toml");
        EXPECT_FALSE(refused.rules);
        EXPECT_EQ(refused.error.rfind(c.error, 0), 0u) << refused.error;
    }
}

TEST(LeagueRules, AMissingRulesFileIsRefused) {
    // The error carries the path and the system's reason for the failed open.
    const RulesReading reading = read_rules_file("/nonexistent/rules.toml");
    EXPECT_FALSE(reading.rules);
    EXPECT_EQ(reading.error, "rules /nonexistent/rules.toml: could not open the file: No such file or directory");
}

}  // namespace
}  // namespace quelbix
