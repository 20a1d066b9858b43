/*
 * The main window: a document area holding document windows and round-result windows, with menus,
 * toolbar and status bar that all share one set of QActions keyed by command id. The menu bar
 * switches between a main set and a document set according to whether any sub-window is open.
 * UpdateCommandStates enables actions from the active document frame and its view whenever the
 * active window, the clipboard or a view's state changes, or a menu opens. An application-wide
 * event filter turns file drops anywhere in the window into opened documents and keeps the
 * lock-key indicators current. Settings remember the view font, the last page and the last plot.
 */
#include "main_frame.h"

#include <algorithm>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QFontDatabase>
#include <QMimeData>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>

#include "artwork.h"
#include "child_frame.h"
#include "command_ids.h"
#include "laps_chart.h"
#include "laps_page.h"
#include "lock_keys.h"
#include "qbv_app.h"
#include "qbv_doc.h"
#include "qbv_view.h"
#include "round_window.h"
#include "user_dialogs.h"

namespace quelbixw {
namespace {

// canonicalFilePath is empty for a path that does not exist; the absolute path is used then. For
// existing files, links and relative paths to the same file give the same key.
QString same_file_key(const QString& path) {
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

// The minimum width fits the widest text plus 12, so the panel keeps its size when the indicator
// text is cleared.
QLabel* make_indicator(const QString& widest, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setAlignment(Qt::AlignCenter);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setMinimumWidth(label->fontMetrics().horizontalAdvance(widest) + 12);
    return label;
}

}  // namespace

CMainFrame::CMainFrame(CQBVApp& app) : m_app(app) {
    setWindowTitle(QString::fromLatin1(app_title));
    setWindowIcon(application_icon());
    setAcceptDrops(true);

    m_mdiArea = new QMdiArea(this);
    m_mdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(m_mdiArea);
    connect(m_mdiArea, &QMdiArea::subWindowActivated, this, &CMainFrame::OnActiveFrameChanged);

    // What an empty window offers: opening files, dropping them, and the
    // recent files as links.
    m_emptyHint = new QLabel(m_mdiArea->viewport());
    m_emptyHint->setObjectName(QStringLiteral("emptyHint"));
    m_emptyHint->setAlignment(Qt::AlignCenter);
    m_emptyHint->setTextFormat(Qt::RichText);
    m_emptyHint->setStyleSheet(QStringLiteral("QLabel#emptyHint { color: #303030; background: rgba(255,255,255,200); "
                                              "border: 1px solid #A0A0A0; border-radius: 6px; padding: 14px; }"));
    // Links are "open" or "recent:N"; mid(7) skips the seven characters of "recent:", so
    // "recent:3" opens recent entry 3.
    connect(m_emptyHint, &QLabel::linkActivated, this, [this](const QString& link) {
        if (link == QStringLiteral("open"))
            m_app.OnOpenGameFiles();
        else if (link.startsWith(QStringLiteral("recent:")))
            m_app.OpenRecentFile(link.mid(7).toInt());
    });
    // Lets eventFilter re-centre the hint when the viewport resizes.
    m_mdiArea->viewport()->installEventFilter(this);

    // Actions must exist before the menus and the toolbar, which fetch them through Action().
    CreateActions();
    CreateMenus();
    CreateToolBar();
    CreateStatusBar();
    LoadViewFont();

    // A clipboard change can enable or disable Paste.
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &CMainFrame::UpdateCommandStates);
    // Installed on the application, so drops and lock-key presses on any widget pass through
    // eventFilter.
    qApp->installEventFilter(this);

    const QSize wanted(1024, 768);
    // The window is at most 90% of the screen's available size in each direction.
    if (const QScreen* s = screen())
        resize(wanted.boundedTo(s->availableGeometry().size() * 0.9));
    else
        resize(wanted);

