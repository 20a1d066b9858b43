/*
 * Builds and runs the main window: a multi-document area holding report windows, round result
 * windows and compare windows, with two menu sets, a toolbar and a status bar. The constructor
 * makes the actions first and then the menus and toolbar that share them, so each command exists
 * once and is reached from menus, toolbar and keys alike. Window activation, state changes and
 * destruction all lead to activeWindowChanged and updateMenuSet, which retitle the frame, swap the
 * menu set and refresh enable states. An application-wide event filter handles file drops, lock
 * keys and area resizes. The window properties wantedSize and fillsArea carry each window's size
 * choice between fitWindow and that filter.
 */
#include "main_window.h"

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
#include "compare/compare_window.h"
#include "document/document_window.h"
#include "app_texts.h"
#include "laps/laps_chart.h"
#include "laps/laps_model.h"
#include "laps/laps_page.h"
#include "lock_keys.h"
#include "application.h"
#include "document/report_document.h"
#include "document/report_view.h"
#include "round/round_window.h"
#include "user_dialogs.h"

namespace quelbixw {
namespace {

// Gives one key for every path naming the same file, so findDocumentWindow matches a file reached
// by a relative path, another spelling or a link. canonicalFilePath is empty when the file does
// not exist, and the absolute path is then used, so a missing file still gets a key.
QString same_file_key(const QString& path) {
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

// A window's own menu closes it with Ctrl+W as well: the key would be
// claimed twice and do nothing. File > Close keeps it.
void leave_close_key_to_the_file_menu(QMdiSubWindow* window) {
    // Only the actions of the window's system menu are touched, and only the Ctrl+W sequence is
    // removed from them; other shortcuts on the same action are kept. A window without a system
    // menu is left as it is.
    if (QMenu* menu = window->systemMenu())
        for (QAction* action : menu->actions())
            if (action->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_W))) {
                QList<QKeySequence> keys = action->shortcuts();
                keys.removeAll(QKeySequence(Qt::CTRL | Qt::Key_W));
                action->setShortcuts(keys);
            }
}

// The share of the document area a window of charts and tables takes.
constexpr double fill_share = 0.94;

// The minimum width is the advance of the widest text the label will show plus 12 pixels, so an
// indicator keeps its width when its key is off and its text is empty, and the status bar does not
// shift.
QLabel* make_indicator(const QString& widest, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setAlignment(Qt::AlignCenter);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setMinimumWidth(label->fontMetrics().horizontalAdvance(widest) + 12);
    return label;
}

}  // namespace

MainWindow::MainWindow(Application& app) : m_app(app) {
    setWindowTitle(QString::fromLatin1(app_title));
    setWindowIcon(application_icon());
    // Accepting drops here covers the frame itself; drops over child widgets are caught by the
    // application-wide filter installed below.
    setAcceptDrops(true);

    m_mdiArea = new QMdiArea(this);
    m_mdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(m_mdiArea);
    // Every change of the active window goes through activeWindowChanged, which retitles the frame
    // and refreshes command states and the empty hint.
    connect(m_mdiArea, &QMdiArea::subWindowActivated, this, &MainWindow::activeWindowChanged);

    // What an empty window offers: opening files, dropping them, and the
    // recent files as links.
    m_emptyHint = new QLabel(m_mdiArea->viewport());
    // The object name ties the label to the selector in its style sheet; without it the rule would
    // not apply.
    m_emptyHint->setObjectName(QStringLiteral("emptyHint"));
    m_emptyHint->setAlignment(Qt::AlignCenter);
    m_emptyHint->setTextFormat(Qt::RichText);
    m_emptyHint->setStyleSheet(
        QStringLiteral("QLabel#emptyHint { color: #303030; background: rgba(255,255,255,200); "
                       "border: 1px solid #A0A0A0; border-radius: 6px; padding: 14px; }"));
    // Links come from emptyHintText: "open" runs the open command, and "recent:N" opens recent
    // entry N; "recent:" is seven characters, so "recent:2" gives mid(7) = "2" and index 2.
    connect(m_emptyHint, &QLabel::linkActivated, this, [this](const QString& link) {
        if (link == QStringLiteral("open"))
            m_app.openGameFiles();
        else if (link.startsWith(QStringLiteral("recent:")))
            m_app.openRecentFile(link.mid(7).toInt());
    });
    // The viewport's resize events re-centre the hint and refit the windows; see eventFilter.
    m_mdiArea->viewport()->installEventFilter(this);

    // Order matters: the menus and the toolbar take the actions createActions makes, and
    // createStatusBar checks the Status Bar command, so the actions come first.
    createActions();
    createMenus();
    createToolBar();
    createStatusBar();
    loadViewFont();

    // Paste's enable state depends on the clipboard, so every clipboard change refreshes command
    // states.
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &MainWindow::updateCommandStates);
    // Installed on the whole application, so key presses anywhere update the lock-key indicators
    // and files dropped on any widget of this window are opened.
    qApp->installEventFilter(this);

    // Where the window was left, or a good share of the screen: never
    // smaller than 1024 by 768 where the screen has that room.
    const QByteArray kept = m_app.settings().value(QString::fromLatin1(geometry_key)).toByteArray();
    // restoreGeometry can reject stored data; the window then takes the computed size, as when
    // nothing was stored.
    if (kept.isEmpty() || !restoreGeometry(kept)) {
        // Without a screen, a 1024 by 768 area is assumed.
        const QRect area = screen() ? screen()->availableGeometry() : QRect(0, 0, 1024, 768);
        // Room for the title bar and borders the window manager adds.
        const QSize room = area.size() - QSize(16, 48);
        // Example: an available area of 1280 by 720 gives 1088 by 612 at 85 percent, is raised to
        // 1088 by 768 by the minimum, then cut to 1088 by 672 by the room of 1264 by 672. An area
        // of 1920 by 1040 gives 1632 by 884.
        const QSize size = (area.size() * 0.85).expandedTo(QSize(1024, 768)).boundedTo(room);
        resize(size);
        // Centres the window in the available area; in the 1280 by 720 example it lands 96 pixels
        // right of and 24 pixels below the area's corner.
        move(area.topLeft() + QPoint((area.width() - size.width()) / 2, (area.height() - size.height()) / 2));
    }

    // The area is empty here, so the main menu set is installed; updateMenuSet always fills an
    // empty menu bar.
    updateMenuSet();
    updateCommandStates();
}

