// The main window: a multi-document area with a menu set for "no document"
// and one for document windows, the toolbar, the status bar with its lock-key
// indicators, and the view font every report view uses.
#pragma once

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <memory>
#include <vector>

#include "view_font.h"

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QToolBar;

namespace quelbixw {

class CChildFrame;
class CQBVApp;
class CQBVDoc;
class CQBVView;
class RoundWindow;

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    explicit CMainFrame(CQBVApp& app);
    ~CMainFrame() override;

    // The view font, or null: views then use the system font.
    std::unique_ptr<QFont> m_pViewFont;

    void OnViewSetFont();
    void ApplyFontToAllViews();

    // Document windows.
    CChildFrame* AddDocumentFrame(std::unique_ptr<CQBVDoc> document);
    // Shows a round's results window in the document area.
    void AddRoundWindow(RoundWindow* window);
    QList<RoundWindow*> RoundWindows() const;
    CChildFrame* FindDocumentFrame(const QString& path) const;
    void ActivateFrame(CChildFrame* frame);
    QList<CChildFrame*> DocumentFrames() const;
    CChildFrame* ActiveFrame() const;

    // The action of a command (menus, toolbar and keys share it).
    QAction* Action(int command) const { return m_actions.value(command); }
    // Brings the enable and check states of all commands up to date.
    void UpdateCommandStates();
    // The menus of the menu bar now: the document set while a document
    // window is open, else the main set.
    QList<QMenu*> CurrentMenus() const;
    // The hint the empty window shows (hidden while a window is open).
    QLabel* EmptyHint() const { return m_emptyHint; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* AddCommand(int command, const QString& text, const QList<QKeySequence>& keys = {});
    void CreateActions();
    void CreateMenus();
    void CreateToolBar();
    void CreateStatusBar();
    void LoadViewFont();
    void OnActiveFrameChanged();
    void PlaceNewFrame(CChildFrame* frame);
    void UpdateMenuSet();
    void UpdateRecentFileMenu();
    void UpdateWindowMenu();
    void UpdateLockKeyIndicators();
    void ArrangeIcons();
    void PrintLaps(CChildFrame* frame, bool preview);
    void OpenDroppedFiles(const QStringList& files);
    void UpdateEmptyHint();
    QString EmptyHintText() const;
    CQBVView* ActiveView() const;

    CQBVApp& m_app;
    QMdiArea* m_mdiArea = nullptr;
    QToolBar* m_toolBar = nullptr;
    QHash<int, QAction*> m_actions;
    std::vector<QAction*> m_recentActions;
    QList<QAction*> m_recentPlaceholders;
    QList<QMenu*> m_mainMenus;      // no document open
    QList<QMenu*> m_documentMenus;  // document windows
    QMenu* m_windowMenu = nullptr;
    QList<QAction*> m_windowListActions;
    bool m_showingDocumentMenus = false;
    QLabel* m_emptyHint = nullptr;
    QLabel* m_capsIndicator = nullptr;
    QLabel* m_numIndicator = nullptr;
    QLabel* m_scrollIndicator = nullptr;
};

}  // namespace quelbixw