    UpdateMenuSet();
    UpdateCommandStates();
}

CMainFrame::~CMainFrame() {
    // Removed first, so no event reaches the frame while it is being taken apart.
    qApp->removeEventFilter(this);
    // Close the document windows (and so free their files) and the round
    // windows (and so stop their checks) while the frame is still whole;
    // no window's activation reaches the frame being taken apart.
    disconnect(m_mdiArea, nullptr, this, nullptr);
    for (CChildFrame* frame : DocumentFrames()) {
        disconnect(frame, nullptr, this, nullptr);
        delete frame;
    }
    qDeleteAll(RoundWindows());
}

// ---------------------------------------------------------------- commands

QAction* CMainFrame::AddCommand(int command, const QString& text, const QList<QKeySequence>& keys) {
    auto* action = new QAction(text, this);
    // The command string holds a status tip and, after a newline, an optional tool tip. With no
    // second part, the tool tip repeats the status tip.
    if (const char* strings = command_string(command)) {
        const QString s = QString::fromLatin1(strings);
        action->setStatusTip(s.section(u'\n', 0, 0));
        const QString tip = s.section(u'\n', 1, 1);
        action->setToolTip(tip.isEmpty() ? action->statusTip() : tip);
    }
    if (!keys.isEmpty()) {
        action->setShortcuts(keys);
        // WindowShortcut: the keys work anywhere in this main window.
        action->setShortcutContext(Qt::WindowShortcut);
    }
    addAction(action);  // the keys work whatever the menu set
    // Action(command) looks the action up here.
    m_actions.insert(command, action);
    return action;
}

void CMainFrame::CreateActions() {
    using K = QKeySequence;
    // The text after the tab shows the key in the menu; the shortcuts themselves are the list.
    AddCommand(ID_FILE_OPEN, QStringLiteral("&Open...\tCtrl+O"), {K(Qt::CTRL | Qt::Key_O)});
    AddCommand(ID_FILE_CHECK_ROUND, QStringLiteral("Check &Round..."));
    AddCommand(ID_FILE_CLOSE, QStringLiteral("&Close"), {K(Qt::CTRL | Qt::Key_W)});
    AddCommand(ID_SAVE_CAR_SETUP_AS, QStringLiteral("Save Car Setup &As...\tCtrl+S"), {K(Qt::CTRL | Qt::Key_S)});
    AddCommand(ID_FILE_PRINT, QStringLiteral("&Print...\tCtrl+P"), {K(Qt::CTRL | Qt::Key_P)});
    AddCommand(ID_FILE_PRINT_PREVIEW, QStringLiteral("Print Pre&view"));
    AddCommand(ID_FILE_PRINT_SETUP, QStringLiteral("P&rint Setup..."));
    AddCommand(ID_APP_EXIT, QStringLiteral("E&xit"), {K(Qt::CTRL | Qt::Key_Q)});
    AddCommand(ID_EDIT_UNDO, QStringLiteral("&Undo\tCtrl+Z"),
               {K(Qt::CTRL | Qt::Key_Z), K(Qt::ALT | Qt::Key_Backspace)});
    AddCommand(ID_EDIT_CUT, QStringLiteral("Cu&t\tCtrl+X"), {K(Qt::CTRL | Qt::Key_X), K(Qt::SHIFT | Qt::Key_Delete)});
    AddCommand(ID_EDIT_COPY, QStringLiteral("&Copy\tCtrl+C"),
               {K(Qt::CTRL | Qt::Key_C), K(Qt::CTRL | Qt::Key_Insert)});
    AddCommand(ID_EDIT_PASTE, QStringLiteral("&Paste\tCtrl+V"),
               {K(Qt::CTRL | Qt::Key_V), K(Qt::SHIFT | Qt::Key_Insert)});
    AddCommand(ID_VIEW_TOOLBAR, QStringLiteral("&Toolbar"))->setCheckable(true);
    AddCommand(ID_VIEW_STATUS_BAR, QStringLiteral("&Status Bar"))->setCheckable(true);
    AddCommand(ID_VIEW_SET_FONT, QStringLiteral("Set &Font..."));
    AddCommand(ID_WINDOW_CASCADE, QStringLiteral("&Cascade"));
    AddCommand(ID_WINDOW_TILE_HORZ, QStringLiteral("&Tile"));
    AddCommand(ID_WINDOW_ARRANGE, QStringLiteral("&Arrange Icons"));
    AddCommand(ID_NEXT_PANE, QStringLiteral("Next Window"), {K(Qt::Key_F6), K(Qt::CTRL | Qt::Key_Tab)});
    AddCommand(ID_PREV_PANE, QStringLiteral("Previous Window"),
               {K(Qt::SHIFT | Qt::Key_F6), K(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), K(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab)});
    AddCommand(ID_APP_ABOUT, QStringLiteral("&About quelbixw..."), {K(Qt::Key_F1)});

    Action(ID_FILE_OPEN)->setIcon(toolbar_icon(ToolbarImage::open));
    Action(ID_SAVE_CAR_SETUP_AS)->setIcon(toolbar_icon(ToolbarImage::save_car_setup));
    Action(ID_FILE_PRINT)->setIcon(toolbar_icon(ToolbarImage::print));
    Action(ID_EDIT_CUT)->setIcon(toolbar_icon(ToolbarImage::cut));
    Action(ID_EDIT_COPY)->setIcon(toolbar_icon(ToolbarImage::copy));
    Action(ID_EDIT_PASTE)->setIcon(toolbar_icon(ToolbarImage::paste));
    Action(ID_VIEW_SET_FONT)->setIcon(toolbar_icon(ToolbarImage::set_font));
    Action(ID_APP_ABOUT)->setIcon(toolbar_icon(ToolbarImage::about));

    // Connects a command's triggered signal to a handler, with this frame as the context.
    const auto on = [this](int command, auto handler) {
        connect(Action(command), &QAction::triggered, this, handler);
    };
    on(ID_FILE_OPEN, [this] { m_app.OnOpenGameFiles(); });
    on(ID_FILE_CHECK_ROUND, [this] { m_app.OnCheckRound(); });
    // Close, the window commands and the window list serve the results
    // windows of rounds as they do documents.
    on(ID_FILE_CLOSE, [this] {
        if (QMdiSubWindow* window = m_mdiArea->currentSubWindow()) window->close();
    });
    on(ID_SAVE_CAR_SETUP_AS, [this] {
        // Enabled only when the document allows it; see UpdateCommandStates.
        if (CChildFrame* frame = ActiveFrame()) frame->GetActiveDocument()->OnSaveCarSetupAs(this);
    });
    // The page shown is what prints: the report, or the lap chart and table.
    on(ID_FILE_PRINT, [this] {
        // A frame showing its laps page prints that page. Any other active document prints its
        // report view.
        CChildFrame* frame = ActiveFrame();
        if (frame && frame->LapsPageShown())
            PrintLaps(frame, false);
        else if (CQBVView* view = ActiveView())
            view->OnFilePrint(m_app.Printer());
    });
    on(ID_FILE_PRINT_PREVIEW, [this] {
        CChildFrame* frame = ActiveFrame();
        if (frame && frame->LapsPageShown())
            PrintLaps(frame, true);
        else if (CQBVView* view = ActiveView())
            view->OnFilePrintPreview(m_app.Printer());
    });
    on(ID_FILE_PRINT_SETUP, [this] { m_app.OnFilePrintSetup(); });
    on(ID_APP_EXIT, [this] { close(); });
    on(ID_EDIT_UNDO, [this] {
        if (CQBVView* view = ActiveView()) view->undo();
    });
    on(ID_EDIT_CUT, [this] {
        if (CQBVView* view = ActiveView()) view->cut();
    });
    on(ID_EDIT_COPY, [this] {
        if (CQBVView* view = ActiveView()) view->copy();
    });
    on(ID_EDIT_PASTE, [this] {
        if (CQBVView* view = ActiveView()) view->paste();
    });
    // Connected to toggled, not triggered, so any setChecked also shows or hides the bar.
    // UpdateCommandStates blocks the signal when it only reflects the state.
    connect(Action(ID_VIEW_TOOLBAR), &QAction::toggled, this, [this](bool shown) { m_toolBar->setVisible(shown); });
    connect(Action(ID_VIEW_STATUS_BAR), &QAction::toggled, this,
            [this](bool shown) { statusBar()->setVisible(shown); });
    on(ID_VIEW_SET_FONT, [this] { OnViewSetFont(); });
    on(ID_WINDOW_CASCADE, [this] { m_mdiArea->cascadeSubWindows(); });
    on(ID_WINDOW_TILE_HORZ, [this] { m_mdiArea->tileSubWindows(); });
    on(ID_WINDOW_ARRANGE, [this] { ArrangeIcons(); });
    on(ID_NEXT_PANE, [this] { m_mdiArea->activateNextSubWindow(); });
    on(ID_PREV_PANE, [this] { m_mdiArea->activatePreviousSubWindow(); });
    on(ID_APP_ABOUT, [this] { m_app.OnAppAbout(); });

    // One hidden action per recent slot. Each opens entry i; UpdateRecentFileMenu shows and names
    // them.
    for (int i = 0; i < recent_file_count; ++i) {
        auto* action = new QAction(this);
        action->setStatusTip(QString::fromLatin1(command_string(ID_FILE_MRU_FILE1 + i)));
        action->setVisible(false);
        connect(action, &QAction::triggered, this, [this, i] { m_app.OpenRecentFile(i); });
        m_recentActions.push_back(action);
    }
}

void CMainFrame::CreateMenus() {
    // Built twice, once for each menu set. Both menus share the same QActions, and each gets its
    // own "Recent File" placeholder, kept in m_recentPlaceholders.
    const auto file_menu = [this](bool document) {
        auto* menu = new QMenu(QStringLiteral("&File"), this);
        menu->addAction(Action(ID_FILE_OPEN));
        menu->addAction(Action(ID_FILE_CHECK_ROUND));
        if (document) {
            menu->addAction(Action(ID_FILE_CLOSE));
            menu->addSeparator();
            menu->addAction(Action(ID_SAVE_CAR_SETUP_AS));
            menu->addSeparator();
            menu->addAction(Action(ID_FILE_PRINT));
            menu->addAction(Action(ID_FILE_PRINT_PREVIEW));
        } else {
            menu->addSeparator();
        }
        menu->addAction(Action(ID_FILE_PRINT_SETUP));
        menu->addSeparator();
        QAction* placeholder = menu->addAction(QStringLiteral("Recent File"));
        placeholder->setEnabled(false);
        m_recentPlaceholders << placeholder;
        for (QAction* recent : m_recentActions) menu->addAction(recent);
        menu->addSeparator();
        menu->addAction(Action(ID_APP_EXIT));
        connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateRecentFileMenu);
        return menu;
    };
    const auto view_menu = [this] {
        auto* menu = new QMenu(QStringLiteral("&View"), this);
        menu->addAction(Action(ID_VIEW_TOOLBAR));
        menu->addAction(Action(ID_VIEW_STATUS_BAR));
        menu->addSeparator();
        menu->addAction(Action(ID_VIEW_SET_FONT));
        return menu;
    };
    const auto help_menu = [this] {
        auto* menu = new QMenu(QStringLiteral("&Help"), this);
        menu->addAction(Action(ID_APP_ABOUT));
        return menu;
    };

