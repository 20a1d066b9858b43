/*
 * Checks a file's JSON analysis against a league's rules and presents the verdict. For each rule
 * in order, check_file finds a breaking value. A file-wide rule reads the top-level member. A
 * per-car rule reads each marked entry of "summary". Each break is recorded with the rule's key,
 * its test text and its message. passes and same_value decide what breaks a rule. broken_rule_line
 * and verdict_json turn the verdict into a text line or JSON.
 */
#include "round/check.h"

#include "values/shown_text.h"

namespace quelbix {
namespace {

// An absent member and an explicit JSON null are treated alike, so both are reported as "missing".
bool missing(const Json* value) { return !value || value->is_null(); }

const Json* member(const Json& object, const std::string& key) {
    const auto it = object.find(key);
    // find on a JSON value that is not an object returns end(), so this yields nullptr.
    return it == object.end() ? nullptr : &*it;
}

// The value that breaks the rule, or none when the rule holds; a missing
// value breaks it as null.
std::optional<Json> breaking_value(const Rule& rule, const Json* value) {
    // An optional rule accepts a missing value. A required one reports it as null.
    if (missing(value)) {
        if (rule.optional) return std::nullopt;
        return Json(nullptr);
    }
    if (passes(rule, *value)) return std::nullopt;
    return *value;
}

// Only the first marked car that breaks the rule is reported. When "summary" is absent, is not an
// array or has no marked entry, the rule is judged as if its key were missing.
std::optional<Json> breaking_car_value(const Rule& rule, const Json& members) {
    const Json* summary = member(members, "summary");
    bool any_marked = false;
    if (summary && summary->is_array()) {
        for (const Json& entry : *summary) {
            if (!entry.is_object() || entry.value("marked", false) != true) continue;
            any_marked = true;
            if (std::optional<Json> broken = breaking_value(rule, member(entry, rule.key))) return broken;
        }
    }
    if (!any_marked) return breaking_value(rule, nullptr);
    return std::nullopt;
}

}  // namespace

bool same_value(const Json& a, const Json& b) {
    // If either number is a float, both compare as doubles, so 3 equals 3.0. Two unsigned numbers
    // compare as uint64_t. Any other pair compares as int64_t, so unsigned 5 equals signed 5.
    if (a.is_number() && b.is_number()) {
        if (a.is_number_float() || b.is_number_float()) return a.get<double>() == b.get<double>();
        if (a.is_number_unsigned() && b.is_number_unsigned()) return a.get<uint64_t>() == b.get<uint64_t>();
        return a.get<int64_t>() == b.get<int64_t>();
    }
    if (a.is_array() && b.is_array()) {
        if (a.size() != b.size()) return false;
        // Elements compare through same_value, so [1, 2] matches [1.0, 2].
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!same_value(a[i], b[i])) return false;
        return true;
    }
    // Every other kind must match exactly: the string "1" never equals the number 1, and a bool
    // never equals a number.
    if (a.type() != b.type()) return false;
    return a == b;
}

bool passes(const Rule& rule, const Json& value) {
    switch (rule.test) {
        case Rule::Test::equals: return same_value(value, rule.value);
        case Rule::Test::one_of:
        case Rule::Test::not_one_of: {
            bool found = false;
            for (const Json& choice : rule.value) found = found || same_value(value, choice);
            // The scan is shared by both tests: one_of passes when a choice matched, and
            // not_one_of passes when none did.
            return found == (rule.test == Rule::Test::one_of);
        }
        case Rule::Test::range: {
            // A non-number fails the range. A null bound leaves that side open. Both bounds are
            // inclusive, so with min 0 and max 100 the value 100.0 passes.
            if (!value.is_number()) return false;
            const double v = value.get<double>();
            return (rule.min.is_null() || v >= rule.min.get<double>()) &&
                   (rule.max.is_null() || v <= rule.max.get<double>());
        }
    }
    return false;
}

Verdict check_file(const Rules& rules, const Json& members) {
    Verdict verdict;
    for (const Rule& rule : rules.rules) {
        const std::optional<Json> broken = rule.scope == KeyScope::car
                                               ? breaking_car_value(rule, members)
                                               : breaking_value(rule, member(members, rule.key));
        if (!broken) continue;
        // Any broken rule clears passed. Broken rules are listed in rule order.
        verdict.passed = false;
        verdict.broken.push_back({rule.key, *broken, test_text(rule), rule.message});
    }
    return verdict;
}

std::string broken_rule_line(const BrokenRule& broken) {
    std::string line = "  " + broken.key + " = ";
    // The value is dumped compact, and invalid UTF-8 is replaced instead of throwing.
    line += broken.value.is_null() ? "missing"
                                   : broken.value.dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace);
    line += " (" + broken.test + ")";
    // The organiser's message goes through the filter every shown name
    // does: a line feed in it cannot forge a verdict line.
    if (!broken.message.empty()) line += ": " + without_controls(broken.message);
    return line + "\n";
}

Json verdict_json(const Verdict& verdict) {
    Json broken = Json::array();
    for (const BrokenRule& b : verdict.broken) {
        Json entry = Json::object();
        entry["key"] = b.key;
        entry["value"] = b.value;
        entry["test"] = b.test;
        // An empty message is written as JSON null, not as an empty string.
        entry["message"] = b.message.empty() ? Json(nullptr) : Json(b.message);
        broken.push_back(std::move(entry));
    }
    Json object = Json::object();
    object["passed"] = verdict.passed;
    object["broken"] = std::move(broken);
    return object;
}

}  // namespace quelbix
