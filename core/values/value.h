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
#include <vector>

namespace quelbix {

enum class ValueType : uint8_t {
    undeclared,     // a key missing from the table: a fault the tests catch
    count,          // integer: keyed "%d", JSON number
    count_hex,      // integer the keyed form writes in hexadecimal ("%x"), JSON number
    optional_count, // integer, -1 meaning none: keyed "%d", JSON null for -1
    position,       // 1-based position, 0 meaning none: keyed "%d", JSON null for 0
    time_ms,        // u32 milliseconds, above 0x0FFFFFFF absent: keyed as signed "%d", JSON number or null
    time_ms_or_zero_absent,  // the same, and 0 also absent (a qualifying time never set)
    decimal0,       // real: keyed "%.0f", JSON the number as shown
    decimal1,       // keyed "%.1f"
    decimal2,       // keyed "%.2f"
    decimal3,       // keyed "%.3f"
    flag,           // keyed "yes"/"no", JSON boolean
    text,           // Windows-1252 text: keyed as it is, JSON string in UTF-8
    checksum,       // u32: keyed "%08lxh", JSON lower-case hex string without the "h"
    number_list,    // keyed "%d" joined by ",", JSON array of numbers
    gears,          // keyed "%d" joined by ",", an absent gear as "-"; JSON array, absent as null
    advanced_setup, // a wheel's seven setup values: keyed "%02d/%d/%d/%02d/%02d/%04d/%03.1f", JSON array
    start_time,     // years since 1900, month, day, hour, minute, second:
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
    enum class Kind : uint8_t { integer, real, flag, text, list };

    template <std::integral T>
        requires(!std::same_as<T, bool>)
    Value(T v) : kind_(Kind::integer), integer_(static_cast<int64_t>(v)) {}
    Value(bool v) : kind_(Kind::flag), flag_(v) {}
    Value(double v) : kind_(Kind::real), real_(v) {}
    Value(const char* v) : kind_(Kind::text), text_(v ? v : "") {}
    Value(std::string_view v) : kind_(Kind::text), text_(v) {}
    // The numbers must outlive the report call that passes them.
    Value(std::span<const double> v) : kind_(Kind::list), list_(v) {}

    Kind kind() const { return kind_; }
    int64_t integer() const { return kind_ == Kind::integer ? integer_ : kind_ == Kind::flag ? flag_ : 0; }
    double real() const { return kind_ == Kind::real ? real_ : static_cast<double>(integer()); }
    bool flag() const { return kind_ == Kind::flag ? flag_ : integer() != 0; }
    std::string_view text() const { return kind_ == Kind::text ? text_ : std::string_view{}; }
    std::span<const double> list() const { return kind_ == Kind::list ? list_ : std::span<const double>{}; }

private:
    Kind kind_;
    int64_t integer_ = 0;
    double real_ = 0;
    bool flag_ = false;
    std::string_view text_;
    std::span<const double> list_;
};

// A Value that owns its text or list, to keep beyond the report call.
class OwnedValue {
public:
    OwnedValue(const Value& v) : kind_(v.kind()), integer_(v.integer()), real_(v.real()), flag_(v.flag()),
                                 text_(v.text()), list_(v.list().begin(), v.list().end()) {}
    Value view() const {
        switch (kind_) {
            case Value::Kind::integer: return Value(integer_);
            case Value::Kind::real: return Value(real_);
            case Value::Kind::flag: return Value(flag_);
            case Value::Kind::text: return Value(std::string_view(text_));
            case Value::Kind::list: break;
        }
        return Value(std::span<const double>(list_));
    }

private:
    Value::Kind kind_;
    int64_t integer_;
    double real_;
    bool flag_;
    std::string text_;
    std::vector<double> list_;
};

}  // namespace quelbix
