// The one error box for files that could not be opened: each file named
// with its reason, however many were opened at once.
#pragma once

#include <QList>
#include <QString>

namespace quelbixw {

struct OpenFailure {
    QString path;    // as given
    QString reason;  // "Error: not a GPx data file", "Cannot open the file: ..."
};

// One file: its path and, under it, the reason. Several: how many, then
// each file with its reason, a blank line between them.
QString open_failures_text(const QList<OpenFailure>& failures);

}  // namespace quelbixw
