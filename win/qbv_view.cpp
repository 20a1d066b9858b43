/*
 * A no-wrap plain-text editor with both scroll bars always shown. It prints or previews its text
 * on a printer supplied by the caller. Local files dropped onto it go to a callback. Drops that
 * carry no local file fall through to the editor's own handling, so dragged text still behaves as
 * it would in any text edit.
 */
#include "qbv_view.h"

#include <QDragEnterEvent>
#include <QFontDatabase>
#include <QMimeData>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QUrl>

namespace quelbixw {

// Only URLs that name local files are kept. Null data, or data without URLs, gives an empty list,
// which the drag handlers take as "not ours".
QStringList dropped_local_files(const QMimeData* data) {
    QStringList files;
    if (!data || !data->hasUrls()) return files;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) files << url.toLocalFile();
    return files;
}

CQBVView::CQBVView(std::function<void(const QStringList&)> open_dropped, QWidget* parent)
    : QPlainTextEdit(parent), m_openDropped(std::move(open_dropped)) {
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

void CQBVView::ApplyViewFont(const QFont* view_font) {
    setFont(view_font ? *view_font : QFontDatabase::systemFont(QFontDatabase::GeneralFont));
}

void CQBVView::OnFilePrint(QPrinter& printer) {
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("Print"));
    // When text is selected, the dialog also offers to print only the selection.
    if (textCursor().hasSelection()) dialog.setOption(QAbstractPrintDialog::PrintSelection);
    if (dialog.exec() != QDialog::Accepted) return;
    print(&printer);
}

void CQBVView::OnFilePrintPreview(QPrinter& printer) {
    QPrintPreviewDialog preview(&printer, this);
    preview.setWindowTitle(QStringLiteral("Print Preview"));
    // The preview asks again each time it repaints, for example after a page setup change, so the
    // text is printed into the preview's printer every time.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* p) { print(p); });
    preview.exec();
}

void CQBVView::dragEnterEvent(QDragEnterEvent* event) {
    if (!dropped_local_files(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        QPlainTextEdit::dragEnterEvent(event);
}

// The drop has to be accepted on every move as well, otherwise the pointer can show a refused drop
// while it moves over the view.
void CQBVView::dragMoveEvent(QDragMoveEvent* event) {
    if (!dropped_local_files(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        QPlainTextEdit::dragMoveEvent(event);
}

void CQBVView::dropEvent(QDropEvent* event) {
    const QStringList files = dropped_local_files(event->mimeData());
    if (files.isEmpty()) {
        QPlainTextEdit::dropEvent(event);
        return;
    }
    event->acceptProposedAction();
    if (m_openDropped) m_openDropped(files);
}

}  // namespace quelbixw
