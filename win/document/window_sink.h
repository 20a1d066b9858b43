// The window program's end of the report channel: the report is collected in
// the sink's buffer (Windows-1252, CR LF line breaks) and handed to the view
// in one piece when it is complete.
#pragma once

#include <string>
#include <string_view>

#include "report/report.h"

namespace quelbixw {

class WindowSink : public quelbix::ReportSink {
public:
    void text(std::string_view text) override;
    // Keyed form with empty framing; the window program reports plain text,
    // so this is only here to complete the channel.
    void value(std::string_view key, std::string_view value) override;

    // The report so far.
    const std::string& report() const { return m_report; }

private:
    std::string m_report;
};

// Appends `text` to `report` with every line feed turned into CR LF.
void append_report_text(std::string& report, std::string_view text);

}  // namespace quelbixw
