/*
 * Turns a points system, given as one text or as a name with numbers from a configuration file,
 * into a PointsSystem, and scores positions under it. Both entry points sort their input into a
 * preset name, a spread of two values or a custom list. They convert each value to whole
 * hundredths, using decimal_points for text and number_points for doubles, then hand the values to
 * preset, spread or custom_list, which build the system. Every refusal comes back as a
 * PointsSystemReading with no system and a message, not as an exception.
 */
#include "season/points_system.h"

#include <array>
#include <cmath>

namespace quelbix {
namespace {

// The largest value a place may hold, in hundredths. decimal_points also stops adding digits once
// past it, so a long digit string cannot overflow int64_t.
constexpr int64_t max_value = 1'000'000 * 100;  // in hundredths
constexpr std::size_t max_list = 1000;

// clang-format off
constexpr std::array<std::string_view, 4> table_preset_names = {"f1-2010", "f1-2003", "f1-1991", "motogp"};
// The names points_presets reports: the four table presets plus "spread". points_system_of matches
// names only against table_preset_names and handles "spread" itself, because a spread takes
// values.
constexpr std::array<std::string_view, 5> preset_names = {"f1-2010", "f1-2003", "f1-1991", "motogp", "spread"};
// clang-format on

std::vector<Points> whole_points(std::initializer_list<int64_t> values) {
    std::vector<Points> out;
    for (int64_t v : values) out.push_back({v * 100});
    return out;
}

// Only the four table presets are found here, so preset() refuses "spread" or "custom" as unknown
// names.
std::optional<std::vector<Points>> preset_table(std::string_view name) {
    // clang-format off
    if (name == "f1-2010") return whole_points({25, 18, 15, 12, 10, 8, 6, 4, 2, 1});
    if (name == "f1-2003") return whole_points({10, 8, 6, 5, 4, 3, 2, 1});
    if (name == "f1-1991") return whole_points({10, 6, 4, 3, 2, 1});
    if (name == "motogp")  return whole_points({25, 20, 16, 13, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1});
    // clang-format on
    return std::nullopt;
}

// Fits user text for a message: at most 40 bytes, then "...", with control characters and double
// quotes shown as '?' so the text stays on one line inside its quotes.
std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (char c : text.substr(0, 40)) out += (static_cast<unsigned char>(c) < 0x20 || c == '"') ? '?' : c;
    if (text.size() > 40) out += "...";
    return out + "\"";
}

constexpr std::string_view what_to_give =
    "give f1-2010, f1-2003, f1-1991, motogp, \"spread FIRST LAST\" or a list of points, first place first";

std::string unknown_system(std::string_view name) {
    return "unknown points system " + quoted(name) + ": " + std::string(what_to_give);
}

PointsSystemReading refused(std::string error) { return {std::nullopt, std::move(error)}; }

// One value written in decimal: digits with at most two after the point.
std::optional<Points> decimal_points(std::string_view text, std::string& error) {
    // A leading minus gets its own message; without this check "-5" would fall to the generic
    // not-a-number refusal below.
    if (!text.empty() && text[0] == '-') {
        error = "points cannot be negative: " + quoted(text);
        return std::nullopt;
    }
    int64_t whole = 0, fraction = 0;
    std::size_t i = 0, whole_digits = 0, fraction_digits = 0;
    // The guard stops whole from growing once it passes max_value, so it cannot overflow. Such a
    // value is still above max_value / 100 and is refused below.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++whole_digits) {
        if (whole <= max_value) whole = whole * 10 + (text[i] - '0');
    }
    if (i < text.size() && text[i] == '.') {
        // Only two fraction digits count, and any further ones must be zero: "1.250" is 1.25, but
        // "1.255" is refused.
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++fraction_digits)
            if (fraction_digits < 2)
                fraction = fraction * 10 + (text[i] - '0');
            else if (text[i] != '0') {
                error = "points are counted in hundredths: " + quoted(text) + " is finer";
                return std::nullopt;
            }
    }
    // Refuses trailing text such as "12a" and a word with no digits such as ".". A word like ".5",
    // with no whole digits, passes.
    if (i != text.size() || whole_digits + fraction_digits == 0) {
        error = "not a number of points: " + quoted(text);
        return std::nullopt;
    }
    // One fraction digit means tenths: "12.5" gives whole 12 and fraction 5, which becomes 50, so
    // 1250 hundredths.
    if (fraction_digits == 1) fraction *= 10;
    if (whole > max_value / 100) {
        error = "at most 1000000 points a place: " + quoted(text);
        return std::nullopt;
    }
    return Points{whole * 100 + fraction};
}