MainWindow::~MainWindow() {
    // Removed first, so the application-wide filter is not called on a window that is being
    // destroyed.
    qApp->removeEventFilter(this);
    // Close every window (and so free the documents' files and stop the
    // rounds' checks) while the frame is still whole;
    // no window's activation reaches the frame being taken apart.
    disconnect(m_mdiArea, nullptr, this, nullptr);
    // subWindowList returns its own list, so the loop walks a list taken before the first delete.
    for (QMdiSubWindow* window : m_mdiArea->subWindowList()) {
        disconnect(window, nullptr, this, nullptr);
        delete window;
    }
}

// ---------------------------------------------------------------- commands

QAction* MainWindow::addCommand(const QString& text, const QString& prompt, const QList<QKeySequence>& keys) {
    // A prompt is two lines: the first becomes the status tip and the second the tooltip, as
    // "Print the active document" and "Print"; with no second line the tooltip repeats the status
    // tip.
    auto* action = new QAction(text, this);
    action->setStatusTip(prompt.section(u'\n', 0, 0));
    const QString tip = prompt.section(u'\n', 1, 1);
    action->setToolTip(tip.isEmpty() ? action->statusTip() : tip);
    if (!keys.isEmpty()) {
        action->setShortcuts(keys);
        // WindowShortcut lets the keys fire from any widget inside this main window, the document
        // windows' views included.
        action->setShortcutContext(Qt::WindowShortcut);
    }
    addAction(action);  // the keys work whatever the menu set
    return action;
}

