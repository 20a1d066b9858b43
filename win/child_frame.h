// A document's window inside the main frame: holds the document and its one
// report view. Closing it never asks to save.
#pragma once

#include <QMdiSubWindow>
#include <memory>

#include "qbv_doc.h"

namespace quelbixw {

class CQBVView;

class CChildFrame : public QMdiSubWindow {
    Q_OBJECT
public:
    static constexpr int initial_width = 720;
    static constexpr int initial_height = 480;

    CChildFrame(std::unique_ptr<CQBVDoc> document, CQBVView* view, QWidget* parent = nullptr);
    ~CChildFrame() override;

    CQBVDoc* GetActiveDocument() const { return m_document.get(); }
    CQBVView* GetActiveView() const { return m_view; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::unique_ptr<CQBVDoc> m_document;
    CQBVView* m_view;
};

}  // namespace quelbixw