std::optional<Points> number_points(double value, std::string& error) {
    if (!std::isfinite(value)) {
        error = "points must be a finite number";
        return std::nullopt;
    }
    if (value < 0) {
        error = "points cannot be negative: " + std::to_string(value);
        return std::nullopt;
    }
    if (value > 1'000'000) {
        error = "at most 1000000 points a place";
        return std::nullopt;
    }
    // A double rarely holds hundredths exactly, so a value counts as whole hundredths when scaling
    // it lands within 1e-6 of an integer: 12.5 gives 1250, while 8.333 is refused.
    const double scaled = value * 100;
    const double rounded = std::round(scaled);
    if (std::fabs(scaled - rounded) > 1e-6) {
        error = "points are counted in hundredths: " + std::to_string(value) + " is finer";
        return std::nullopt;
    }
    return Points{static_cast<int64_t>(rounded)};
}

PointsSystemReading custom_list(std::vector<Points> table) {
    if (table.empty()) return refused("a list of points needs at least one value");
    if (table.size() > max_list) return refused("a list of points has at most 1000 values");
    // Equal neighbours pass, so "10 10 5" is accepted; "10 12" is refused at place 2.
    for (std::size_t i = 1; i < table.size(); ++i)
        if (table[i] > table[i - 1])
            return refused("a list of points never rises: place " + std::to_string(i + 1) + " (" +
                           points_text(table[i]) + ") is worth more than place " + std::to_string(i) + " (" +
                           points_text(table[i - 1]) + ")");
    PointsSystem system;
    system.name = "custom";
    system.table = std::move(table);
    return {std::move(system), {}};
}

// Here a spread only needs first >= last. Both values have already passed decimal_points or
// number_points, which keep them between 0 and 1,000,000.
PointsSystemReading spread(Points first, Points last) {
    if (last > first)
        return refused("a spread runs down: its first value (" + points_text(first) + ") must not be below its last (" +
                       points_text(last) + ")");
    PointsSystem system;
    system.name = "spread";
    system.kind = PointsSystem::Kind::spread;
    system.first = first;
    system.last = last;
    return {std::move(system), {}};
}

PointsSystemReading preset(std::string_view name) {
    std::optional<std::vector<Points>> table = preset_table(name);
    if (!table) return refused(unknown_system(name));
    PointsSystem system;
    system.name = std::string(name);
    system.table = std::move(*table);
    return {std::move(system), {}};
}

// Commas count as blanks, so "25, 18, 15" and "25 18 15" give the same words.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == ','; }

std::vector<std::string_view> words_of(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && is_blank(text[i])) ++i;
        std::size_t start = i;
        while (i < text.size() && !is_blank(text[i])) ++i;
        if (i > start) words.push_back(text.substr(start, i - start));
    }
    return words;
}

// A leading '-' or '.' counts as a number, so "-5" and ".5" reach decimal_points and get its
// messages instead of an unknown-system one.
bool starts_like_number(std::string_view word) {
    return !word.empty() && ((word[0] >= '0' && word[0] <= '9') || word[0] == '-' || word[0] == '.');
}

}  // namespace

