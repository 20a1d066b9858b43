// The keyed form of a typed value: the text that follows the key in keyed
// output, exactly as the keyed form has always written it.
#pragma once

#include <string_view>

#include "values/value.h"

namespace quelbix {

// A keyed text, cut like every formatted report text to 1023 characters.
struct KeyedText {
    static constexpr int limit = 1023;
    char text[limit + 1] = {};
    int length = 0;
    std::string_view view() const { return {text, static_cast<std::size_t>(length)}; }
};

KeyedText keyed_text(ValueType type, const Value& value);

}  // namespace quelbix
