// Texts from game files (names, tracks, file names) shown in widgets that
// would take text that looks like markup for rich text: tool tips and chart
// labels. Escaped, they show as the text they are.
#pragma once

#include <QString>

namespace quelbixw {

// A tool tip that shows `text` as it is, line breaks kept.
inline QString plain_tool_tip(const QString& text) {
    if (text.isEmpty()) return text;
    return QStringLiteral("<p style=\"white-space:pre\">") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

}  // namespace quelbixw
