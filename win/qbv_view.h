// The report view: an editable plain-text view (nothing typed into it is
// ever saved) that prints and previews its text in the view font.
#pragma once

#include <QPlainTextEdit>
#include <functional>

class QPrinter;

namespace quelbixw {

class CQBVView : public QPlainTextEdit {
    Q_OBJECT
public:
    // `open_dropped` opens files dropped onto the view as documents.
    explicit CQBVView(std::function<void(const QStringList&)> open_dropped, QWidget* parent = nullptr);

    // Takes the main frame's view font, or the system font when it has none.
    void ApplyViewFont(const QFont* view_font);

    void OnFilePrint(QPrinter& printer);
    void OnFilePrintPreview(QPrinter& printer);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    std::function<void(const QStringList&)> m_openDropped;
};

// The local files among dropped data, or none.
QStringList dropped_local_files(const QMimeData* data);

}  // namespace quelbixw
