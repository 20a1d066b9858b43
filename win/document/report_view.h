// The report view: an editable plain-text view (nothing typed into it is
// ever saved) that prints and previews its text in the view font, laid out
// for paper by report_printer.
#pragma once

#include <QPlainTextEdit>
#include <functional>

#include "print/report_printer.h"

class QPrinter;

namespace quelbixw {

class ReportView : public QPlainTextEdit {
    Q_OBJECT
public:
    // `open_dropped` opens files dropped onto the view as documents.
    explicit ReportView(std::function<void(const QStringList&)> open_dropped, QWidget* parent = nullptr);

    // Takes the main frame's view font, or the system font when it has none.
    void applyViewFont(const QFont* view_font);

    // Print asks for the printer, pages and copies first (and offers the
    // selection when there is one); Print Preview shows every page.
    void print(QPrinter& printer);
    void printPreview(QPrinter& printer);

    // What printing on `printer` prints: the selection when the printer's
    // range asks for it and there is one, else the whole text (as edited),
    // in the view font, headed by the document's file name.
    ReportPrintJob printJob(const QPrinter& printer) const;
    // Prints that job without asking; the preview draws its pages with it.
    bool printReport(QPrinter& printer) const;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void nameJob(QPrinter& printer) const;

    std::function<void(const QStringList&)> m_openDropped;
};

// Names a print job after the document's file: the document name the
// printer reports and a PDF file proposes.
void name_print_job(QPrinter& printer, const QString& file_name);

// The local files among dropped data, or none.
QStringList dropped_local_files(const QMimeData* data);

}  // namespace quelbixw
