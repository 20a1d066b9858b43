/*
 * Converts Windows-1252 text to UTF-8. A table is needed only for bytes 0x80 to 0x9F; every other
 * byte already equals its Unicode code point.
 */
#include "values/cp1252.h"

namespace quelbix {

char32_t cp1252_code_point(unsigned char byte) {
    // clang-format off
    static constexpr char16_t high[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
        0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    // clang-format on
    return (byte >= 0x80 && byte < 0xA0) ? high[byte - 0x80] : byte;
}

void append_cp1252_as_utf8(std::string& out, std::string_view text) {
    for (const char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        if (byte < 0x80) {
            out.push_back(ch);
            continue;
        }
        const char32_t cp = cp1252_code_point(byte);
        // Every code point produced is below 0x10000, so two or three bytes are always enough. For
        // example, byte 0xFC becomes U+00FC and is written as C3 BC, while 0x80 becomes U+20AC and
        // is written as E2 82 AC.
        if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        } else {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        }
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

}  // namespace quelbix
