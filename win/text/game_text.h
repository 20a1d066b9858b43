// Text out of game files as Qt strings. The games write Windows-1252:
// drivers' and tracks' names and the report built from them.
#pragma once

#include <QString>
#include <string_view>

namespace quelbixw {

// Windows-1252 bytes decoded, one character each.
QString game_text(std::string_view cp1252);

// The Windows-1252 report (CR LF line breaks) as the text view shows it:
// decoded, with line feeds only.
QString report_display_text(std::string_view report);

}  // namespace quelbixw
