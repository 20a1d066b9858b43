/*
 * Reads a league's rules from TOML text into Rules: a title, a [rank] table naming the key to rank
 * by, and [[rule]] tables that each test one analyser key. Each rule's key must be one the
 * analyser declares. Its declared type fixes the class of values the tests may hold and which
 * tests are allowed. Any refusal is thrown as a Refusal carrying the source position of the
 * offending node or key. parse_rules catches it once and turns it, or a TOML parse error, into a
 * "rules name:line:column: reason" message.
 */
#include "round/rules.h"

#include <cmath>

#include <toml++/toml.h>

#include "config_files/small_file.h"
#include "config_files/toml_guard.h"

namespace quelbix {
namespace {

using ValueClass = RuleValueClass;

const char* class_name(ValueClass c) {
    switch (c) {
        case ValueClass::number: return "a number";
        case ValueClass::boolean: return "true or false";
        case ValueClass::string: return "a string";
        case ValueClass::array: return "an array of numbers";
    }
    return "";
}

// What a key holds, said of its values: "'car_help_f1' has strings".
const char* class_plural(ValueClass c) {
    switch (c) {
        case ValueClass::number: return "numbers";
        case ValueClass::boolean: return "true or false";
        case ValueClass::string: return "strings";
        case ValueClass::array: return "arrays of numbers";
    }
    return "";
}

// A refusal of the rules file at a place in it.
struct Refusal {
    // The start of the node or key where reading stopped, so the message can point into the file.
    toml::source_position at;
    std::string reason;
};

// The TOML value as JSON; none for tables, dates and times.
std::optional<Json> json_of(const toml::node& node) {
    // Integers stay integers and floats stay floats in the JSON. An array yields nothing if any
    // element, at any depth, is a table, date or time.
    if (const auto* v = node.as_integer()) return Json(v->get());
    if (const auto* v = node.as_floating_point()) return Json(v->get());
    if (const auto* v = node.as_boolean()) return Json(v->get());
    if (const auto* v = node.as_string()) return Json(v->get());
    if (const auto* a = node.as_array()) {
        Json array = Json::array();
        for (const toml::node& element : *a) {
            std::optional<Json> j = json_of(element);
            if (!j) return std::nullopt;
            array.push_back(std::move(*j));
        }
        return array;
    }
    return std::nullopt;
}

bool is_class(const Json& value, ValueClass c) {
    switch (c) {
        case ValueClass::number: return value.is_number();
        case ValueClass::boolean: return value.is_boolean();
        case ValueClass::string: return value.is_string();
        case ValueClass::array:
            if (!value.is_array()) return false;
            // An empty array counts as an array of numbers.
            for (const Json& element : value)
                if (!element.is_number()) return false;
            return true;
    }
    return false;
}

bool allows_test(ValueClass c, std::string_view test) {
    // Only the number class allows min and max, as rule_tests lists.
    for (const std::string_view allowed : rule_tests(c))
        if (allowed == test) return true;
    return false;
}

// refuse always throws, so callers below use the cast pointer right after calling it.
void refuse(const toml::node& node, std::string reason) { throw Refusal{node.source().begin, std::move(reason)}; }
void refuse(const toml::key& key, std::string reason) { throw Refusal{key.source().begin, std::move(reason)}; }

std::string string_field(const toml::node& node, const std::string& field) {
    const auto* s = node.as_string();
    if (!s) refuse(node, "'" + field + "' must be a string");
    return s->get();
}

bool boolean_field(const toml::node& node, const std::string& field) {
    const auto* b = node.as_boolean();
    if (!b) refuse(node, "'" + field + "' must be true or false");
    return b->get();
}

// Whether every number in `value` is finite: nan compares false with
// everything, so a rule holding one would fail every file.
bool all_finite(const Json& value) {
    // Only floats can be nan or inf; integers and non-numbers pass, and arrays are checked element
    // by element at any depth.
    if (value.is_number_float()) return std::isfinite(value.get<double>());
    if (value.is_array())
        for (const Json& element : value)
            if (!all_finite(element)) return false;
    return true;
}

// A test's value, checked against the class of the key's values.
Json test_value(const toml::node& node, const std::string& field, const std::string& key, ValueClass c) {
    std::optional<Json> value = json_of(node);
    // The class is checked before finiteness, so a string given for a number key is reported as
    // the wrong class.
    if (!value || !is_class(*value, c)) refuse(node, "'" + field + "' of '" + key + "' must be " + class_name(c));
    if (!all_finite(*value)) refuse(node, "'" + field + "' of '" + key + "' must be a finite number, not nan or inf");
    return *value;
}

Json choices(const toml::node& node, const std::string& field, const std::string& key, ValueClass c) {
    // A non-array and an empty list are both refused. Each choice is checked like a single test
    // value, so a key with array values takes a list of arrays.
    const auto* array = node.as_array();
    if (!array || array->empty())
        refuse(node, "'" + field + "' of '" + key + "' must be a non-empty array of " + class_plural(c));
    Json values = Json::array();
    for (const toml::node& element : *array) values.push_back(test_value(element, field, key, c));
    return values;
}

Rule read_rule(const toml::node& node) {
    const auto* table = node.as_table();
    if (!table) refuse(node, "each [[rule]] must be a table");
    Rule rule;
    rule.line = static_cast<int>(table->source().begin.line);
    rule.column = static_cast<int>(table->source().begin.column);

    const toml::node* key_node = table->get("key");
    if (!key_node) refuse(*table, "rule has no 'key'");
    rule.key = string_field(*key_node, "key");
    // An undeclared key is refused at the key's value.
    const KeyDeclaration* declared = find_key(rule.key);
    if (!declared) refuse(*key_node, "'" + rule.key + "' is not a key the analyser writes");
    rule.scope = declared->scope;
    const ValueClass c = rule_value_class(declared->type);

    // A table's fields come in key order, not file order: the second test
    // named is the one that stands later in the file.
    int tests = 0;
    const toml::key* later_test = nullptr;
    const toml::node* max_node = nullptr;
    auto count_test = [&](const toml::key& key) {
        ++tests;
        const auto& at = key.source().begin;
        // Compares line first, then column, so a test on a later line wins whatever its column.
        if (!later_test || at.line > later_test->source().begin.line ||
            (at.line == later_test->source().begin.line && at.column > later_test->source().begin.column))
            later_test = &key;
    };
    for (const auto& [field_key, value] : *table) {
        const std::string field(field_key.str());
        if (field == "key") continue;
        if (field == "message") {
            // message and optional do not count as tests.
            rule.message = string_field(value, field);
        } else if (field == "optional") {
            rule.optional = boolean_field(value, field);
        } else if (field == "equals") {
            count_test(field_key);
            rule.test = Rule::Test::equals;
            rule.value = test_value(value, field, rule.key, c);
        } else if (field == "one_of" || field == "not_one_of") {
            count_test(field_key);
            rule.test = field == "one_of" ? Rule::Test::one_of : Rule::Test::not_one_of;
            rule.value = choices(value, field, rule.key, c);
        } else if (field == "min" || field == "max") {
            // min and max together make one range test because only the first of them counts. min
            // plus max gives one test, while min plus equals gives two.
            if (rule.min.is_null() && rule.max.is_null()) count_test(field_key);
            rule.test = Rule::Test::range;
            // For a key of strings, booleans or arrays, min or max is refused here, before its
            // value is read.
            if (!allows_test(c, field))
                refuse(value, "'" + field + "' needs a key with numbers; '" + rule.key + "' has " + class_plural(c));
            (field == "min" ? rule.min : rule.max) = test_value(value, field, rule.key, ValueClass::number);
            // Kept so an inverted range, such as min 10 with max 5, is reported at max; equal
            // bounds pass.
            if (field == "max") max_node = &value;
        } else {
            refuse(field_key, "unknown field '" + field + "' in a rule");
        }
    }
    // The count is checked only after every field is read, so an unknown or malformed field is
    // refused before a second test is.
    if (tests > 1) refuse(*later_test, "rule for '" + rule.key + "' has more than one test");
    // A rule with only key, message or optional is refused, since it would test nothing.
    if (tests == 0) refuse(*table, "rule for '" + rule.key + "' has no test (equals, one_of, not_one_of, min or max)");
    // An inverted range lets no file pass: a typing mistake, not a policy.
    if (!rule.min.is_null() && !rule.max.is_null() && rule.min.get<double>() > rule.max.get<double>())
        refuse(*max_node,
               "'max' of '" + rule.key + "' (" + rule.max.dump() + ") is below its 'min' (" + rule.min.dump() + ")");
    return rule;
}

void read_rank(const toml::node& node, Rules& rules) {
    const auto* table = node.as_table();
    if (!table) refuse(node, "'rank' must be a table");
    for (const auto& [field_key, value] : *table) {
        const std::string field(field_key.str());
        if (field == "by") {
            rules.rank_by = string_field(value, field);
            // The rank key must be declared, of file scope and with numeric values, as can_rank_by
            // requires.
            const KeyDeclaration* declared = find_key(rules.rank_by);
            if (!declared || !can_rank_by(*declared))
                refuse(value, "rank by '" + rules.rank_by + "': not a number the analyser writes once per file");
        } else if (field == "best_per_driver") {
            rules.best_per_driver = boolean_field(value, field);
        } else {
            refuse(field_key, "unknown field '" + field + "' in [rank]");
        }
    }
}

Rules read_table(const toml::table& top) {
    Rules rules;
    for (const auto& [field_key, value] : top) {
        const std::string field(field_key.str());
        if (field == "title") {
            rules.title = string_field(value, field);
        } else if (field == "rank") {
            read_rank(value, rules);
        } else if (field == "rule") {
            // [[rule]] tables parse as an array, so a plain value such as rule = 5 is refused
            // here. A non-table element inside is refused by read_rule.
            const auto* array = value.as_array();
            if (!array) refuse(value, "'rule' must be written as [[rule]] tables");
            // Rules keep the order of their [[rule]] tables.
            for (const toml::node& rule : *array) rules.rules.push_back(read_rule(rule));
        } else {
            refuse(field_key, "unknown field '" + field + "'");
        }
    }
    return rules;
}

std::string located(const std::string& name, int64_t line, int64_t column, std::string_view reason) {
    // For example "rules league.toml:12:3: unknown field 'x'".
    return "rules " + name + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + std::string(reason);
}

}  // namespace

RuleValueClass rule_value_class(ValueType type) {
    // Flags map to booleans, text-like types to strings, list types to arrays, and every other
    // type to numbers.
    switch (type) {
        case ValueType::flag: return ValueClass::boolean;
        case ValueType::text:
        case ValueType::checksum:
        case ValueType::start_time:
        case ValueType::undeclared: return ValueClass::string;
        case ValueType::number_list:
        case ValueType::gears:
        case ValueType::advanced_setup: return ValueClass::array;
        default: return ValueClass::number;
    }
}

std::span<const std::string_view> rule_tests(RuleValueClass value_class) {
    // Static arrays, so the returned span stays valid after the call.
    static constexpr std::string_view ordered[] = {"equals", "one_of", "not_one_of", "min", "max"};
    static constexpr std::string_view choices[] = {"equals", "one_of", "not_one_of"};
    // Numbers allow all five tests; every other class allows only the three choice tests.
    if (value_class == ValueClass::number) return ordered;
    return choices;
}

bool can_rank_by(const KeyDeclaration& key) {
    return key.scope == KeyScope::file && rule_value_class(key.type) == ValueClass::number;
}

RulesReading parse_rules(std::string_view text, const std::string& name) {
    RulesReading reading;
    // The text is screened by find_toml_fault first; a fault found there is reported without
    // parsing.
    if (const auto fault = find_toml_fault(text)) {
        reading.error = located(name, fault->line, fault->column, fault->reason);
        return reading;
    }
    try {
        // toml::parse reports malformed TOML by throwing parse_error, caught below with its
        // position.
        const toml::table top = toml::parse(text, name);
        reading.rules = read_table(top);
        // An empty rule list is refused even when the rest of the file reads well, and the rules
        // read are dropped.
        if (reading.rules->rules.empty()) {
            reading.rules.reset();
            reading.error = "rules " + name + ": no [[rule]]: a round without rules would pass every file";
        }
    } catch (const toml::parse_error& e) {
        reading.error = located(name, e.source().begin.line, e.source().begin.column, e.description());
    } catch (const Refusal& r) {
        reading.error = located(name, r.at.line, r.at.column, r.reason);
    }
    return reading;
}

RulesReading read_rules_file(const std::string& path) {
    std::string text;
    if (const std::string error = read_small_regular_file(path, "rules file", text); !error.empty())
        return {std::nullopt, "rules " + path + ": " + error, {}};
    RulesReading reading = parse_rules(text, path);
    // The text is kept only alongside rules that were read.
    if (reading.rules) reading.text = std::move(text);
    return reading;
}

RulesReading read_rules_text(std::string_view text, const std::string& name) {
    // Text over league_file_limit is refused before any parsing.
    if (text.size() > league_file_limit)
        return {std::nullopt, "rules " + name + ": larger than 1 MiB: not a rules file", {}};
    RulesReading reading = parse_rules(text, name);
    if (reading.rules) reading.text = std::string(text);
    return reading;
}

std::string test_text(const Rule& rule) {
    // Choice tests print their JSON value as dumped, such as one of ["a","b"].
    switch (rule.test) {
        case Rule::Test::equals: return "equals " + rule.value.dump();
        case Rule::Test::one_of: return "one of " + rule.value.dump();
        case Rule::Test::not_one_of: return "not one of " + rule.value.dump();
        case Rule::Test::range: break;
    }
    std::string text;
    if (!rule.min.is_null()) text = "min " + rule.min.dump();
    // A range prints whichever bounds are set: min 1 and max 5 give "min 1, max 5", and max 5
    // alone gives "max 5".
    if (!rule.max.is_null()) text += (text.empty() ? "max " : ", max ") + rule.max.dump();
    return text;
}

}  // namespace quelbix