    // The set shown with no sub-window open lacks Edit and Window.
    m_mainMenus = {file_menu(false), view_menu(), help_menu()};

    auto* edit = new QMenu(QStringLiteral("&Edit"), this);
    edit->addAction(Action(ID_EDIT_UNDO));
    edit->addSeparator();
    edit->addAction(Action(ID_EDIT_CUT));
    edit->addAction(Action(ID_EDIT_COPY));
    edit->addAction(Action(ID_EDIT_PASTE));
    m_windowMenu = new QMenu(QStringLiteral("&Window"), this);
    m_windowMenu->addAction(Action(ID_WINDOW_CASCADE));
    m_windowMenu->addAction(Action(ID_WINDOW_TILE_HORZ));
    m_windowMenu->addAction(Action(ID_WINDOW_ARRANGE));
    connect(m_windowMenu, &QMenu::aboutToShow, this, &CMainFrame::UpdateWindowMenu);
    m_documentMenus = {file_menu(true), edit, view_menu(), m_windowMenu, help_menu()};

    // Enabled states are refreshed each time any menu opens.
    for (QMenu* menu : m_mainMenus + m_documentMenus)
        connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandStates);
    UpdateRecentFileMenu();
}

void CMainFrame::CreateToolBar() {
    m_toolBar = new QToolBar(QStringLiteral("Toolbar"), this);
    m_toolBar->setObjectName(QStringLiteral("toolbar"));
    m_toolBar->setIconSize(QSize(16, 16));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // The toolbar's own toggle is hidden; the View menu's Toolbar command shows and hides it.
    m_toolBar->toggleViewAction()->setVisible(false);
    m_toolBar->addAction(Action(ID_FILE_OPEN));
    m_toolBar->addAction(Action(ID_SAVE_CAR_SETUP_AS));
    m_toolBar->addSeparator();
    m_toolBar->addAction(Action(ID_FILE_PRINT));
    m_toolBar->addSeparator();
    m_toolBar->addAction(Action(ID_EDIT_CUT));
    m_toolBar->addAction(Action(ID_EDIT_COPY));
    m_toolBar->addAction(Action(ID_EDIT_PASTE));
    m_toolBar->addSeparator();
    m_toolBar->addAction(Action(ID_VIEW_SET_FONT));
    m_toolBar->addSeparator();
    m_toolBar->addAction(Action(ID_APP_ABOUT));
    addToolBar(Qt::TopToolBarArea, m_toolBar);
    Action(ID_VIEW_TOOLBAR)->setChecked(true);
}