void MainWindow::createActions() {
    using K = QKeySequence;
    // Menu texts carry the key after a tab only for display; the working shortcuts are the key
    // lists, which may hold several sequences, as Undo's Ctrl+Z and Alt+Backspace.
    m_commands.open = addCommand(QStringLiteral("&Open...\tCtrl+O"), QStringLiteral("Open an existing document\nOpen"),
                                 {K(Qt::CTRL | Qt::Key_O)});
    m_commands.checkRound =
        addCommand(QStringLiteral("Check &Round..."),
                   QStringLiteral("Check game files against a league's rules and rank the allowed laps\nCheck Round"));
    m_commands.compare = addCommand(
        QStringLiteral("Co&mpare Laps..."),
        QStringLiteral(
            "Compare the laps and cars of the open files, their splits and their consistency\nCompare Laps"));
    m_commands.close = addCommand(QStringLiteral("&Close"), QStringLiteral("Close the active document\nClose"),
                                  {K(Qt::CTRL | Qt::Key_W)});
    m_commands.saveCarSetupAs = addCommand(
        QStringLiteral("Save Car Setup &As...\tCtrl+S"),
        QStringLiteral(
            "Extracts the car setup from the saved game or hotlap and saves it as a .CSx file\nSave Car Setup As"),
        {K(Qt::CTRL | Qt::Key_S)});
    m_commands.print = addCommand(QStringLiteral("&Print...\tCtrl+P"),
                                  QStringLiteral("Print the active document\nPrint"), {K(Qt::CTRL | Qt::Key_P)});
    m_commands.printPreview =
        addCommand(QStringLiteral("Print Pre&view"), QStringLiteral("Display full pages\nPrint Preview"));
    m_commands.printSetup = addCommand(QStringLiteral("P&rint Setup..."),
                                       QStringLiteral("Change the printer and printing options\nPrint Setup"));
    m_commands.exit =
        addCommand(QStringLiteral("E&xit"), QStringLiteral("Quit the application; prompts to save documents\nExit"),
                   {K(Qt::CTRL | Qt::Key_Q)});
    m_commands.undo = addCommand(QStringLiteral("&Undo\tCtrl+Z"), QStringLiteral("Undo the last action\nUndo"),
                                 {K(Qt::CTRL | Qt::Key_Z), K(Qt::ALT | Qt::Key_Backspace)});
    m_commands.cut =
        addCommand(QStringLiteral("Cu&t\tCtrl+X"), QStringLiteral("Cut the selection and put it on the Clipboard\nCut"),
                   {K(Qt::CTRL | Qt::Key_X), K(Qt::SHIFT | Qt::Key_Delete)});
    m_commands.copy = addCommand(QStringLiteral("&Copy\tCtrl+C"),
                                 QStringLiteral("Copy the selection and put it on the Clipboard\nCopy"),
                                 {K(Qt::CTRL | Qt::Key_C), K(Qt::CTRL | Qt::Key_Insert)});
    m_commands.paste = addCommand(QStringLiteral("&Paste\tCtrl+V"), QStringLiteral("Insert Clipboard contents\nPaste"),
                                  {K(Qt::CTRL | Qt::Key_V), K(Qt::SHIFT | Qt::Key_Insert)});
    m_commands.toolbar =
        addCommand(QStringLiteral("&Toolbar"), QStringLiteral("Show or hide the toolbar\nToggle ToolBar"));
    // Toolbar and Status Bar are checkable toggles; updateCommandStates keeps their check in step
    // with the bars.
    m_commands.toolbar->setCheckable(true);
    m_commands.statusBar =
        addCommand(QStringLiteral("&Status Bar"), QStringLiteral("Show or hide the status bar\nToggle StatusBar"));
    m_commands.statusBar->setCheckable(true);
    m_commands.setFont =
        addCommand(QStringLiteral("Set &Font..."), QStringLiteral("Change the font for all views\nSet Font"));
    m_commands.cascade =
        addCommand(QStringLiteral("&Cascade"), QStringLiteral("Arrange windows so they overlap\nCascade Windows"));
    m_commands.tile =
        addCommand(QStringLiteral("&Tile"), QStringLiteral("Arrange windows as non-overlapping tiles\nTile Windows"));
    m_commands.arrangeIcons = addCommand(QStringLiteral("&Arrange Icons"),
                                         QStringLiteral("Arrange icons at the bottom of the window\nArrange Icons"));
    m_commands.nextWindow =
        addCommand(QStringLiteral("Next Window"), QStringLiteral("Switch to the next window pane\nNext Pane"),
                   {K(Qt::Key_F6), K(Qt::CTRL | Qt::Key_Tab)});
    m_commands.previousWindow = addCommand(
        QStringLiteral("Previous Window"), QStringLiteral("Switch back to the previous window pane\nPrevious Pane"),
        {K(Qt::SHIFT | Qt::Key_F6), K(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), K(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab)});
    m_commands.about =
        addCommand(QStringLiteral("&About quelbixw..."),
                   QStringLiteral("Display program information, version number and copyright\nAbout"), {K(Qt::Key_F1)});

    // Icons go only on the commands the toolbar shows.
    m_commands.open->setIcon(toolbar_icon(ToolbarImage::open));
    m_commands.saveCarSetupAs->setIcon(toolbar_icon(ToolbarImage::save_car_setup));
    m_commands.print->setIcon(toolbar_icon(ToolbarImage::print));
    m_commands.cut->setIcon(toolbar_icon(ToolbarImage::cut));
    m_commands.copy->setIcon(toolbar_icon(ToolbarImage::copy));
    m_commands.paste->setIcon(toolbar_icon(ToolbarImage::paste));
    m_commands.setFont->setIcon(toolbar_icon(ToolbarImage::set_font));
    m_commands.about->setIcon(toolbar_icon(ToolbarImage::about));

    // Connects a command's triggered signal to a handler in this window's context, so the
    // connection ends with the window.
    const auto on = [this](QAction* command, auto handler) { connect(command, &QAction::triggered, this, handler); };
    on(m_commands.open, [this] { m_app.openGameFiles(); });
    on(m_commands.checkRound, [this] { m_app.checkRound(); });
    // Compare opens from the active document window; with none active, null is passed and
    // openCompare takes the first document window as the origin.
    on(m_commands.compare, [this] { openCompare(activeDocumentWindow()); });
    // Close, the window commands and the window list serve the results
    // windows of rounds as they do documents.
    on(m_commands.close, [this] {
        // currentSubWindow can be any kind of window, so round and compare windows close here as
        // well.
        if (QMdiSubWindow* window = m_mdiArea->currentSubWindow()) window->close();
    });
    on(m_commands.saveCarSetupAs, [this] {
        // Does nothing unless a document window is active; updateCommandStates also disables the
        // command then.
        if (DocumentWindow* frame = activeDocumentWindow()) frame->document()->saveCarSetupAs(this);
    });
    // The page shown is what prints: the report, or the lap chart and table;
    // a round's window prints its results.
    on(m_commands.print, [this] { printActive(false); });
    on(m_commands.printPreview, [this] { printActive(true); });
    on(m_commands.printSetup, [this] { m_app.printSetup(); });
    on(m_commands.exit, [this] { close(); });
    on(m_commands.undo, [this] {
        if (ReportView* view = activeReportView()) view->undo();
    });
    on(m_commands.cut, [this] {
        if (ReportView* view = activeReportView()) view->cut();
    });
    // Copy takes what the window shows: the report's selection, the laps
    // table's rows, a round's results or the Compare view's table.
    on(m_commands.copy, [this] {
        // The checks run in order, and the laps page must come before the report view, because
        // every document window has a report view even while its laps page is shown.
        QMdiSubWindow* window = m_mdiArea->currentSubWindow();
        DocumentWindow* frame = activeDocumentWindow();
        if (frame && frame->lapsPageShown())
            frame->lapsPage()->copyTable();
        else if (ReportView* view = activeReportView())
            view->copy();
        else if (auto* round = qobject_cast<RoundWindow*>(window))
            round->copyResults();
        else if (auto* compare = qobject_cast<CompareWindow*>(window))
            compare->copyTable();
    });
    on(m_commands.paste, [this] {
        if (ReportView* view = activeReportView()) view->paste();
    });
    // These use toggled rather than triggered, so a setChecked in code also shows or hides the
    // bars; updateCommandStates blocks the signal when it only syncs the check.
    connect(m_commands.toolbar, &QAction::toggled, this, [this](bool shown) { m_toolBar->setVisible(shown); });
    connect(m_commands.statusBar, &QAction::toggled, this, [this](bool shown) { statusBar()->setVisible(shown); });
    on(m_commands.setFont, [this] { setViewFont(); });
    on(m_commands.cascade, [this] { m_mdiArea->cascadeSubWindows(); });
    on(m_commands.tile, [this] { m_mdiArea->tileSubWindows(); });
    on(m_commands.arrangeIcons, [this] { arrangeIcons(); });
    on(m_commands.nextWindow, [this] { m_mdiArea->activateNextSubWindow(); });
    on(m_commands.previousWindow, [this] { m_mdiArea->activatePreviousSubWindow(); });
    on(m_commands.about, [this] { m_app.about(); });

    // One hidden action per recent slot, each opening the file at its own index;
    // updateRecentFileMenu sets text and visibility before a File menu shows.
    for (int i = 0; i < recent_file_count; ++i) {
        auto* action = new QAction(this);
        action->setStatusTip(QString::fromLatin1(recent_file_prompt));
        action->setVisible(false);
        connect(action, &QAction::triggered, this, [this, i] { m_app.openRecentFile(i); });
        m_recentActions.push_back(action);
    }
}

