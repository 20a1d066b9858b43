// Every key the report writes, with the type of its value: the one place
// that decides how the keyed form and the JSON form write each value, and
// which keys a league's rules may name.
#pragma once

#include <span>
#include <string_view>

#include "values/value.h"

namespace quelbix {

enum class KeyScope : uint8_t {
    file,  // once per file
    car,   // once per marked car of the extended lap log's summary
};

struct KeyDeclaration {
    std::string_view key;
    ValueType type;
    KeyScope scope;
};

// All declared keys, sorted by key.
std::span<const KeyDeclaration> declared_keys();
// The key's declaration, or null for a key nobody declared.
const KeyDeclaration* find_key(std::string_view key);
// The key's type; ValueType::undeclared when it is not in the table.
ValueType key_type(std::string_view key);

}  // namespace quelbix
