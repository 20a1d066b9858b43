// The main window: a multi-document area with a menu set for "no document"
// and one for document windows, the toolbar, the status bar with its lock-key
// indicators, and the view font every report view uses.
#pragma once

#include <QList>
#include <functional>
#include <QMainWindow>
#include <memory>
#include <optional>
#include <vector>

#include "view_font.h"

class QAction;
class QPrinter;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QToolBar;

namespace quelbixw {

class CompareWindow;
struct CompareSource;
class DocumentWindow;
class Application;
class ReportDocument;
class ReportView;
class RoundWindow;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(Application& app);
    ~MainWindow() override;

    // The view font, or null: views then use the system font.
    const QFont* viewFont() const { return m_viewFont.get(); }

    void setViewFont();
    void applyFontToAllViews();

    // Document windows.
    DocumentWindow* addDocumentWindow(std::unique_ptr<ReportDocument> document);
    // Shows a round's results window in the document area.
    void addRoundWindow(RoundWindow* window);
    QList<RoundWindow*> roundWindows() const;
    // Opens a Compare view of every open file (the cars `chosen` picked in
    // the file of `from`), or of the files `paths` (as they are open, or
    // read for the view).
    CompareWindow* openCompare(DocumentWindow* from = nullptr, const QList<int>& chosen = {});
    CompareWindow* openCompare(const QStringList& paths);
    QList<CompareWindow*> compareWindows() const;
    DocumentWindow* findDocumentWindow(const QString& path) const;
    void activateDocumentWindow(DocumentWindow* frame);
    QList<DocumentWindow*> documentWindows() const;
    DocumentWindow* activeDocumentWindow() const;

    // The commands: each one action that the menus, the toolbar and the
    // keys share.
    struct Commands {
        QAction* open = nullptr;
        QAction* checkRound = nullptr;
        QAction* compare = nullptr;
        QAction* close = nullptr;
        QAction* saveCarSetupAs = nullptr;
        QAction* print = nullptr;
        QAction* printPreview = nullptr;
        QAction* printSetup = nullptr;
        QAction* exit = nullptr;
        QAction* undo = nullptr;
        QAction* cut = nullptr;
        QAction* copy = nullptr;
        QAction* paste = nullptr;
        QAction* toolbar = nullptr;
        QAction* statusBar = nullptr;
        QAction* setFont = nullptr;
        QAction* cascade = nullptr;
        QAction* tile = nullptr;
        QAction* arrangeIcons = nullptr;
        QAction* nextWindow = nullptr;
        QAction* previousWindow = nullptr;
        QAction* about = nullptr;
    };
    const Commands& commands() const { return m_commands; }
    // Brings the enable and check states of all commands up to date.
    void updateCommandStates();
    // The menus of the menu bar now: the document set while a document
    // window is open, else the main set.
    QList<QMenu*> currentMenus() const;
    // The hint the empty window shows (hidden while a window is open).
    QLabel* emptyHint() const { return m_emptyHint; }

    // The settings value that keeps the main window's place and size.
    static constexpr char geometry_key[] = "Window/Geometry";
    // Sizes a window to the document area: its wanted size (kept with it),
    // as far as the area allows, and inside the area.
    void fitWindow(QMdiSubWindow* window);

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // An action with its menu text, its prompt ("status bar text\ntool
    // tip") and its keys.
    QAction* addCommand(const QString& text, const QString& prompt, const QList<QKeySequence>& keys = {});
    void createActions();
    void createMenus();
    void createToolBar();
    void createStatusBar();
    void loadViewFont();
    void activeWindowChanged();
    void placeNewWindow(QMdiSubWindow* frame);
    std::optional<CompareSource> compareSource(const QString& path, QString& failure);
    void addWindow(QMdiSubWindow* window);
    void refitWindows();
    void printActive(bool preview);
    void updateMenuSet();
    void updateRecentFileMenu();
    void updateWindowMenu();
    void updateLockKeyIndicators();
    void arrangeIcons();
    // Print or Print Preview of a job named `title`.
    void printJob(const QString& title, bool preview, const std::function<void(QPrinter&)>& print);
    // The windows of one kind, in the order they were opened.
    template <typename Window>
    QList<Window*> windowsOf() const;
    void openDroppedFiles(const QStringList& files);
    void updateEmptyHint();
    QString emptyHintText() const;
    ReportView* activeReportView() const;

    Application& m_app;
    QMdiArea* m_mdiArea = nullptr;
    QToolBar* m_toolBar = nullptr;
    Commands m_commands;
    std::vector<QAction*> m_recentActions;
    QList<QAction*> m_recentPlaceholders;
    QList<QMenu*> m_mainMenus;      // no document open
    QList<QMenu*> m_documentMenus;  // document windows
    QMenu* m_windowMenu = nullptr;
    QList<QAction*> m_windowListActions;
    bool m_showingDocumentMenus = false;
    bool m_fitting = false;  // resizing windows to the area, not the user
    std::unique_ptr<QFont> m_viewFont;
    QLabel* m_emptyHint = nullptr;
    QLabel* m_capsIndicator = nullptr;
    QLabel* m_numIndicator = nullptr;
    QLabel* m_scrollIndicator = nullptr;
};

}  // namespace quelbixw