void MainWindow::createMenus() {
    // Called once per menu set, so each set has its own File menu built from the shared actions,
    // and each copy adds its own Recent File placeholder.
    const auto file_menu = [this](bool document) {
        auto* menu = new QMenu(QStringLiteral("&File"), this);
        menu->addAction(m_commands.open);
        menu->addAction(m_commands.checkRound);
        menu->addAction(m_commands.compare);
        // Close, Save Car Setup As and the print commands appear only in the document set's File
        // menu.
        if (document) {
            menu->addAction(m_commands.close);
            menu->addSeparator();
            menu->addAction(m_commands.saveCarSetupAs);
            menu->addSeparator();
            menu->addAction(m_commands.print);
            menu->addAction(m_commands.printPreview);
        } else {
            menu->addSeparator();
        }
        menu->addAction(m_commands.printSetup);
        menu->addSeparator();
        // A disabled caption, shown only while the recent list is empty, in place of the file
        // entries.
        QAction* placeholder = menu->addAction(QStringLiteral("Recent File"));
        placeholder->setEnabled(false);
        m_recentPlaceholders << placeholder;
        // Both File menus hold the same recent actions, so one set of actions is updated for both.
        for (QAction* recent : m_recentActions) menu->addAction(recent);
        menu->addSeparator();
        menu->addAction(m_commands.exit);
        connect(menu, &QMenu::aboutToShow, this, &MainWindow::updateRecentFileMenu);
        return menu;
    };
    // View and Help are built twice as well; only Edit and Window belong to the document set
    // alone.
    const auto view_menu = [this] {
        auto* menu = new QMenu(QStringLiteral("&View"), this);
        menu->addAction(m_commands.toolbar);
        menu->addAction(m_commands.statusBar);
        menu->addSeparator();
        menu->addAction(m_commands.setFont);
        return menu;
    };
    const auto help_menu = [this] {
        auto* menu = new QMenu(QStringLiteral("&Help"), this);
        menu->addAction(m_commands.about);
        return menu;
    };

    // The set used while no window is open: File, View and Help.
    m_mainMenus = {file_menu(false), view_menu(), help_menu()};

    auto* edit = new QMenu(QStringLiteral("&Edit"), this);
    edit->addAction(m_commands.undo);
    edit->addSeparator();
    edit->addAction(m_commands.cut);
    edit->addAction(m_commands.copy);
    edit->addAction(m_commands.paste);
    m_windowMenu = new QMenu(QStringLiteral("&Window"), this);
    m_windowMenu->addAction(m_commands.cascade);
    m_windowMenu->addAction(m_commands.tile);
    m_windowMenu->addAction(m_commands.arrangeIcons);
    connect(m_windowMenu, &QMenu::aboutToShow, this, &MainWindow::updateWindowMenu);
    // The set used while any window is open; m_windowMenu is kept so its window list can be
    // rebuilt each time it opens.
    m_documentMenus = {file_menu(true), edit, view_menu(), m_windowMenu, help_menu()};

    // Each menu refreshes the enable states just before it opens.
    for (QMenu* menu : m_mainMenus + m_documentMenus)
        connect(menu, &QMenu::aboutToShow, this, &MainWindow::updateCommandStates);
    // Sets the recent actions and placeholders to match the list before any menu is shown.
    updateRecentFileMenu();
}

void MainWindow::createToolBar() {
    m_toolBar = new QToolBar(QStringLiteral("Toolbar"), this);
    m_toolBar->setObjectName(QStringLiteral("toolbar"));
    m_toolBar->setIconSize(QSize(16, 16));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Hides the toolbar's own toggle, leaving View > Toolbar as the one control for it.
    m_toolBar->toggleViewAction()->setVisible(false);
    m_toolBar->addAction(m_commands.open);
    m_toolBar->addAction(m_commands.saveCarSetupAs);
    m_toolBar->addSeparator();
    m_toolBar->addAction(m_commands.print);
    m_toolBar->addSeparator();
    m_toolBar->addAction(m_commands.cut);
    m_toolBar->addAction(m_commands.copy);
    m_toolBar->addAction(m_commands.paste);
    m_toolBar->addSeparator();
    m_toolBar->addAction(m_commands.setFont);
    m_toolBar->addSeparator();
    m_toolBar->addAction(m_commands.about);
    addToolBar(Qt::TopToolBarArea, m_toolBar);
    // Checking fires toggled, which shows the toolbar, so the command and the bar start in step.
    m_commands.toolbar->setChecked(true);
}

void MainWindow::createStatusBar() {
    QStatusBar* bar = statusBar();
    auto* ready = new QLabel(QString::fromLatin1(idle_message), bar);
    ready->setIndent(3);
    // Stretch 1 takes the spare width and pushes the permanent lock-key indicators to the right
    // end.
    bar->addWidget(ready, 1);
    m_capsIndicator = make_indicator(QStringLiteral("CAP"), bar);
    m_numIndicator = make_indicator(QStringLiteral("NUM"), bar);
    m_scrollIndicator = make_indicator(QStringLiteral("SCRL"), bar);
    bar->addPermanentWidget(m_capsIndicator);
    bar->addPermanentWidget(m_numIndicator);
    bar->addPermanentWidget(m_scrollIndicator);
    m_commands.statusBar->setChecked(true);
    // Shows the lock keys' state at start-up; later changes come through eventFilter.
    updateLockKeyIndicators();
}

// -------------------------------------------------------------- view font

void MainWindow::loadViewFont() {
    // With no stored value, the default font text is parsed.
    const QVariant stored =
        m_app.settings().value(QString::fromLatin1(view_font_group_key), QString::fromLatin1(default_view_font));
    // A value written by hand without quotes reads back as a list.
    const QString value =
        stored.typeId() == QMetaType::QStringList ? stored.toStringList().join(u',') : stored.toString();
    const std::optional<ViewFontRecord> record = parse_view_font(value);
    // If the text does not parse or no font can be made from it, m_viewFont stays null and the
    // views use the system font.
    if (!record) return;
    if (const std::optional<QFont> font = font_from_record(*record)) m_viewFont = std::make_unique<QFont>(*font);
}

void MainWindow::setViewFont() {
    // The dialog starts from the current view font, or from the system's fixed-width font when
    // none is set.
    const std::optional<QFont> chosen = m_app.dialogs().choose_font(
        this, dialog_font(m_viewFont ? *m_viewFont : QFontDatabase::systemFont(QFontDatabase::FixedFont)));
    if (!chosen) return;
    const ViewFontRecord record = record_from_font(*chosen, logicalDpiY());

    // Views fall back to the system font first; if no font can be made from the chosen record,
    // they stay on it and the stored setting is left unchanged.
    m_viewFont.reset();
    applyFontToAllViews();

    const std::optional<QFont> font = font_from_record(record);
    if (!font) {
        // Qt keeps no error code of its own for fonts.
        m_app.dialogs().error_box(this, QStringLiteral("Could not create font (last error = %1)").arg(0));
        return;
    }
    m_viewFont = std::make_unique<QFont>(*font);
    // The setting is written only after the font was made, so a choice that fails is not loaded at
    // the next start.
    m_app.settings().setValue(QString::fromLatin1(view_font_group_key), format_view_font(record));
    applyFontToAllViews();
}

