// A league's rules for one round: which submitted files are allowed, and how
// the allowed laps are ranked. Read from a TOML file:
//
//   title = "GP4 hotlap league, simulation class"
//   [rank]
//   by = "car_laptime"        # key to rank by, ascending
//   best_per_driver = true    # only each driver's best allowed file is ranked
//   [[rule]]
//   key = "car_power"
//   max = 855
//   message = "at most 855 BHP"
//
// A rule names a key of the analysis and has exactly one test: `equals`,
// `one_of`, `not_one_of`, or `min` and/or `max`. A file with no rule, numbers
// that are nan or inf, and a `min` above its `max` are refused.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "output/json_values.h"
#include "values/key_types.h"

namespace quelbix {

// What a rule compares a key's value as: the kind of its JSON form.
enum class RuleValueClass : uint8_t { number, boolean, string, array };
RuleValueClass rule_value_class(ValueType type);

// The tests a rule on a key of this class may use, as a rules file names
// them ("min" and "max" are one test, given alone or together).
std::span<const std::string_view> rule_tests(RuleValueClass value_class);

// Whether [rank] by may name the key: a number written once per file.
bool can_rank_by(const KeyDeclaration& key);

struct Rule {
    enum class Test : uint8_t { equals, one_of, not_one_of, range };
    std::string key;
    KeyScope scope = KeyScope::file;  // car: every marked car's summary entry
    Test test = Test::equals;
    Json value;                // equals: the value; one_of, not_one_of: the array of values
    Json min, max;             // range, inclusive; null when not given
    std::string message;       // may be empty
    bool optional = false;     // skipped, not broken, when the file has no value
    int line = 0, column = 0;  // where the rule stands in its file
};

struct Rules {
    std::string title = "League round";
    std::string rank_by = "car_laptime";
    bool best_per_driver = true;
    std::vector<Rule> rules;
};

// Either the rules or why the file was refused:
// "rules FILE:LINE:COLUMN: reason".
struct RulesReading {
    std::optional<Rules> rules;
    std::string error;
    std::string text;  // the file's text, when read from a file and accepted
};

// `text` is the content of the rules file named `name` (used in messages).
RulesReading parse_rules(std::string_view text, const std::string& name);
// Reads only a regular file of at most 1 MiB: a directory, FIFO or device is
// refused without being read.
RulesReading read_rules_file(const std::string& path);
// Rules handed over as text read elsewhere (the page in a browser reads the
// file the racer picks), held to the same bound as a file read from disk.
RulesReading read_rules_text(std::string_view text, const std::string& name);

// The test as a rules file would say it: "max 855", "one of [\"off\",\"---\"]".
std::string test_text(const Rule& rule);

}  // namespace quelbix