void CMainFrame::CreateStatusBar() {
    QStatusBar* bar = statusBar();
    auto* ready = new QLabel(QString::fromLatin1(idle_message), bar);
    ready->setIndent(3);
    bar->addWidget(ready, 1);
    m_capsIndicator = make_indicator(QStringLiteral("CAP"), bar);
    m_numIndicator = make_indicator(QStringLiteral("NUM"), bar);
    m_scrollIndicator = make_indicator(QStringLiteral("SCRL"), bar);
    bar->addPermanentWidget(m_capsIndicator);
    bar->addPermanentWidget(m_numIndicator);
    bar->addPermanentWidget(m_scrollIndicator);
    Action(ID_VIEW_STATUS_BAR)->setChecked(true);
    // Shows the lock keys' state at start.
    UpdateLockKeyIndicators();
}

// -------------------------------------------------------------- view font

void CMainFrame::LoadViewFont() {
    // The default applies when no font is stored.
    const QVariant stored =
        m_app.Settings().value(QString::fromLatin1(view_font_group_key), QString::fromLatin1(default_view_font));
    // A value written by hand without quotes reads back as a list.
    const QString value = stored.typeId() == QMetaType::QStringList ? stored.toStringList().join(u',')
                                                                    : stored.toString();
    // A value that does not parse, or a record no font can be made from, leaves no view font.
    const std::optional<ViewFontRecord> record = parse_view_font(value);
    if (!record) return;
    if (const std::optional<QFont> font = font_from_record(*record)) m_pViewFont = std::make_unique<QFont>(*font);
}

