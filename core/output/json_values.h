// The JSON form of typed values: numbers as numbers, flags as booleans,
// absent markers as null, texts converted from Windows-1252 to UTF-8.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "values/value.h"

namespace quelbix {

using Json = nlohmann::ordered_json;

// The value in the JSON form its key's type declares.
Json json_value(ValueType type, const Value& value);

// `value` rounded to `decimals` places exactly as printf's "%.*f" shows it.
double shown_decimal(double value, int decimals);
// The same number worked out in whole numbers, for 0 to 3 places and values
// whose scaled form stays below 2^53 (every value of a game file); none
// elsewhere. What the WebAssembly build uses, its C library's formatting
// of floating point being slow there.
std::optional<double> shown_decimal_by_integers(double value, int decimals);
// A millisecond count, null when the game marks it absent (above 0x0FFFFFFF).
Json json_time(uint32_t ms);
// An integer where `v` is a whole number, else a real; null when not finite.
Json json_number(double v);
// A Windows-1252 text as a UTF-8 JSON string.
Json json_text(std::string_view cp1252);
// `value` rounded as shown, or null when there is none.
Json json_decimal(std::optional<double> value, int decimals);

}  // namespace quelbix
