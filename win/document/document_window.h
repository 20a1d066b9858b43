// A document's window inside the main frame: holds the document and its
// report view and, when the file has an extended lap log, a "Laps" page
// beside the report. Closing it never asks to save.
#pragma once

#include <QMdiSubWindow>
#include <memory>

class QTabWidget;

#include "document/report_document.h"

namespace quelbixw {

class ReportView;
class LapsPage;

class DocumentWindow : public QMdiSubWindow {
    Q_OBJECT
public:
    static constexpr int initial_width = 720;
    static constexpr int initial_height = 480;
    // A file with a log opens larger, for its chart and table.
    static constexpr int laps_width = 960;
    static constexpr int laps_height = 660;
    // The settings value that keeps the page last chosen ("Report" or
    // "Laps"), on which files with a log open.
    static constexpr char page_key[] = "Settings/Page";
    // The plot last chosen on a Laps page ("Lap time", "Position", ...).
    static constexpr char plot_key[] = "Settings/Plot";

    DocumentWindow(std::unique_ptr<ReportDocument> document, ReportView* view, QWidget* parent = nullptr);
    ~DocumentWindow() override;

    ReportDocument* document() const { return m_document.get(); }
    ReportView* reportView() const { return m_view; }
    // The "Report" and "Laps" pages, or null for a file without a log.
    QTabWidget* pages() const { return m_pages; }
    LapsPage* lapsPage() const { return m_lapsPage; }
    // The Laps page is the one shown.
    bool lapsPageShown() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::unique_ptr<ReportDocument> m_document;
    ReportView* m_view;
    QTabWidget* m_pages = nullptr;
    LapsPage* m_lapsPage = nullptr;
};

}  // namespace quelbixw
