// A season's points system: how many points each finishing position of an
// event is worth.
//
// Points are counted in hundredths of a point, as whole numbers: sums are
// exact and two drivers level on points are level exactly, never by a
// rounding error. A custom list may give halves or hundredths ("12.5");
// nothing finer.
//
// The systems:
//   f1-2010   25 18 15 12 10 8 6 4 2 1
//   f1-2003   10 8 6 5 4 3 2 1
//   f1-1991   10 6 4 3 2 1
//   motogp    25 20 16 13 11 10 9 8 7 6 5 4 3 2 1
//   spread    equal steps from a first to a last value over every
//             classified driver of the event: of n drivers, position p
//             scores first - (first - last) * (p - 1) / (n - 1), rounded to
//             the nearest hundredth (halves away from zero); a lone driver
//             scores `first`
//   custom    a list of values, first place first
// Positions beyond a list score nothing.
//
// A custom list must be non-empty, at most 1000 values, none negative, none
// finer than a hundredth, none above 1,000,000, and never rising: a place
// cannot be worth more than the one before it. Equal neighbours are allowed
// ("10 10 5" gives first and second the same points). A spread needs
// first >= last >= 0 within the same bounds.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quelbix {

struct Points {
    int64_t hundredths = 0;

    friend Points operator+(Points a, Points b) { return {a.hundredths + b.hundredths}; }
    friend Points operator-(Points a, Points b) { return {a.hundredths - b.hundredths}; }
    Points& operator+=(Points other) {
        hundredths += other.hundredths;
        return *this;
    }
    friend auto operator<=>(Points, Points) = default;
};

// "25", "12.5", "8.33": no trailing zeros, a point as decimal sign whatever
// the locale.
std::string points_text(Points points);

struct PointsSystem {
    enum class Kind : uint8_t { table, spread };
    std::string name;  // "f1-2010", ..., "spread", "custom"
    Kind kind = Kind::table;
    std::vector<Points> table;  // table: points by position, first place first
    Points first, last;         // spread: the winner's and the last classified driver's

    // The points of `position` (1-based) in an event of `classified`
    // drivers; none for a position outside 1..classified.
    Points points_for(int position, int classified) const;
};

// The names of the presets, in the order above.
std::span<const std::string_view> points_presets();

struct PointsSystemReading {
    std::optional<PointsSystem> system;
    std::string error;  // why the text or values were refused
};

// From one text, as a command line or a web form gives it:
//   a preset name         "f1-2010"
//   a spread              "spread 25 1"  (first and last)
//   a custom list         "25 18 15 12"  (blanks or commas between values)
PointsSystemReading parse_points_system(std::string_view text);

// From a configuration file's values: `name` is a preset, "spread" with the
// first and last value, or "custom" with the list. A preset takes no values.
PointsSystemReading points_system_of(std::string_view name, std::span<const double> values);

}  // namespace quelbix