void MainWindow::applyFontToAllViews() {
    // Passes the font by pointer, null when none is set; m_viewFont keeps ownership.
    for (DocumentWindow* frame : documentWindows()) frame->reportView()->applyViewFont(m_viewFont.get());
}

// --------------------------------------------------------- document windows

DocumentWindow* MainWindow::addDocumentWindow(std::unique_ptr<ReportDocument> document) {
    // Each report view gets a callback that opens dropped files through openDroppedFiles, so drops
    // on the view behave like drops on the frame.
    auto* view = new ReportView([this](const QStringList& files) { openDroppedFiles(files); });
    view->applyViewFont(m_viewFont.get());
    view->setPlainText(document->reportText());
    auto* frame = new DocumentWindow(std::move(document), view);
    m_mdiArea->addSubWindow(frame);
    leave_close_key_to_the_file_menu(frame);
    // fitWindow aims for wantedSize; fillsArea is true only for windows with pages (the laps chart
    // and tables), which fitWindow enlarges to most of the area.
    frame->setProperty("wantedSize", frame->size());
    frame->setProperty("fillsArea", frame->pages() != nullptr);
    // The frame's resize events reach eventFilter, which records a size the user gives it.
    frame->installEventFilter(this);
    if (QTabWidget* pages = frame->pages()) {
        // A file with a log of several laps opens on the page last chosen;
        // a hotlap's single lap opens on the report.
        const QString key = QString::fromLatin1(DocumentWindow::page_key);
        const QString chosen = m_app.settings().value(key).toString();
        // The page is restored by tab text only when the lap log is not a single lap; a single lap
        // keeps the default page.
        if (!is_single_lap(frame->document()->lapLog()))
            for (int i = 0; i < pages->count(); ++i)
                if (pages->tabText(i) == chosen) pages->setCurrentIndex(i);
        // Connected after the restore; from then on each page change is stored by its tab text.
        connect(pages, &QTabWidget::currentChanged, this,
                [this, pages, key](int index) { m_app.settings().setValue(key, pages->tabText(index)); });
        // And on the plot last chosen.
        if (LapsChart* chart = frame->lapsPage()->chart()) {
            QComboBox* plot = chart->quantityChoice();
            const QString plot_key = QString::fromLatin1(DocumentWindow::plot_key);
            // findText gives -1 for a text the combo box does not have, and the current plot is
            // then kept.
            const int remembered = plot->findText(m_app.settings().value(plot_key).toString());
            if (remembered >= 0) plot->setCurrentIndex(remembered);
            connect(plot, &QComboBox::currentTextChanged, this,
                    [this, plot_key](const QString& text) { m_app.settings().setValue(plot_key, text); });
        }
        // The laps page's Compare request opens Compare with the chart's highlighted car chosen,
        // or with no car chosen when there is no chart or highlightedCar is negative.
        connect(frame->lapsPage(), &LapsPage::compareRequested, this, [this, frame] {
            LapsChart* chart = frame->lapsPage()->chart();
            openCompare(frame,
                        chart && chart->highlightedCar() >= 0 ? QList<int>{chart->highlightedCar()} : QList<int>{});
        });
    }

    // Selection and undo changes in the report change what Cut, Copy and Undo may do.
    connect(view, &QPlainTextEdit::copyAvailable, this, &MainWindow::updateCommandStates);
    connect(view, &QPlainTextEdit::undoAvailable, this, &MainWindow::updateCommandStates);
    // The update is deferred to the next pass of the event loop, so it runs after the window's
    // destruction has finished rather than inside it.
    connect(frame, &QObject::destroyed, this, [this] {
        QTimer::singleShot(0, this, [this] {
            updateMenuSet();
            activeWindowChanged();
        });
    });
    // Maximizing or restoring changes the frame title (see activeWindowChanged), so state changes
    // refresh it too.
    connect(frame, &QMdiSubWindow::windowStateChanged, this, &MainWindow::activeWindowChanged);

    // Size first, then place: placeNewWindow uses the fitted size to count how many staggered
    // places fit.
    fitWindow(frame);
    placeNewWindow(frame);
    frame->show();
    // Focus goes to the report view, so keys reach it at once.
    activateDocumentWindow(frame);
    updateMenuSet();
    activeWindowChanged();
    return frame;
}

void MainWindow::addRoundWindow(RoundWindow* window) {
    // A round's results can open a file as a document, compare a set of paths, or print; printing
    // first makes the round window active, because printActive prints the active window.
    connect(window, &RoundWindow::openFileRequested, this, [this](const QString& path) { m_app.openDocument(path); });
    connect(window, &RoundWindow::compareRequested, this, [this](const QStringList& paths) { openCompare(paths); });
    connect(window, &RoundWindow::printRequested, this, [this, window] {
        m_mdiArea->setActiveSubWindow(window);
        printActive(false);
    });
    addWindow(window);
}

// The shared path for round and compare windows; unlike document windows, they always start with
// fillsArea set.
void MainWindow::addWindow(QMdiSubWindow* window) {
    connect(window, &QObject::destroyed, this, [this] {
        QTimer::singleShot(0, this, [this] {
            updateMenuSet();
            activeWindowChanged();
        });
    });
    connect(window, &QMdiSubWindow::windowStateChanged, this, &MainWindow::activeWindowChanged);
    m_mdiArea->addSubWindow(window);
    leave_close_key_to_the_file_menu(window);
    // Recorded before fitWindow runs, so wantedSize holds the size the window had before it was
    // enlarged.
    window->setProperty("wantedSize", window->size());
    window->setProperty("fillsArea", true);
    window->installEventFilter(this);
    fitWindow(window);
    placeNewWindow(window);
    window->show();
    m_mdiArea->setActiveSubWindow(window);
    updateMenuSet();
    activeWindowChanged();
}

