// The cells of every CSV file the programs write (RFC 4180, UTF-8, CR LF
// line ends): results, season standings.
#pragma once

#include <string>
#include <string_view>

namespace quelbix {

// A text cell: always quoted, quotes doubled, and every control character
// (0x01 to 0x1F, 0x7F: line breaks, tabs, escapes) shown as '?', as every
// other output shows it: `cat` of the file runs no terminal escape. A text a
// spreadsheet would take for a formula (it begins with '=', '+', '-', '@', a
// tab or a carriage return) is written with a leading apostrophe, which
// spreadsheets show as text. Numbers are written bare, not through this.
std::string csv_text_cell(std::string_view text);

}  // namespace quelbix
