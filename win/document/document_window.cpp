#include "document/document_window.h"

#include <QCloseEvent>
#include <QTabWidget>

#include "artwork.h"
#include "laps/laps_page.h"
#include "document/report_view.h"

namespace quelbixw {

DocumentWindow::DocumentWindow(std::unique_ptr<ReportDocument> document, ReportView* view, QWidget* parent)
    : QMdiSubWindow(parent), m_document(std::move(document)), m_view(view) {
    setAttribute(Qt::WA_DeleteOnClose);
    if (m_document->lapLog().present) {
        m_pages = new QTabWidget;
        m_pages->setDocumentMode(true);
        m_pages->addTab(view, QStringLiteral("Report"));
        m_lapsPage =
            new LapsPage(m_document->lapLog(), m_document->dialogs(), m_document->pathName(), m_document->chartTitle());
        m_pages->addTab(m_lapsPage, QStringLiteral("Laps"));
        setWidget(m_pages);
    } else {
        setWidget(view);
    }
    setWindowTitle(m_document->title());
    setWindowIcon(document_icon());
    if (m_pages)
        resize(laps_width, laps_height);
    else
        resize(initial_width, initial_height);
}

DocumentWindow::~DocumentWindow() = default;

bool DocumentWindow::lapsPageShown() const { return m_pages && m_pages->currentWidget() == m_lapsPage; }

void DocumentWindow::closeEvent(QCloseEvent* event) {
    // Typed edits are never saved, so there is nothing to ask about.
    m_view->document()->setModified(false);
    QMdiSubWindow::closeEvent(event);
}

}  // namespace quelbixw