void CMainFrame::OnViewSetFont() {
    // The dialog starts from the current view font, or the system's fixed-pitch font.
    const std::optional<QFont> chosen = m_app.Dialogs().choose_font(
        this, m_pViewFont ? *m_pViewFont : QFontDatabase::systemFont(QFontDatabase::FixedFont));
    if (!chosen) return;
    // logicalDpiY converts the chosen size into the record's form.
    const ViewFontRecord record = record_from_font(*chosen, logicalDpiY());

    // The views first lose their font, and the new one is applied only once it is made.
    m_pViewFont.reset();
    ApplyFontToAllViews();

    const std::optional<QFont> font = font_from_record(record);
    if (!font) {
        // Qt keeps no error code of its own for fonts.
        m_app.Dialogs().error_box(this, QStringLiteral("Could not create font (last error = %1)").arg(0));
        return;
    }
    m_pViewFont = std::make_unique<QFont>(*font);
    // Stored only after the font was made, so a failed record is never saved.
    m_app.Settings().setValue(QString::fromLatin1(view_font_group_key), format_view_font(record));
    ApplyFontToAllViews();
}

void CMainFrame::ApplyFontToAllViews() {
    // Each document frame's active view gets the font, or null when none is set.
    for (CChildFrame* frame : DocumentFrames()) frame->GetActiveView()->ApplyViewFont(m_pViewFont.get());
}

// --------------------------------------------------------- document windows

CChildFrame* CMainFrame::AddDocumentFrame(std::unique_ptr<CQBVDoc> document) {
    // The view passes files dropped on it to OpenDroppedFiles.
    auto* view = new CQBVView([this](const QStringList& files) { OpenDroppedFiles(files); });
    view->ApplyViewFont(m_pViewFont.get());
    view->setPlainText(document->ReportText());
    auto* frame = new CChildFrame(std::move(document), view);
    m_mdiArea->addSubWindow(frame);
    if (QTabWidget* pages = frame->Pages()) {
        // A file with a log of several laps opens on the page last chosen;
        // a hotlap's single lap opens on the report.
        const QString key = QString::fromLatin1(CChildFrame::page_key);
        const QString chosen = m_app.Settings().value(key).toString();
        // The stored page is matched by tab text. A single-lap file does not switch pages.
        if (!is_single_lap(frame->GetActiveDocument()->LapLog()))
            for (int i = 0; i < pages->count(); ++i)
                if (pages->tabText(i) == chosen) pages->setCurrentIndex(i);
        // Any later tab change stores the new tab's text as the choice for the next file.
        connect(pages, &QTabWidget::currentChanged, this,
                [this, pages, key](int index) { m_app.Settings().setValue(key, pages->tabText(index)); });
        // And on the plot last chosen.
        if (LapsChart* chart = frame->GetLapsPage()->Chart()) {
            QComboBox* plot = chart->QuantityChoice();
            const QString plot_key = QString::fromLatin1(CChildFrame::plot_key);
            const int remembered = plot->findText(m_app.Settings().value(plot_key).toString());
            if (remembered >= 0) plot->setCurrentIndex(remembered);
            connect(plot, &QComboBox::currentTextChanged, this,
                    [this, plot_key](const QString& text) { m_app.Settings().setValue(plot_key, text); });
        }
    }

    connect(view, &QPlainTextEdit::copyAvailable, this, &CMainFrame::UpdateCommandStates);
    connect(view, &QPlainTextEdit::undoAvailable, this, &CMainFrame::UpdateCommandStates);
    // The menus and title are updated on a zero-delay timer, so they run after the frame's
    // destruction has finished and not inside it.
    connect(frame, &QObject::destroyed, this, [this] {
        QTimer::singleShot(0, this, [this] {
            UpdateMenuSet();
            OnActiveFrameChanged();
        });
    });
    connect(frame, &QMdiSubWindow::windowStateChanged, this, &CMainFrame::OnActiveFrameChanged);

    // Placed before it is shown. The frame is already in the area, so it counts itself in
    // DocumentFrames.
    PlaceNewFrame(frame);
    frame->show();
    ActivateFrame(frame);
    UpdateMenuSet();
    OnActiveFrameChanged();
    return frame;
}

