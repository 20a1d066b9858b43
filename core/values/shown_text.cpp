/*
 * Makes text fit for display. valid_utf8 replaces each byte that does not start a well-formed
 * UTF-8 sequence with U+FFFD. without_controls swaps control bytes for control_substitute.
 * html_text does the same substitution and also escapes &, <, >, " and ', optionally keeping
 * newline, carriage return and tab.
 */
#include "values/shown_text.h"

#include <cstdint>

namespace quelbix {
namespace {

// Length of the well-formed UTF-8 sequence at `text[i]`, or 0 when the byte
// there does not start one (overlong forms, surrogates and code points
// above U+10FFFF included).
std::size_t sequence_length(std::string_view text, std::size_t i) {
    const auto at = [&](std::size_t k) { return static_cast<uint8_t>(text[k]); };
    const uint8_t b = at(i);
    if (b < 0x80) return 1;
    std::size_t length;
    uint8_t low = 0x80, high = 0xBF;  // allowed range of the second byte
    // 0xC0 and 0xC1 could only start overlong two-byte forms, so valid two-byte leads begin at
    // 0xC2.
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        // After 0xE0 the second byte must be at least 0xA0, which rejects overlong three-byte
        // forms. After 0xED it must be at most 0x9F, which excludes the surrogates U+D800 to
        // U+DFFF.
        if (b == 0xE0) low = 0xA0;
        if (b == 0xED) high = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        // After 0xF0 the second byte must be at least 0x90, which rejects overlong forms. After
        // 0xF4 it must be at most 0x8F, which caps the result at U+10FFFF.
        if (b == 0xF0) low = 0x90;
        if (b == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text counts as invalid.
    if (i + length > text.size()) return 0;
    if (at(i + 1) < low || at(i + 1) > high) return 0;
    for (std::size_t k = 2; k < length; ++k)
        if (at(i + k) < 0x80 || at(i + k) > 0xBF) return 0;
    return length;
}

}  // namespace

std::string valid_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = sequence_length(text, i);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            // Advancing by only one byte means the following bytes are examined again. So a
            // trailing "\xE2\x82" becomes two replacement characters.
            ++i;
        } else {
            out.append(text.substr(i, n));
            i += n;
        }
    }
    return out;
}

std::string without_controls(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (is_control_byte(static_cast<unsigned char>(c))) c = control_substitute;
    return out;
}

std::string html_text(std::string_view text, HtmlWhiteSpace white_space) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const bool kept = white_space == HtmlWhiteSpace::kept && (c == '\n' || c == '\r' || c == '\t');
        if (is_control_byte(static_cast<unsigned char>(c)) && !kept) {
            out += control_substitute;
            continue;
        }
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c; break;
        }
    }
    return out;
}

}  // namespace quelbix
