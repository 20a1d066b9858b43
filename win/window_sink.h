// The window program's end of the report channel: the report is collected in
// `report_buffer` (Windows-1252, CR LF line breaks) and handed to the view in
// one piece when it is complete.
#pragma once

#include <QString>
#include <string>
#include <string_view>

#include "report/report.h"

namespace quelbixw {

// The report of the document being opened; emptied before each load.
extern std::string report_buffer;

class WindowSink : public quelbix::ReportSink {
public:
    void text(std::string_view text) override;
    // Keyed form with empty framing; the window program reports plain text,
    // so this is only here to complete the channel.
    void value(std::string_view key, std::string_view value) override;
};

// Appends `text` to report_buffer with every line feed turned into CR LF.
void append_report_text(std::string_view text);

// The Windows-1252 report as the text view shows it: decoded, with line
// feeds only.
QString report_display_text(std::string_view report);

}  // namespace quelbixw