std::optional<CompareSource> MainWindow::compareSource(const QString& path, QString& failure) {
    // A file that is already open is compared from its open document; otherwise it is read into a
    // local document that ends when this returns, after its source is taken.
    if (DocumentWindow* open = findDocumentWindow(path)) return compare_source(*open->document());
    ReportDocument document(m_app.dialogs());
    // When the open fails, failure holds the reason and no source is returned.
    if (!document.open(path, failure)) return std::nullopt;
    return compare_source(document);
}

CompareWindow* MainWindow::openCompare(DocumentWindow* from, const QList<int>& chosen) {
    // The compare window gets a loader that reads further files through compareSource, so files
    // open in this window are not read again.
    auto* window = new CompareWindow(
        m_app.dialogs(), [this](const QString& path, QString& failure) { return compareSource(path, failure); });
    // The file it was opened from with its cars (or the player's); of the
    // other files, the hotlaps' single laps.
    for (DocumentWindow* frame : documentWindows()) {
        // The origin is the window Compare was opened from, or the first document window when none
        // was given.
        const bool origin = frame == from || (!from && frame == documentWindows().front());
        CompareSource source = compare_source(*frame->document());
        const bool single = compared_cars(source.log).size() == 1;
        // The origin gets the chosen cars; the third argument is true for the origin and for files
        // whose log has exactly one compared car.
        window->addSource(std::move(source), origin ? chosen : QList<int>{}, origin || single);
    }
    addWindow(window);
    return window;
}

CompareWindow* MainWindow::openCompare(const QStringList& paths) {
    auto* window = new CompareWindow(
        m_app.dialogs(), [this](const QString& path, QString& failure) { return compareSource(path, failure); });
    addWindow(window);
    window->addFiles(paths);
    return window;
}

template <typename Window>
QList<Window*> MainWindow::windowsOf() const {
    QList<Window*> windows;
    // Returns an empty list until the document area exists.
    if (!m_mdiArea) return windows;
    // Creation order keeps the lists stable whatever window was activated last, so
    // documentWindows().front() is the oldest document window.
    for (QMdiSubWindow* window : m_mdiArea->subWindowList(QMdiArea::CreationOrder))
        if (auto* kind = qobject_cast<Window*>(window)) windows << kind;
    return windows;
}

QList<CompareWindow*> MainWindow::compareWindows() const { return windowsOf<CompareWindow>(); }

void MainWindow::fitWindow(QMdiSubWindow* window) {
    // Maximized and minimized windows are left to the area.
    if (window->isMaximized() || window->isMinimized()) return;
    const QSize area = m_mdiArea->viewport()->size();
    QSize wanted = window->property("wantedSize").toSize();
    if (!wanted.isValid()) wanted = window->size();
    // A window of charts and tables takes most of the area, until the user
    // gives it a size of its own.
    if (window->property("fillsArea").toBool()) wanted = wanted.expandedTo(area * fill_share);
    // Example: a 1000 by 700 area and a wanted 600 by 400 window with fillsArea give 940 by 658,
    // which fits the area; without fillsArea it stays 600 by 400. No window becomes larger than
    // the area or smaller than 160 by 100, and the minimum wins when the area is smaller still.
    const QSize size = wanted.boundedTo(area).expandedTo(QSize(160, 100));
    // m_fitting marks this resize as fitWindow's own, so eventFilter does not record it as the
    // user's size.
    m_fitting = true;
    if (size != window->size()) window->resize(size);
    // The position is clamped so the fitted window lies inside the area; a 940-pixel-wide window
    // in a 1000-pixel area keeps an x between 0 and 60.
    const QPoint at(std::clamp(window->x(), 0, std::max(0, area.width() - size.width())),
                    std::clamp(window->y(), 0, std::max(0, area.height() - size.height())));
    if (at != window->pos()) window->move(at);
    m_fitting = false;
}

void MainWindow::refitWindows() {
    // Runs on each viewport resize, so windows shrink with the area and, through wantedSize, grow
    // back when it widens again.
    for (QMdiSubWindow* window : m_mdiArea->subWindowList()) fitWindow(window);
}

QList<RoundWindow*> MainWindow::roundWindows() const { return windowsOf<RoundWindow>(); }

void MainWindow::placeNewWindow(QMdiSubWindow* frame) {
    // Each new window one title bar lower and further right than the one
    // before, starting again at the top left when the area runs out.
    const int step = frame->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, frame) + 2;
    const QSize area = m_mdiArea->viewport()->size();
    const int room = std::min(area.width() - frame->width(), area.height() - frame->height());
    const int places = room > 0 ? room / step + 1 : 1;
    // The new window is already in the list, hence the minus one; with no room, places is 1 and
    // every window goes to 0,0.
    const int place = static_cast<int>((m_mdiArea->subWindowList().size() - 1) % places);
    frame->move(place * step, place * step);
}

DocumentWindow* MainWindow::findDocumentWindow(const QString& path) const {
    const QString key = same_file_key(path);
    for (DocumentWindow* frame : documentWindows())
        if (same_file_key(frame->document()->pathName()) == key) return frame;
    return nullptr;
}

void MainWindow::activateDocumentWindow(DocumentWindow* frame) {
    // A minimized frame is restored before it is activated, so its view can take focus.
    if (frame->isMinimized()) frame->showNormal();
    m_mdiArea->setActiveSubWindow(frame);
    frame->reportView()->setFocus();
}

QList<DocumentWindow*> MainWindow::documentWindows() const { return windowsOf<DocumentWindow>(); }

DocumentWindow* MainWindow::activeDocumentWindow() const {
    // Null when no window is current or when the current window is a round or compare window.
    return qobject_cast<DocumentWindow*>(m_mdiArea->currentSubWindow());
}

ReportView* MainWindow::activeReportView() const {
    DocumentWindow* frame = activeDocumentWindow();
    return frame ? frame->reportView() : nullptr;
}

