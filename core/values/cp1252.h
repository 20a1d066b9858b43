// Windows-1252, the encoding of the name tables and of the names inside game
// files, to UTF-8 for the console.
#pragma once

#include <string>
#include <string_view>

namespace quelbix {

// Appends `text` to `out` as UTF-8. The five bytes Windows-1252 leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) become the C1 controls of the
// same value.
void append_cp1252_as_utf8(std::string& out, std::string_view text);

// Unicode code point of one Windows-1252 byte.
char32_t cp1252_code_point(unsigned char byte);

}  // namespace quelbix
