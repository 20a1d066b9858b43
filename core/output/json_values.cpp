#include "output/json_values.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <version>

#include "state/time_text.h"
#include "values/cp1252.h"
#include "values/keyed_text.h"

namespace quelbix {
namespace {

Json json_list(std::span<const double> list) {
    Json array = Json::array();
    for (const double v : list) array.push_back(json_number(v));
    return array;
}

// "%.Nf" as the keyed form writes it, as a JSON number.
Json json_shown(double v, int decimals) {
    if (!std::isfinite(v)) return nullptr;
    const double shown = shown_decimal(v, decimals);
    if (decimals == 0 && std::fabs(shown) < 9e15) return static_cast<int64_t>(shown);
    return shown;
}

Json json_checksum(uint32_t v) {
    char text[12];
    std::snprintf(text, sizeof text, "%08lx", static_cast<unsigned long>(v));
    return text;
}

Json json_start_time(std::span<const double> f) {
    auto field = [&f](std::size_t i) { return i < f.size() ? static_cast<int>(f[i]) : 0; };
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", field(0) + 1900, field(1), field(2), field(3),
                  field(4), field(5));
    return text;
}

// The advanced setup's values 1 to 6 are whole numbers; value 7 is shown in halves.
Json json_advanced_setup(std::span<const double> list) {
    Json array = Json::array();
    for (std::size_t i = 0; i < list.size(); ++i)
        array.push_back(i == 6 ? json_shown(list[i], 1) : json_number(list[i]));
    return array;
}

}  // namespace

std::optional<double> shown_decimal_by_integers(double value, int decimals) {
    static constexpr uint64_t scales[] = {1, 10, 100, 1000};
    if (!std::isfinite(value) || decimals < 0 || decimals > 3) return std::nullopt;
    // |value| = m * 2^e exactly, m below 2^53.
    int e = 0;
    const double fraction = std::frexp(std::fabs(value), &e);
    const auto m = static_cast<uint64_t>(std::ldexp(fraction, 53));
    e -= 53;
    if (e >= 0) return value;  // a whole number: shown as it is
    // n = |value| * 10^decimals rounded half to even, as printf rounds.
    const uint64_t scale = scales[decimals];
    const uint64_t scaled = m * scale;  // below 2^63
    const int shift = -e;
    uint64_t n = 0;
    if (shift < 64) {
        n = scaled >> shift;
        const uint64_t rest = scaled & ((uint64_t(1) << shift) - 1);
        const uint64_t half = uint64_t(1) << (shift - 1);
        if (rest > half || (rest == half && (n & 1))) ++n;
    }
    if (n >= uint64_t(1) << 53) return std::nullopt;
    // Both held exactly: one rounding, the one strtod makes of the text.
    const double shown = static_cast<double>(n) / static_cast<double>(scale);
    return std::signbit(value) ? -shown : shown;
}

double shown_decimal(double value, int decimals) {
    if (!std::isfinite(value)) return value;
#if defined(__cpp_lib_to_chars)
    // Whatever the locale of the program around it (a comma-decimal one in
    // the windowed program).
    char text[400];
    const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    double shown = value;
    if (written.ec == std::errc()) std::from_chars(text, written.ptr, shown);
    return shown;
#else
    // A C++ library without floating-point to_chars (the WebAssembly
    // build's): whole numbers where they suffice, else printf's own form
    // (its C library knows only the "C" locale, and formats through a
    // long double that WebAssembly computes in software), read back.
    if (const std::optional<double> shown = shown_decimal_by_integers(value, decimals)) return *shown;
    char text[400];
    const int n = std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return n > 0 && static_cast<std::size_t>(n) < sizeof text ? std::strtod(text, nullptr) : value;
#endif
}

Json json_time(uint32_t ms) { return is_time(ms) ? Json(ms) : Json(nullptr); }

Json json_number(double v) {
    if (!std::isfinite(v)) return nullptr;
    if (is_whole_number(v)) return static_cast<int64_t>(v);
    return v;
}

Json json_text(std::string_view cp1252) {
    std::string utf8;
    append_cp1252_as_utf8(utf8, cp1252);
    return utf8;
}

Json json_decimal(std::optional<double> value, int decimals) {
    return value ? json_shown(*value, decimals) : Json(nullptr);
}

Json json_value(ValueType type, const Value& value) {
    const int64_t n = value.integer();
    switch (type) {
        case ValueType::count:
        case ValueType::count_hex: return n;
        case ValueType::optional_count: return n == -1 ? Json(nullptr) : Json(n);
        case ValueType::position: return n == 0 ? Json(nullptr) : Json(n);
        case ValueType::time_ms: return json_time(static_cast<uint32_t>(n));
        case ValueType::time_ms_or_zero_absent: return n == 0 ? Json(nullptr) : json_time(static_cast<uint32_t>(n));
        case ValueType::decimal0: return json_shown(value.real(), 0);
        case ValueType::decimal1: return json_shown(value.real(), 1);
        case ValueType::decimal2: return json_shown(value.real(), 2);
        case ValueType::decimal3: return json_shown(value.real(), 3);
        case ValueType::flag: return value.flag();
        case ValueType::text: return json_text(value.text());
        case ValueType::checksum: return json_checksum(static_cast<uint32_t>(n));
        case ValueType::number_list:
        case ValueType::gears: return json_list(value.list());
        case ValueType::advanced_setup: return json_advanced_setup(value.list());
        case ValueType::start_time: return json_start_time(value.list());
        case ValueType::undeclared: break;
    }
    // No declared type: the value's own kind.
    switch (value.kind()) {
        case Value::Kind::integer: return n;
        case Value::Kind::real: return json_number(value.real());
        case Value::Kind::flag: return value.flag();
        case Value::Kind::text: return json_text(value.text());
        case Value::Kind::list: return json_list(value.list());
    }
    return nullptr;
}

}  // namespace quelbix
