/*
 * Joins the failures into one message: each path in native separators over its reason, with a
 * count first only when more than one file failed.
 */
#include "open_failures.h"

#include <QDir>
#include <QStringList>

namespace quelbixw {

QString open_failures_text(const QList<OpenFailure>& failures) {
    QStringList parts;
    if (failures.size() > 1) parts << QStringLiteral("%1 files could not be opened.").arg(failures.size());
    for (const OpenFailure& f : failures) parts << QDir::toNativeSeparators(f.path) + u'\n' + f.reason;
    return parts.join(QStringLiteral("\n\n"));
}

}  // namespace quelbixw