void MainWindow::activeWindowChanged() {
    // A maximized window's title is added by the document area itself, in
    // brackets; it is not repeated here.
    QMdiSubWindow* window = m_mdiArea->currentSubWindow();
    // Example: a current window titled R that is not maximized gives app_title, a dash and R; with
    // no window, or a maximized one, the title is app_title alone.
    setWindowTitle(window && !window->isMaximized()
                       ? QStringLiteral("%1 - %2").arg(QString::fromLatin1(app_title), window->windowTitle())
                       : QString::fromLatin1(app_title));
    updateCommandStates();
    updateEmptyHint();
}

void MainWindow::printActive(bool preview) {
    DocumentWindow* frame = activeDocumentWindow();
    // As with Copy, the laps page is checked before the report view, which every document window
    // has.
    if (frame && frame->lapsPageShown()) {
        LapsPage* page = frame->lapsPage();
        const QString title = frame->document()->title();
        printJob(title, preview, [page, title](QPrinter& printer) { page->print(printer, title); });
    } else if (ReportView* view = activeReportView()) {
        // The report view prints itself on the application's shared printer, without printJob's
        // dialogs.
        preview ? view->printPreview(m_app.printer()) : view->print(m_app.printer());
    } else if (auto* round = qobject_cast<RoundWindow*>(m_mdiArea->currentSubWindow())) {
        // Compare windows have no print branch, and updateCommandStates disables Print for them.
        printJob(round->title(), preview, [round](QPrinter& printer) { round->print(printer); });
    }
}

void MainWindow::printJob(const QString& title, bool preview, const std::function<void(QPrinter&)>& print) {
    QPrinter& printer = m_app.printer();
    // The range is set to all pages on each job, so a range left in the shared printer by an
    // earlier dialog does not carry over.
    printer.setPrintRange(QPrinter::AllPages);
    name_print_job(printer, title);
    if (preview) {
        // The preview dialog calls print for each repaint with its own printer pointer; capturing
        // print by reference holds because exec returns before this function does.
        QPrintPreviewDialog dialog(&printer, this);
        dialog.setWindowTitle(QStringLiteral("Print Preview"));
        connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [&print](QPrinter* p) { print(*p); });
        dialog.exec();
        return;
    }
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("Print"));
    // Nothing is printed when the dialog is cancelled.
    if (dialog.exec() == QDialog::Accepted) print(printer);
}

void MainWindow::arrangeIcons() {
    // Minimized windows in a row along the bottom of the area.
    int x = 0;
    const int bottom = m_mdiArea->viewport()->height();
    for (QMdiSubWindow* frame : m_mdiArea->subWindowList(QMdiArea::CreationOrder)) {
        if (!frame->isMinimized()) continue;
        // Example: three minimized windows 160 pixels wide go to x 0, 160 and 320, each with its
        // bottom on the area's bottom edge; windows that are not minimized are skipped and keep
        // their place.
        frame->move(x, bottom - frame->height());
        x += frame->width();
    }
}

void MainWindow::openDroppedFiles(const QStringList& files) {
    // Opened after the drop has finished: an error box must not run inside
    // the drag and drop.
    QTimer::singleShot(0, this, [this, files] {
        activateWindow();
        m_app.openDocuments(files);
    });
}

// ------------------------------------------------------------ menu states

QList<QMenu*> MainWindow::currentMenus() const { return m_showingDocumentMenus ? m_documentMenus : m_mainMenus; }

void MainWindow::updateMenuSet() {
    // Any window, round and compare windows included, counts as open for the document set.
    const bool documents = !m_mdiArea->subWindowList().isEmpty();
    // Rebuilds only when the set changes, or when the bar is still empty on the first call; this
    // window owns the menus, so clearing the bar leaves them to be added again.
    if (documents == m_showingDocumentMenus && !menuBar()->actions().isEmpty()) return;
    m_showingDocumentMenus = documents;
    menuBar()->clear();
    for (QMenu* menu : currentMenus()) menuBar()->addMenu(menu);
}

void MainWindow::updateRecentFileMenu() {
    const QStringList& entries = m_app.recentFiles().entries();
    // The placeholder, one per File menu, shows only when the list is empty.
    for (QAction* placeholder : m_recentPlaceholders) placeholder->setVisible(entries.isEmpty());
    for (int i = 0; i < static_cast<int>(m_recentActions.size()); ++i) {
        QAction* action = m_recentActions[static_cast<std::size_t>(i)];
        action->setVisible(i < entries.size());
        // Slots past the end of the list are hidden: with two entries the first two actions show
        // and the rest are hidden.
        if (i < entries.size()) action->setText(RecentFileList::menu_text(i, entries[i]));
    }
}

void MainWindow::updateWindowMenu() {
    // The list part of the menu is rebuilt at each opening; deleteLater frees the old actions once
    // the current event is handled.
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
        // Ampersands in titles are doubled, so they show as text instead of marking a mnemonic.
        title.replace(u'&', QStringLiteral("&&"));
        QAction* action = m_windowMenu->addAction(
            (i < 9 ? QStringLiteral("&%1 ").arg(i + 1) : QStringLiteral("%1 ").arg(i + 1)) + title);
        action->setCheckable(true);
        action->setChecked(frame == active);
        action->setStatusTip(QStringLiteral("Activate this window"));
        connect(action, &QAction::triggered, this, [this, frame] {
            // An action whose window is no longer in the area does nothing.
            if (!m_mdiArea->subWindowList().contains(frame)) return;
            if (frame->isMinimized()) frame->showNormal();
            m_mdiArea->setActiveSubWindow(frame);
        });
        m_windowListActions << action;
    }
}

