#include "document/report_view.h"

#include <QDragEnterEvent>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QMimeData>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QUrl>

#include "document/document_window.h"

namespace quelbixw {

QStringList dropped_local_files(const QMimeData* data) {
    QStringList files;
    if (!data || !data->hasUrls()) return files;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) files << url.toLocalFile();
    return files;
}

ReportView::ReportView(std::function<void(const QStringList&)> open_dropped, QWidget* parent)
    : QPlainTextEdit(parent), m_openDropped(std::move(open_dropped)) {
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

void ReportView::applyViewFont(const QFont* view_font) {
    setFont(view_font ? *view_font : QFontDatabase::systemFont(QFontDatabase::GeneralFont));
}

ReportPrintJob ReportView::printJob(const QPrinter& printer) const {
    ReportPrintJob job;
    const QTextCursor cursor = textCursor();
    job.text = printer.printRange() == QPrinter::Selection && cursor.hasSelection() ? cursor.selection().toPlainText()
                                                                                    : toPlainText();
    job.view_font = font();
    job.screen_dpi = logicalDpiY();
    // The document's file name, from the frame the view sits in (directly
    // or on one of its pages).
    for (const QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (const auto* frame = qobject_cast<const DocumentWindow*>(w)) {
            if (const ReportDocument* document = frame->document()) job.title = document->title();
            break;
        }
    }
    return job;
}

bool ReportView::printReport(QPrinter& printer) const { return print_report(printJob(printer), printer); }

void ReportView::nameJob(QPrinter& printer) const { name_print_job(printer, printJob(printer).title); }

void name_print_job(QPrinter& printer, const QString& file_name) {
    // The print dialog proposes "<document>.pdf" for printing to a file, in
    // the folder its last PDF went to, and the PDF carries the file name as
    // its title.
    const QString base = QFileInfo(file_name).completeBaseName();
    printer.setDocName(base.isEmpty() ? file_name : base);
    const QString previous = printer.outputFileName();
    if (!previous.isEmpty())
        printer.setOutputFileName(QFileInfo(previous).dir().filePath(printer.docName() + QStringLiteral(".pdf")));
}

void ReportView::print(QPrinter& printer) {
    // The printer outlives this job: every print starts with all pages.
    printer.setPrintRange(QPrinter::AllPages);
    nameJob(printer);
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("Print"));
    if (textCursor().hasSelection()) dialog.setOption(QAbstractPrintDialog::PrintSelection);
    if (dialog.exec() == QDialog::Accepted) printReport(printer);
    printer.setPrintRange(QPrinter::AllPages);
}

void ReportView::printPreview(QPrinter& printer) {
    printer.setPrintRange(QPrinter::AllPages);
    nameJob(printer);
    QPrintPreviewDialog preview(&printer, this);
    preview.setWindowTitle(QStringLiteral("Print Preview"));
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* p) { printReport(*p); });
    preview.exec();
}

void ReportView::dragEnterEvent(QDragEnterEvent* event) {
    if (!dropped_local_files(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        QPlainTextEdit::dragEnterEvent(event);
}

void ReportView::dragMoveEvent(QDragMoveEvent* event) {
    if (!dropped_local_files(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        QPlainTextEdit::dragMoveEvent(event);
}

void ReportView::dropEvent(QDropEvent* event) {
    const QStringList files = dropped_local_files(event->mimeData());
    if (files.isEmpty()) {
        QPlainTextEdit::dropEvent(event);
        return;
    }
    event->acceptProposedAction();
    if (m_openDropped) m_openDropped(files);
}

}  // namespace quelbixw
