/*
 * Builds one always-quoted CSV text cell: a formula-like first character gets a leading
 * apostrophe, quotes are doubled and control bytes are replaced.
 */
#include "output/csv_cells.h"

#include "values/shown_text.h"

namespace quelbix {

std::string csv_text_cell(std::string_view text) {
    std::string cell = "\"";
    if (!text.empty() &&
        (text[0] == '=' || text[0] == '+' || text[0] == '-' || text[0] == '@' || text[0] == '\t' || text[0] == '\r'))
        cell += '\'';
    for (const char c : text) {
        if (c == '"') cell += '"';
        cell += is_control_byte(static_cast<unsigned char>(c)) ? control_substitute : c;
    }
    return cell + "\"";
}

}  // namespace quelbix