void CMainFrame::AddRoundWindow(RoundWindow* window) {
    // A round window's request to open a file goes through the application like any open.
    connect(window, &RoundWindow::OpenFileRequested, this, [this](const QString& path) { m_app.OpenDocumentFile(path); });
    connect(window, &QObject::destroyed, this, [this] {
        QTimer::singleShot(0, this, [this] {
            UpdateMenuSet();
            OnActiveFrameChanged();
        });
    });
    connect(window, &QMdiSubWindow::windowStateChanged, this, &CMainFrame::OnActiveFrameChanged);
    m_mdiArea->addSubWindow(window);
    window->show();
    m_mdiArea->setActiveSubWindow(window);
    UpdateMenuSet();
    OnActiveFrameChanged();
}

// Round windows, in creation order.
QList<RoundWindow*> CMainFrame::RoundWindows() const {
    QList<RoundWindow*> windows;
    for (QMdiSubWindow* window : m_mdiArea->subWindowList(QMdiArea::CreationOrder))
        if (auto* round = qobject_cast<RoundWindow*>(window)) windows << round;
    return windows;
}

void CMainFrame::PlaceNewFrame(CChildFrame* frame) {
    // Each new window one title bar lower and further right than the one
    // before, starting again at the top left when the area runs out.
    const int step = frame->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, frame) + 2;
    const QSize area = m_mdiArea->viewport()->size();
    const int room = std::min(area.width() - frame->width(), area.height() - frame->height());
    // For a title bar of 22 pixels, step is 24. In an 800 by 600 area with a 400 by 300 frame,
    // room is 300 and places is 300 / 24 + 1 = 13. The fourth document window goes to (72, 72),
    // and the fourteenth starts again at (0, 0).
    const int places = room > 0 ? room / step + 1 : 1;
    const int place = static_cast<int>((DocumentFrames().size() - 1) % places);
    frame->move(place * step, place * step);
}

// Finds an already open document by same_file_key; the first match in creation order wins.
CChildFrame* CMainFrame::FindDocumentFrame(const QString& path) const {
    const QString key = same_file_key(path);
    for (CChildFrame* frame : DocumentFrames())
        if (same_file_key(frame->GetActiveDocument()->GetPathName()) == key) return frame;
    return nullptr;
}

void CMainFrame::ActivateFrame(CChildFrame* frame) {
    if (frame->isMinimized()) frame->showNormal();
    m_mdiArea->setActiveSubWindow(frame);
    // Focus goes to the report view.
    frame->GetActiveView()->setFocus();
}

QList<CChildFrame*> CMainFrame::DocumentFrames() const {
    QList<CChildFrame*> frames;
    // Empty while the document area does not exist yet.
    if (!m_mdiArea) return frames;
    for (QMdiSubWindow* window : m_mdiArea->subWindowList(QMdiArea::CreationOrder))
        if (auto* frame = qobject_cast<CChildFrame*>(window)) frames << frame;
    return frames;
}

CChildFrame* CMainFrame::ActiveFrame() const { return qobject_cast<CChildFrame*>(m_mdiArea->currentSubWindow()); }

CQBVView* CMainFrame::ActiveView() const {
    CChildFrame* frame = ActiveFrame();
    return frame ? frame->GetActiveView() : nullptr;
}

void CMainFrame::OnActiveFrameChanged() {
    // A maximized window's title is added by the document area itself, in
    // brackets; it is not repeated here.
    QMdiSubWindow* window = m_mdiArea->currentSubWindow();
    // The title names the active window unless it is maximized.
    setWindowTitle(window && !window->isMaximized()
                       ? QStringLiteral("%1 - %2").arg(QString::fromLatin1(app_title), window->windowTitle())
                       : QString::fromLatin1(app_title));
    UpdateCommandStates();
    UpdateEmptyHint();
}

void CMainFrame::PrintLaps(CChildFrame* frame, bool preview) {
    QPrinter& printer = m_app.Printer();
    // Reset on each print, so the range chosen in an earlier dialog does not carry over to the
    // laps page.
    printer.setPrintRange(QPrinter::AllPages);
    const QString title = frame->GetActiveDocument()->GetTitle();
    name_print_job(printer, title);
    LapsPage* page = frame->GetLapsPage();
    if (preview) {
        QPrintPreviewDialog dialog(&printer, this);
        dialog.setWindowTitle(QStringLiteral("Print Preview"));
        // The preview calls Print again each time it needs to repaint.
        connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [page, title](QPrinter* p) { page->Print(*p, title); });
        dialog.exec();
        return;
    }
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("Print"));
    if (dialog.exec() == QDialog::Accepted) page->Print(printer, title);
}

