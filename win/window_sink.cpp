#include "window_sink.h"

#include "output/cp1252.h"

namespace quelbixw {

std::string report_buffer;

void append_report_text(std::string_view text) {
    report_buffer.reserve(report_buffer.size() + text.size() + text.size() / 16);
    for (const char c : text) {
        if (c == '\n') report_buffer.push_back('\r');
        report_buffer.push_back(c);
    }
}

void WindowSink::text(std::string_view text) { append_report_text(text); }

void WindowSink::value(std::string_view key, std::string_view value) {
    static const std::string_view prefix, separator, suffix;
    std::string line;
    line.reserve(key.size() + value.size());
    line.append(prefix).append(key).append(separator).append(value).append(suffix);
    append_report_text(line);
}

QString report_display_text(std::string_view report) {
    QString out;
    out.reserve(static_cast<qsizetype>(report.size()));
    for (std::size_t i = 0; i < report.size(); ++i) {
        const auto byte = static_cast<unsigned char>(report[i]);
        if (byte == '\r' && i + 1 < report.size() && report[i + 1] == '\n') continue;
        const char32_t code = quelbix::cp1252_code_point(byte);
        out.append(QChar(static_cast<char16_t>(code)));
    }
    return out;
}

}  // namespace quelbixw
