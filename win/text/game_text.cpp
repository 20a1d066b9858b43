/*
 * Decodes Windows-1252 bytes into a QString, one character per byte, through the shared code-point
 * table. report_display_text splits the report at each CR LF and decodes each piece with
 * game_text.
 */
#include "text/game_text.h"

#include "values/cp1252.h"

namespace quelbixw {

QString game_text(std::string_view cp1252) {
    QString out;
    out.reserve(static_cast<qsizetype>(cp1252.size()));
    for (const char c : cp1252)
        out.append(QChar(static_cast<char16_t>(quelbix::cp1252_code_point(static_cast<unsigned char>(c)))));
    return out;
}

QString report_display_text(std::string_view report) {
    QString out;
    out.reserve(static_cast<qsizetype>(report.size()));
    std::size_t start = 0;
    for (std::size_t i = 0; i < report.size(); ++i) {
        if (report[i] == '\r' && i + 1 < report.size() && report[i + 1] == '\n') {
            out += game_text(report.substr(start, i - start));
            // The next piece starts at the LF, so only the CR is dropped. For example, "a\r\nb"
            // gives "a" and then "\nb", which makes "a\nb". A CR without an LF after it stays in
            // the text.
            start = i + 1;
        }
    }
    out += game_text(report.substr(start));
    return out;
}

}  // namespace quelbixw