void CMainFrame::ArrangeIcons() {
    // Minimized windows in a row along the bottom of the area.
    int x = 0;
    const int bottom = m_mdiArea->viewport()->height();
    for (QMdiSubWindow* frame : m_mdiArea->subWindowList(QMdiArea::CreationOrder)) {
        if (!frame->isMinimized()) continue;
        frame->move(x, bottom - frame->height());
        x += frame->width();
    }
}

void CMainFrame::OpenDroppedFiles(const QStringList& files) {
    // Opened after the drop has finished: an error box must not run inside
    // the drag and drop.
    QTimer::singleShot(0, this, [this, files] {
        activateWindow();
        m_app.OpenDocumentFiles(files);
    });
}

// ------------------------------------------------------------ menu states

QList<QMenu*> CMainFrame::CurrentMenus() const { return m_showingDocumentMenus ? m_documentMenus : m_mainMenus; }

void CMainFrame::UpdateMenuSet() {
    // Round windows count too: any sub-window brings the document menus.
    const bool documents = !m_mdiArea->subWindowList().isEmpty();
    // Skips the rebuild when the set is unchanged, except on the first call, when the menu bar is
    // still empty.
    if (documents == m_showingDocumentMenus && !menuBar()->actions().isEmpty()) return;
    m_showingDocumentMenus = documents;
    menuBar()->clear();
    for (QMenu* menu : CurrentMenus()) menuBar()->addMenu(menu);
}

void CMainFrame::UpdateRecentFileMenu() {
    const QStringList& entries = m_app.RecentFiles().entries();
    // The placeholder shows only while the recent list is empty.
    for (QAction* placeholder : m_recentPlaceholders) placeholder->setVisible(entries.isEmpty());
    for (int i = 0; i < static_cast<int>(m_recentActions.size()); ++i) {
        QAction* action = m_recentActions[static_cast<std::size_t>(i)];
        action->setVisible(i < entries.size());
        if (i < entries.size()) action->setText(RecentFileList::menu_text(i, entries[i]));
    }
}

void CMainFrame::UpdateWindowMenu() {
    // The old window-list actions are removed from the menu and deleted later, not at once.
    for (QAction* action : m_windowListActions) {
        m_windowMenu->removeAction(action);
        action->deleteLater();
    }
    m_windowListActions.clear();
    const QList<QMdiSubWindow*> frames = m_mdiArea->subWindowList(QMdiArea::CreationOrder);
    if (frames.isEmpty()) return;
    m_windowListActions << m_windowMenu->addSeparator();
    QMdiSubWindow* active = m_mdiArea->currentSubWindow();
    for (int i = 0; i < frames.size(); ++i) {
        QMdiSubWindow* frame = frames[i];
        QString title = frame->windowTitle();
        // A literal & is doubled so that it shows instead of forming a mnemonic.
        title.replace(u'&', QStringLiteral("&&"));
        QAction* action = m_windowMenu->addAction(
            (i < 9 ? QStringLiteral("&%1 ").arg(i + 1) : QStringLiteral("%1 ").arg(i + 1)) + title);
        action->setCheckable(true);
        action->setChecked(frame == active);
        action->setStatusTip(QStringLiteral("Activate this window"));
        connect(action, &QAction::triggered, this, [this, frame] {
            // The window may have closed since the menu was built.
            if (!m_mdiArea->subWindowList().contains(frame)) return;
            if (frame->isMinimized()) frame->showNormal();
            m_mdiArea->setActiveSubWindow(frame);
        });
        m_windowListActions << action;
    }
}

