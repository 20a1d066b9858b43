// One value of the analysis as the report produces it: a number, a flag, a
// text or a short list of numbers. What the value means (a time that may be
// absent, a checksum, a percentage shown with one decimal) is its key's
// ValueType, declared once per key in key_types.cpp; every output form reads
// it from there.
#pragma once

#include <cmath>
#include <concepts>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace quelbix {

enum class ValueType : uint8_t {
    undeclared,              // a key missing from the table: a fault the tests catch
    count,                   // integer: keyed "%d", JSON number
    count_hex,               // integer the keyed form writes in hexadecimal ("%x"), JSON number
    optional_count,          // integer, -1 meaning none: keyed "%d", JSON null for -1
    position,                // 1-based position, 0 meaning none: keyed "%d", JSON null for 0
    time_ms,                 // u32 milliseconds, above 0x0FFFFFFF absent: keyed as signed "%d", JSON number or null
    time_ms_or_zero_absent,  // the same, and 0 also absent (a qualifying time never set)
    decimal0,                // real: keyed "%.0f", JSON the number as shown
    decimal1,                // keyed "%.1f"
    decimal2,                // keyed "%.2f"
    decimal3,                // keyed "%.3f"
    flag,                    // keyed "yes"/"no", JSON boolean
    text,                    // Windows-1252 text: keyed as it is, JSON string in UTF-8
    checksum,                // u32: keyed "%08lxh", JSON lower-case hex string without the "h"
    number_list,             // keyed "%d" joined by ",", JSON array of numbers
    gears,                   // keyed "%d" joined by ",", an absent gear as "-"; JSON array, absent as null
    advanced_setup,          // a wheel's seven setup values: keyed "%02d/%d/%d/%02d/%02d/%04d/%03.1f", JSON array
    start_time,              // years since 1900, month, day, hour, minute, second:
                             // keyed "%2d-%02d-%04d %2d:%02d:%02d", JSON ISO 8601 "2005-03-07T09:05:00"
};

// A number that every form writes without decimals: whole, and small enough
// to be held exactly as an integer.
inline bool is_whole_number(double v) { return v == std::trunc(v) && std::fabs(v) < 9e15; }

// Absent element of a number list (a gear the setup does not have).
inline constexpr double absent_number = NAN;
inline bool is_absent_number(double v) { return std::isnan(v); }

class Value {
public:
    // In the order of the alternatives below.
    enum class Kind : uint8_t { integer, real, flag, text, list };

    template <std::integral T>
    requires(!std::same_as<T, bool>) Value(T v) : value_(static_cast<int64_t>(v)) {}
    Value(bool v) : value_(v) {}
    Value(double v) : value_(v) {}
    Value(const char* v) : value_(std::string_view(v ? v : "")) {}
    Value(std::string_view v) : value_(v) {}
    // The numbers must outlive the report call that passes them.
    Value(std::span<const double> v) : value_(v) {}

    Kind kind() const { return static_cast<Kind>(value_.index()); }
    int64_t integer() const {
        if (const auto* v = std::get_if<int64_t>(&value_)) return *v;
        if (const auto* v = std::get_if<bool>(&value_)) return *v;
        return 0;
    }
    double real() const {
        if (const auto* v = std::get_if<double>(&value_)) return *v;
        return static_cast<double>(integer());
    }
    bool flag() const {
        if (const auto* v = std::get_if<bool>(&value_)) return *v;
        return integer() != 0;
    }
    std::string_view text() const {
        const auto* v = std::get_if<std::string_view>(&value_);
        return v ? *v : std::string_view{};
    }
    std::span<const double> list() const {
        const auto* v = std::get_if<std::span<const double>>(&value_);
        return v ? *v : std::span<const double>{};
    }

private:
    std::variant<int64_t, double, bool, std::string_view, std::span<const double>> value_;
};

// A Value that owns its text or list, to keep beyond the report call.
class OwnedValue {
public:
    OwnedValue(const Value& v) {
        switch (v.kind()) {
            case Value::Kind::integer: value_ = v.integer(); break;
            case Value::Kind::real: value_ = v.real(); break;
            case Value::Kind::flag: value_ = v.flag(); break;
            case Value::Kind::text: value_ = std::string(v.text()); break;
            case Value::Kind::list: value_ = std::vector<double>(v.list().begin(), v.list().end()); break;
        }
    }
    Value view() const {
        return std::visit(
            [](const auto& v) -> Value {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, std::string>)
                    return Value(std::string_view(v));
                else if constexpr (std::is_same_v<T, std::vector<double>>)
                    return Value(std::span<const double>(v));
                else
                    return Value(v);
            },
            value_);
    }

private:
    std::variant<int64_t, double, bool, std::string, std::vector<double>> value_;
};

}  // namespace quelbix
