/*
 * Builds a document's subwindow and takes ownership of the document. When the lap log is present,
 * the report view goes into a tab widget beside a Laps page; otherwise the view goes straight into
 * the window. The window's size follows whichever layout was chosen, and closing clears the view's
 * modified flag so no save prompt appears.
 */
#include "child_frame.h"

#include <QCloseEvent>
#include <QTabWidget>

#include "artwork.h"
#include "laps_page.h"
#include "qbv_view.h"

namespace quelbixw {

CChildFrame::CChildFrame(std::unique_ptr<CQBVDoc> document, CQBVView* view, QWidget* parent)
    : QMdiSubWindow(parent), m_document(std::move(document)), m_view(view) {
    // With WA_DeleteOnClose Qt deletes the frame once it closes, and the defaulted destructor then
    // destroys the owned document with it.
    setAttribute(Qt::WA_DeleteOnClose);
    if (m_document->LapLog().present) {
        m_pages = new QTabWidget;
        m_pages->setDocumentMode(true);
        m_pages->addTab(view, QStringLiteral("Report"));
        m_lapsPage = new LapsPage(m_document->LapLog(), m_document->Dialogs(), m_document->GetPathName());
        m_pages->addTab(m_lapsPage, QStringLiteral("Laps"));
        setWidget(m_pages);
    } else {
        setWidget(view);
    }
    setWindowTitle(m_document->GetTitle());
    setWindowIcon(document_icon());
    // m_pages is set only in the log branch, so a file with a log gets the larger size.
    if (m_pages)
        resize(laps_width, laps_height);
    else
        resize(initial_width, initial_height);
}

CChildFrame::~CChildFrame() = default;

bool CChildFrame::LapsPageShown() const { return m_pages && m_pages->currentWidget() == m_lapsPage; }

void CChildFrame::closeEvent(QCloseEvent* event) {
    // Typed edits are never saved, so there is nothing to ask about.
    m_view->document()->setModified(false);
    QMdiSubWindow::closeEvent(event);
}

}  // namespace quelbixw