void CMainFrame::UpdateCommandStates() {
    // Does nothing until CreateActions has filled m_actions.
    if (m_actions.isEmpty()) return;
    CChildFrame* frame = ActiveFrame();
    CQBVView* view = frame ? frame->GetActiveView() : nullptr;
    const bool selection = view && view->textCursor().hasSelection();
    QMdiSubWindow* window = m_mdiArea->currentSubWindow();
    // Close and the window commands serve any sub-window. Print, undo and the edit commands need a
    // document view.
    Action(ID_FILE_CLOSE)->setEnabled(window);
    Action(ID_SAVE_CAR_SETUP_AS)->setEnabled(frame && frame->GetActiveDocument()->OnUpdateSaveCarSetupAs());
    Action(ID_FILE_PRINT)->setEnabled(view);
    Action(ID_FILE_PRINT_PREVIEW)->setEnabled(view);
    Action(ID_EDIT_UNDO)->setEnabled(view && view->document()->isUndoAvailable());
    Action(ID_EDIT_CUT)->setEnabled(selection);
    Action(ID_EDIT_COPY)->setEnabled(selection);
    Action(ID_EDIT_PASTE)->setEnabled(view && view->canPaste());
    for (const int command : {ID_WINDOW_CASCADE, ID_WINDOW_TILE_HORZ, ID_WINDOW_ARRANGE, ID_NEXT_PANE, ID_PREV_PANE})
        Action(command)->setEnabled(window);
    if (m_toolBar) {
        // Blocked, because setChecked would emit toggled and show or hide the bar.
        const QSignalBlocker block(Action(ID_VIEW_TOOLBAR));
        Action(ID_VIEW_TOOLBAR)->setChecked(!m_toolBar->isHidden());
    }
    const QSignalBlocker block(Action(ID_VIEW_STATUS_BAR));
    Action(ID_VIEW_STATUS_BAR)->setChecked(!statusBar()->isHidden());
}

QString CMainFrame::EmptyHintText() const {
    QString text = QStringLiteral("<p style=\"font-size:large\"><b>No game file is open</b></p>"
                                  "<p><a href=\"open\">Open a hotlap or saved game</a> (Ctrl+O),<br/>"
                                  "or drop game files here.</p>");
    const QStringList& recent = m_app.RecentFiles().entries();
    if (!recent.isEmpty()) {
        text += QStringLiteral("<p>Recent files:");
        for (int i = 0; i < std::min<int>(recent.size(), 6); ++i)
            text += QStringLiteral("<br/><a href=\"recent:%1\">%2</a>")
                        .arg(i)
                        .arg(QFileInfo(recent[i]).fileName().toHtmlEscaped());
        text += QStringLiteral("</p>");
    }
    return text;
}

void CMainFrame::UpdateEmptyHint() {
    if (!m_emptyHint) return;
    const bool empty = m_mdiArea->subWindowList().isEmpty();
    m_emptyHint->setVisible(empty);
    if (!empty) return;
    m_emptyHint->setText(EmptyHintText());
    m_emptyHint->adjustSize();
    const QRect area = m_mdiArea->viewport()->rect();
    // The hint is centred in the document area's viewport.
    m_emptyHint->move(area.center() - m_emptyHint->rect().center());
}

void CMainFrame::UpdateLockKeyIndicators() {
    const LockKeys keys = query_lock_keys();
    m_capsIndicator->setText(keys.caps ? QStringLiteral("CAP") : QString());
    m_numIndicator->setText(keys.num ? QStringLiteral("NUM") : QString());
    m_scrollIndicator->setText(keys.scroll ? QStringLiteral("SCRL") : QString());
}

// ----------------------------------------------------------------- events

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
    // Keeps the empty-window hint centred as the viewport resizes.
    if (watched == m_mdiArea->viewport() && event->type() == QEvent::Resize) UpdateEmptyHint();
    switch (event->type()) {
        // Files dropped anywhere in the window are opened, whatever lies
        // under them (the chart, the tables, the report).
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop: {
            auto* widget = qobject_cast<QWidget*>(watched);
            auto* drop = static_cast<QDropEvent*>(event);
            // Only widgets in this window, and only drags carrying local files, are taken over;
            // anything else gets its normal handling.
            if (!widget || widget->window() != this || dropped_local_files(drop->mimeData()).isEmpty()) break;
            drop->acceptProposedAction();
            if (event->type() == QEvent::Drop) OpenDroppedFiles(dropped_local_files(drop->mimeData()));
            // Consumed, so the widget under the drop does not also handle it.
            return true;
        }
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Both press and release re-read the keys, so the indicators follow the keyboard's
            // state.
            if (key == Qt::Key_CapsLock || key == Qt::Key_NumLock || key == Qt::Key_ScrollLock)
                UpdateLockKeyIndicators();
            break;
        }
        // The lock keys may have changed while the application was inactive.
        case QEvent::ApplicationStateChange:
            UpdateLockKeyIndicators();
            break;
        default:
            break;
    }
    return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    // Documents are never saved, so closing asks nothing.
    m_mdiArea->closeAllSubWindows();
    // Closing all sub-windows first frees their files before the frame goes.
    event->accept();
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
    // Drops on the frame itself, outside any watched widget, are accepted only when they carry
    // local files.
    if (!dropped_local_files(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event) {
    const QStringList files = dropped_local_files(event->mimeData());
    if (files.isEmpty()) return;
    event->acceptProposedAction();
    OpenDroppedFiles(files);
}

}  // namespace quelbixw
