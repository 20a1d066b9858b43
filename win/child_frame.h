// A document's window inside the main frame: holds the document and its
// report view and, when the file has an extended lap log, a "Laps" page
// beside the report. Closing it never asks to save.
#pragma once

#include <QMdiSubWindow>
#include <memory>

class QTabWidget;

#include "qbv_doc.h"

namespace quelbixw {

class CQBVView;
class LapsPage;

class CChildFrame : public QMdiSubWindow {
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

    CChildFrame(std::unique_ptr<CQBVDoc> document, CQBVView* view, QWidget* parent = nullptr);
    ~CChildFrame() override;

    CQBVDoc* GetActiveDocument() const { return m_document.get(); }
    CQBVView* GetActiveView() const { return m_view; }
    // The "Report" and "Laps" pages, or null for a file without a log.
    QTabWidget* Pages() const { return m_pages; }
    LapsPage* GetLapsPage() const { return m_lapsPage; }
    // The Laps page is the one shown.
    bool LapsPageShown() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::unique_ptr<CQBVDoc> m_document;
    CQBVView* m_view;
    QTabWidget* m_pages = nullptr;
    LapsPage* m_lapsPage = nullptr;
};

}  // namespace quelbixw
