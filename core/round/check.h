// A submitted file against a league's rules: which rules it breaks, read
// from the typed values of its analysis (never from a text report).
#pragma once

#include <string>
#include <vector>

#include "round/rules.h"
#include "output/json_values.h"

namespace quelbix {

struct BrokenRule {
    std::string key;
    Json value;           // the file's value; null when it has none ("missing")
    std::string test;     // as test_text() says it
    std::string message;  // the rule's message, may be empty
};

struct Verdict {
    bool passed = true;
    std::vector<BrokenRule> broken;
};

// Checks the members of a file's JSON analysis. A rule on a per-car key
// applies to every marked car's summary entry and is broken when any breaks
// it; a key the file lacks (or holds as null) breaks its rule unless the
// rule is optional.
Verdict check_file(const Rules& rules, const Json& members);

// Whether `value` passes the rule's test (a present, non-null value).
bool passes(const Rule& rule, const Json& value);

// Values compared as the rules compare them: numbers by value, booleans,
// strings exactly, arrays element by element.
bool same_value(const Json& a, const Json& b);

// "  KEY = VALUE (TEST): MESSAGE", the indented line of a broken rule; a
// control character in the message shows as '?'.
std::string broken_rule_line(const BrokenRule& broken);

// {"passed": ..., "broken": [{"key", "value", "test", "message"}]}.
Json verdict_json(const Verdict& verdict);

}  // namespace quelbix