void MainWindow::updateCommandStates() {
    // Returns until createActions has run, because the subWindowActivated connection made earlier
    // in the constructor can lead here before the actions exist.
    if (!m_commands.open) return;
    DocumentWindow* frame = activeDocumentWindow();
    ReportView* view = frame ? frame->reportView() : nullptr;
    const bool selection = view && view->textCursor().hasSelection();
    QMdiSubWindow* window = m_mdiArea->currentSubWindow();
    // Close and the window commands need any current window; most file and edit commands need a
    // document window.
    m_commands.close->setEnabled(window);
    m_commands.saveCarSetupAs->setEnabled(frame && frame->document()->canSaveCarSetup());
    const bool laps = frame && frame->lapsPageShown();
    const bool round = qobject_cast<RoundWindow*>(m_mdiArea->currentSubWindow()) != nullptr;
    const bool compare = qobject_cast<CompareWindow*>(m_mdiArea->currentSubWindow()) != nullptr;
    // Print needs a report view or a round window; a document showing its laps page counts through
    // its report view.
    m_commands.print->setEnabled(view || round);
    m_commands.printPreview->setEnabled(view || round);
    m_commands.undo->setEnabled(view && view->document()->isUndoAvailable());
    m_commands.cut->setEnabled(selection);
    // With the laps page shown, Copy depends on the laps table having rows; otherwise it needs a
    // report selection, a round window or a compare window.
    m_commands.copy->setEnabled(laps ? frame->lapsPage()->model()->rowCount() > 0 : selection || round || compare);
    m_commands.paste->setEnabled(view && view->canPaste());
    for (QAction* command : {m_commands.cascade, m_commands.tile, m_commands.arrangeIcons, m_commands.nextWindow,
                             m_commands.previousWindow})
        command->setEnabled(window);
    if (m_toolBar) {
        // The blockers keep setChecked from firing toggled, which would set the bars' visibility
        // again; here the check only follows the bars.
        const QSignalBlocker block(m_commands.toolbar);
        m_commands.toolbar->setChecked(!m_toolBar->isHidden());
    }
    const QSignalBlocker block(m_commands.statusBar);
    m_commands.statusBar->setChecked(!statusBar()->isHidden());
}

QString MainWindow::emptyHintText() const {
    QString text = QStringLiteral(
        "<p style=\"font-size:large\"><b>No game file is open</b></p>"
        "<p><a href=\"open\">Open a hotlap or saved game</a> (Ctrl+O),<br/>"
        "or drop game files here.</p>");
    const QStringList& recent = m_app.recentFiles().entries();
    if (!recent.isEmpty()) {
        text += QStringLiteral("<p>Recent files:");
        // At most six recent files are listed as links, by file name only and HTML-escaped; link
        // index i is the recent list index that openRecentFile takes.
        for (int i = 0; i < std::min<int>(recent.size(), 6); ++i)
            text += QStringLiteral("<br/><a href=\"recent:%1\">%2</a>")
                        .arg(i)
                        .arg(QFileInfo(recent[i]).fileName().toHtmlEscaped());
        text += QStringLiteral("</p>");
    }
    return text;
}

void MainWindow::updateEmptyHint() {
    if (!m_emptyHint) return;
    const bool empty = m_mdiArea->subWindowList().isEmpty();
    m_emptyHint->setVisible(empty);
    if (!empty) return;
    // The text is rebuilt each time so the recent links follow the current list; adjustSize before
    // centring makes the label's rect match the new text.
    m_emptyHint->setText(emptyHintText());
    m_emptyHint->adjustSize();
    const QRect area = m_mdiArea->viewport()->rect();
    // Example: in an 800 by 600 viewport, a 300 by 120 hint moves to 250,240, so that its centre
    // meets the viewport's centre.
    m_emptyHint->move(area.center() - m_emptyHint->rect().center());
}

void MainWindow::updateLockKeyIndicators() {
    const LockKeys keys = query_lock_keys();
    // A key that is off shows empty text; the minimum width from make_indicator keeps the panel's
    // size.
    m_capsIndicator->setText(keys.caps ? QStringLiteral("CAP") : QString());
    m_numIndicator->setText(keys.num ? QStringLiteral("NUM") : QString());
    m_scrollIndicator->setText(keys.scroll ? QStringLiteral("SCRL") : QString());
}

// ----------------------------------------------------------------- events

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // Both the hint's place and the windows' fit depend on the viewport size.
    if (watched == m_mdiArea->viewport() && event->type() == QEvent::Resize) {
        updateEmptyHint();
        refitWindows();
    }
    // A window the user (or Tile and Cascade) resizes wants that size from
    // then on; the area shrinking only lends it less for a while.
    if (event->type() == QEvent::Resize && !m_fitting)
        if (auto* window = qobject_cast<QMdiSubWindow*>(watched);
            window && !window->isMaximized() && !window->isMinimized() && window->isVisible()) {
            // Recording also clears fillsArea, so a chart window the user has resized is no longer
            // stretched to 94 percent of the area.
            window->setProperty("wantedSize", window->size());
            window->setProperty("fillsArea", false);
        }
    switch (event->type()) {
        // Files dropped anywhere in the window are opened, whatever lies
        // under them (the chart, the tables, the report).
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop: {
            // Only widgets whose top-level window is this one are handled, so drops into dialogs
            // or other windows pass on; data without local files is not taken here and goes on to
            // its target.
            auto* widget = qobject_cast<QWidget*>(watched);
            auto* drop = static_cast<QDropEvent*>(event);
            if (!widget || widget->window() != this || dropped_local_files(drop->mimeData()).isEmpty()) break;
            drop->acceptProposedAction();
            // Enter and move are only accepted; the files open on the drop itself, and returning
            // true keeps the widget underneath from handling the event.
            if (event->type() == QEvent::Drop) openDroppedFiles(dropped_local_files(drop->mimeData()));
            return true;
        }
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Lock keys update the indicators on press and on release alike.
            if (key == Qt::Key_CapsLock || key == Qt::Key_NumLock || key == Qt::Key_ScrollLock)
                updateLockKeyIndicators();
            break;
        }
        // Application state changes read the lock states again, since they may have changed while
        // another application had focus.
        case QEvent::ApplicationStateChange: updateLockKeyIndicators(); break;
        default: break;
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // The geometry is saved before the windows close; the constructor restores it.
    m_app.settings().setValue(QString::fromLatin1(geometry_key), saveGeometry());
    // Documents are never saved, so closing asks nothing.
    m_mdiArea->closeAllSubWindows();
    event->accept();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    // Accepted only when the data carries local files; other drags are refused.
    if (!dropped_local_files(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
    const QStringList files = dropped_local_files(event->mimeData());
    if (files.isEmpty()) return;
    event->acceptProposedAction();
    // Opening goes through openDroppedFiles, so it runs after the drop has finished.
    openDroppedFiles(files);
}

}  // namespace quelbixw
