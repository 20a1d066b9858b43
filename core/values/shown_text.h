// Texts from strangers (names in game files, file names) made safe to show:
// valid UTF-8, and no control character that could start a forged line or
// drive the reader's terminal.
#pragma once

#include <string>
#include <string_view>

namespace quelbix {

// The byte shown in place of a control character.
constexpr char control_substitute = '?';

// 0x01 to 0x1F and 0x7F: line feeds, carriage returns, escapes and the rest.
inline bool is_control_byte(unsigned char c) { return (c >= 0x01 && c <= 0x1F) || c == 0x7F; }

// `text` as valid UTF-8: every byte that does not belong to a well-formed
// sequence (a file name in another encoding) becomes U+FFFD. Valid UTF-8 is
// returned unchanged.
std::string valid_utf8(std::string_view text);

// `text` with every control byte replaced by control_substitute.
std::string without_controls(std::string_view text);

// How HTML text treats line breaks and tabs: shown as control_substitute
// like every other control byte (a table cell), or kept (white space in a
// page, lines in a text box).
enum class HtmlWhiteSpace { substituted, kept };

// `text` for HTML text and attribute values: markup characters escaped,
// control bytes shown as control_substitute.
std::string html_text(std::string_view text, HtmlWhiteSpace white_space = HtmlWhiteSpace::substituted);

// A file name as every output writes it: valid UTF-8 with no control bytes.
inline std::string shown_file_name(std::string_view name) { return without_controls(valid_utf8(name)); }

}  // namespace quelbix