// Negation goes through uint64_t so it is defined even for the lowest int64_t; a difference of
// Points may be negative. The trailing zero is dropped: 1250 gives "12.5", 833 gives "8.33" and
// 2500 gives "25".
std::string points_text(Points points) {
    const bool negative = points.hundredths < 0;
    const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(points.hundredths) : points.hundredths;
    std::string out = (negative ? "-" : "") + std::to_string(magnitude / 100);
    const uint64_t fraction = magnitude % 100;
    if (fraction != 0) {
        out += '.';
        out += static_cast<char>('0' + fraction / 10);
        if (fraction % 10 != 0) out += static_cast<char>('0' + fraction % 10);
    }
    return out;
}

Points PointsSystem::points_for(int position, int classified) const {
    if (position < 1 || position > classified) return {};
    if (kind == Kind::table)
        return static_cast<std::size_t>(position) <= table.size() ? table[static_cast<std::size_t>(position - 1)]
                                                                  : Points{};
    // With one driver, steps would be zero and the division below impossible.
    if (classified == 1) return first;
    // first - (first - last) * (p - 1) / (n - 1), as one non-negative
    // fraction rounded half up.
    const int64_t steps = classified - 1;
    // Multiplying before dividing keeps the value exact until the rounding. For example, first 10,
    // last 0 and four drivers at position 2 give steps 3 and numerator 3000 - 1000 = 2000, and
    // (4000 + 3) / 6 = 667, which is 6.67 points.
    const int64_t numerator = first.hundredths * steps - (first.hundredths - last.hundredths) * int64_t(position - 1);
    return {(2 * numerator + steps) / (2 * steps)};
}

std::span<const std::string_view> points_presets() { return preset_names; }

// A first word "spread" needs exactly two values after it. Any other first word that does not look
// like a number must stand alone as a preset. Everything else is a custom list, whose length is
// checked before any value is converted.
PointsSystemReading parse_points_system(std::string_view text) {
    const std::vector<std::string_view> words = words_of(text);
    if (words.empty()) return refused("no points system given: " + std::string(what_to_give));
    std::string error;
    if (words[0] == "spread") {
        if (words.size() != 3) return refused("a spread is \"spread FIRST LAST\", e.g. \"spread 25 1\"");
        std::optional<Points> first = decimal_points(words[1], error);
        if (!first) return refused(error);
        std::optional<Points> last = decimal_points(words[2], error);
        if (!last) return refused(error);
        return spread(*first, *last);
    }
    if (!starts_like_number(words[0])) {
        if (words.size() != 1) return refused(unknown_system(text));
        return preset(words[0]);
    }
    if (words.size() > max_list) return refused("a list of points has at most 1000 values");
    std::vector<Points> table;
    for (std::string_view word : words) {
        std::optional<Points> value = decimal_points(word, error);
        if (!value) return refused(error);
        table.push_back(*value);
    }
    return custom_list(std::move(table));
}

PointsSystemReading points_system_of(std::string_view name, std::span<const double> values) {
    std::string error;
    if (name == "custom" || name == "spread") {
        if (name == "spread" && values.size() != 2)
            return refused("a spread takes two values, its first and its last, e.g. [25, 1]");
        // "custom" with no values passes here and is refused by custom_list. A spread was already
        // held to exactly two values, so table[0] and table[1] exist.
        if (values.size() > max_list) return refused("a list of points has at most 1000 values");
        std::vector<Points> table;
        for (double v : values) {
            std::optional<Points> value = number_points(v, error);
            if (!value) return refused(error);
            table.push_back(*value);
        }
        return name == "spread" ? spread(table[0], table[1]) : custom_list(std::move(table));
    }
    for (std::string_view known : table_preset_names)
        if (name == known) {
            if (!values.empty())
                return refused("the preset " + quoted(name) +
                               " takes no values; give \"custom\" for a list of your own");
            return preset(name);
        }
    return refused(unknown_system(name));
}

}  // namespace quelbix
