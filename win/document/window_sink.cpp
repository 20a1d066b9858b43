#include "document/window_sink.h"

namespace quelbixw {

void append_report_text(std::string& report, std::string_view text) {
    report.reserve(report.size() + text.size() + text.size() / 16);
    for (const char c : text) {
        if (c == '\n') report.push_back('\r');
        report.push_back(c);
    }
}

void WindowSink::text(std::string_view text) { append_report_text(m_report, text); }

// The keyed form's framing is empty here: key and value run together.
void WindowSink::value(std::string_view key, std::string_view value) {
    append_report_text(m_report, key);
    append_report_text(m_report, value);
}

}  // namespace quelbixw
