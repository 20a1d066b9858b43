/*
 * Builds the report with CR LF line breaks and decodes it back for the view. append_report_text
 * puts a CR before each LF. report_display_text skips each CR that comes right before an LF and
 * decodes every other byte to its Windows-1252 character.
 */
#include "window_sink.h"

#include "values/cp1252.h"

namespace quelbixw {

void append_report_text(std::string& report, std::string_view text) {
    // Reserves room for about one added CR per 16 bytes of text.
    report.reserve(report.size() + text.size() + text.size() / 16);
    for (const char c : text) {
        if (c == '\n') report.push_back('\r');
        report.push_back(c);
    }
}

void WindowSink::text(std::string_view text) { append_report_text(report_, text); }

// The keyed form's framing is empty here: key and value run together.
void WindowSink::value(std::string_view key, std::string_view value) {
    append_report_text(report_, key);
    append_report_text(report_, value);
}

QString report_display_text(std::string_view report) {
    QString out;
    out.reserve(static_cast<qsizetype>(report.size()));
    for (std::size_t i = 0; i < report.size(); ++i) {
        const auto byte = static_cast<unsigned char>(report[i]);
        // A CR with no LF after it is kept and decoded like any other byte.
        if (byte == '\r' && i + 1 < report.size() && report[i + 1] == '\n') continue;
        const char32_t code = quelbix::cp1252_code_point(byte);
        out.append(QChar(static_cast<char16_t>(code)));
    }
    return out;
}

}  // namespace quelbixw
