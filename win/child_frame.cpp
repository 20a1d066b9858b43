#include "child_frame.h"

#include <QCloseEvent>

#include "artwork.h"
#include "qbv_view.h"

namespace quelbixw {

CChildFrame::CChildFrame(std::unique_ptr<CQBVDoc> document, CQBVView* view, QWidget* parent)
    : QMdiSubWindow(parent), m_document(std::move(document)), m_view(view) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWidget(view);
    setWindowTitle(m_document->GetTitle());
    setWindowIcon(document_icon());
    resize(initial_width, initial_height);
}

CChildFrame::~CChildFrame() = default;

void CChildFrame::closeEvent(QCloseEvent* event) {
    // Typed edits are never saved, so there is nothing to ask about.
    m_view->document()->setModified(false);
    QMdiSubWindow::closeEvent(event);
}

}  // namespace quelbixw
