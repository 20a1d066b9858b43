// The program with its windows, offscreen: start-up, menus, toolbar, keys and
// prompts, opening files through the open dialog (scripted, and the real one
// answered as a user would), activation of open files, command states, the
// save dialog's overwrite question, the view font in the settings store,
// closing without prompts, and number formatting under a comma-decimal locale.
#include <QAction>
#include <QChartView>
#include <QLabel>
#include <QMimeData>
#include <QTabWidget>
#include <QUrl>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "built_race.h"
#include "round/round_window.h"
#include "laps/laps_chart.h"
#include <QFontDialog>
#include <QPushButton>
#include "document/document_window.h"
#include "laps/laps_page.h"
#include "app_texts.h"
#include "gamefile_builder.h"
#include "main_window.h"
#include "open_filters.h"
#include "application.h"
#include "document/report_document.h"
#include "document/report_view.h"
#include "scripted_dialogs.h"
#include "state/names.h"
#include "test_files.h"
#include "user_dialogs.h"
#include "view_font.h"
#include "round/round_results_model.h"

using namespace quelbixw;
using namespace quelbixw::testing;
namespace builder = quelbix::builder;

namespace {

// The comma-decimal locale the suite runs under, or null when none is
// installed.
const char* comma_locale = nullptr;

// Tries each name in turn; `setlocale` returns null for a locale that is not installed. The
// numeric category is set back to "C" before returning, hit or miss, so probing leaves the process
// as it found it. Returns the first name whose decimal point is a comma, or null.
const char* find_comma_locale() {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8"}) {
        if (!std::setlocale(LC_NUMERIC, name)) continue;
        const bool comma = std::localeconv()->decimal_point[0] == ',';
        std::setlocale(LC_NUMERIC, "C");
        if (comma) return name;
    }
    return nullptr;
}

// One run of the program: its settings file, scripted dialogs and the
// application with its main frame.
class Session {
public:
    // The settings go to an ini file at the given path, so a second session on the same path sees
    // what the first one stored.
    explicit Session(const QString& settings_path) : settings(settings_path, QSettings::IniFormat) {}

    // Builds the application on this session's settings and scripted dialogs and returns what its
    // start reports. That is false when a file named at start cannot be opened.
    bool start(const QStringList& files = {}) {
        app = std::make_unique<Application>(settings, dialogs);
        return app->start(files);
    }
    // Valid only after `start` has created the application.
    MainWindow& frame() { return *app->mainWindow(); }
    QList<DocumentWindow*> documents() { return frame().documentWindows(); }
    // Titles of the menus in the menu bar at this moment. The set changes with whether a document
    // is open.
    QStringList menu_titles() {
        QStringList titles;
        for (QMenu* menu : frame().currentMenus()) titles << menu->title();
        return titles;
    }

    // Declared before `app`, so they are destroyed after it. The application never outlives the
    // settings and dialogs it was given.
    QSettings settings;
    ScriptedDialogs dialogs;
    std::unique_ptr<Application> app;
};

// A menu as "title: item | item | - | ..." with each item's text and, in
// brackets, the command it runs ("-" for a separator).
// A menu as the user sees it: each item's text, the command it runs (named
// as the window names its actions) and whether it is grayed.
QString menu_layout(MainWindow& frame, QMenu* menu) {
    // Each action is named by pointer identity against the window's command set. Actions not in
    // the table, such as recent-file entries and window-list items, show as "none".
    const MainWindow::Commands& c = frame.commands();
    const std::pair<QAction*, const char*> named[] = {{c.open, "open"},
                                                      {c.checkRound, "checkRound"},
                                                      {c.compare, "compare"},
                                                      {c.close, "close"},
                                                      {c.saveCarSetupAs, "saveCarSetupAs"},
                                                      {c.print, "print"},
                                                      {c.printPreview, "printPreview"},
                                                      {c.printSetup, "printSetup"},
                                                      {c.exit, "exit"},
                                                      {c.undo, "undo"},
                                                      {c.cut, "cut"},
                                                      {c.copy, "copy"},
                                                      {c.paste, "paste"},
                                                      {c.toolbar, "toolbar"},
                                                      {c.statusBar, "statusBar"},
                                                      {c.setFont, "setFont"},
                                                      {c.cascade, "cascade"},
                                                      {c.tile, "tile"},
                                                      {c.arrangeIcons, "arrangeIcons"},
                                                      {c.about, "about"}};
    QStringList items;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator()) {
            items << "-";
            continue;
        }
        // Hidden actions are left out, so a command hidden without a document does not appear in
        // the layout.
        if (!action->isVisible()) continue;
        QString command = QStringLiteral("none");
        for (const auto& [a, name] : named)
            if (a == action) command = QString::fromLatin1(name);
        // Gives items such as "&Close [close]" or "Cu&t\tCtrl+X [cut grayed]". The tab and
        // shortcut are part of the action's text.
        items << QStringLiteral("%1 [%2%3]").arg(action->text(), command, action->isEnabled() ? "" : " grayed");
    }
    return menu->title() + ": " + items.join(" | ");
}

// The report's first line: everything before the first line feed.
QString first_line(const DocumentWindow* frame) { return frame->reportView()->toPlainText().section(u'\n', 0, 0); }

}  // namespace

// Every case builds its own session on a settings file in a fresh temporary directory. Each
// therefore starts with no stored window size, font, folder or recent files unless the case writes
// them.
class FrameTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString dir() const { return m_dir->path(); }
    QString settings_path() const { return dir() + "/quelbixw.ini"; }
    // Writes a GP3 1.00 hotlap with a setup, by default for track index 0, and returns its path.
    QString hotlap(const QString& name, int track = 0, int version = builder::gp3_100) {
        return write_file(dir(), name, hotlap_with_setup(version, track).file);
    }

private slots:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        // The last confirmed open filter is kept in this global, which outlives each case. It is
        // reset so every case starts from filter 0.
        open_filter_index = 0;
    }

    // Without a document there are three menus, and the commands that need a document are
    // disabled.
    void starts_with_the_main_frame_only() {
        Session s(settings_path());
        QVERIFY(s.start());
        QVERIFY(s.frame().isVisible());
        QVERIFY(s.documents().isEmpty());
        QCOMPARE(s.frame().windowTitle(), QStringLiteral("quelbixw"));
        QCOMPARE(s.menu_titles(), (QStringList{"&File", "&View", "&Help"}));
        QVERIFY(!s.frame().commands().saveCarSetupAs->isEnabled());
        QVERIFY(!s.frame().commands().print->isEnabled());
    }

    void menus_toolbar_keys_and_prompts() {
        Session s(settings_path());
        QVERIFY(s.start());
        MainWindow& f = s.frame();
        // Emits `aboutToShow` first, so menus that fill themselves when opened, such as the
        // recent-file list, are filled before being read.
        const auto layouts = [&] {
            QStringList out;
            for (QMenu* menu : f.currentMenus()) {
                Q_EMIT menu->aboutToShow();  // as when it opens
                out << menu_layout(f, menu);
            }
            return out;
        };
        // With no recent files, the list is a single grayed placeholder.
        const QString recent = "Recent File [none grayed]";
        QCOMPARE(layouts(),
                 (QStringList{"&File: &Open...\tCtrl+O [open] | Check &Round... [checkRound] | Co&mpare Laps... "
                              "[compare] | - | P&rint Setup... [printSetup] | - | " +
                                  recent + " | - | E&xit [exit]",
                              "&View: &Toolbar [toolbar] | &Status Bar [statusBar] | - | Set &Font... [setFont]",
                              "&Help: &About quelbixw... [about]"}));

        // With a document open, the Edit and Window menus appear. The recent list gains "&1" and
        // the native path, and the window list gains "&1 mylap.hla". Paste alone is not pinned:
        // its expected mark is taken from the action itself.
        QVERIFY(s.app->openDocument(hotlap("mylap.hla")));
        QCOMPARE(
            layouts(),
            (QStringList{
                "&File: &Open...\tCtrl+O [open] | Check &Round... [checkRound] | Co&mpare Laps... [compare] | &Close "
                "[close] | - | "
                "Save Car Setup &As...\tCtrl+S [saveCarSetupAs] | - | "
                "&Print...\tCtrl+P [print] | Print Pre&view [printPreview] | P&rint Setup... [printSetup] | - | "
                "&1 " +
                    QDir::toNativeSeparators(dir()) + "/mylap.hla [none] | - | E&xit [exit]",
                "&Edit: &Undo\tCtrl+Z [undo grayed] | - | Cu&t\tCtrl+X [cut grayed] | &Copy\tCtrl+C [copy grayed] | "
                "&Paste\tCtrl+V [paste" +
                    QString(f.commands().paste->isEnabled() ? "" : " grayed") + "]",
                "&View: &Toolbar [toolbar] | &Status Bar [statusBar] | - | Set &Font... [setFont]",
                "&Window: &Cascade [cascade] | &Tile [tile] | &Arrange Icons [arrangeIcons] | - | &1 mylap.hla [none]",
                "&Help: &About quelbixw... [about]"}));

        // Toolbar 128: buttons and separators in order, each with its tool tip.
        auto* toolbar = f.findChild<QToolBar*>();
        // The window's only toolbar, found as a child.
        QVERIFY(toolbar);
        QStringList buttons;
        // Separators show as "-", buttons by their tool tips, in toolbar order.
        for (QAction* action : toolbar->actions()) buttons << (action->isSeparator() ? "-" : action->toolTip());
        QCOMPARE(buttons, (QStringList{"Open", "Save Car Setup As", "-", "Print", "-", "Cut", "Copy", "Paste", "-",
                                       "Set Font", "-", "About"}));

        // Status-bar prompts of the program's own commands and some of the
        // framework's.
        const std::pair<QAction*, const char*> prompts[] = {
            {f.commands().setFont, "Change the font for all views"},
            {f.commands().saveCarSetupAs,
             "Extracts the car setup from the saved game or hotlap and saves it as a .CSx file"},
            {f.commands().open, "Open an existing document"},
            {f.commands().printPreview, "Display full pages"},
            {f.commands().tile, "Arrange windows as non-overlapping tiles"},
            {f.commands().exit, "Quit the application; prompts to save documents"},
            {f.commands().statusBar, "Show or hide the status bar"},
        };
        // Each command's status-bar prompt must match word for word.
        for (const auto& [command, prompt] : prompts) QCOMPARE(command->statusTip(), QString(prompt));
        // The status-bar command's tool tip is a separate text from its status prompt.
        QCOMPARE(f.commands().statusBar->toolTip(), QStringLiteral("Toggle StatusBar"));

        // Accelerator table 128 and the keys users of other programs expect
        // (close, quit, next and previous window, help), and no other keys.
        const std::pair<const char*, QAction*> keys[] = {
            {"Ctrl+W", f.commands().close},
            {"Ctrl+Q", f.commands().exit},
            {"F1", f.commands().about},
            {"Ctrl+Tab", f.commands().nextWindow},
            {"Ctrl+Shift+Tab", f.commands().previousWindow},
            {"Ctrl+Shift+Backtab", f.commands().previousWindow},
            {"Ctrl+C", f.commands().copy},
            {"Ctrl+O", f.commands().open},
            {"Ctrl+P", f.commands().print},
            {"Ctrl+S", f.commands().saveCarSetupAs},
            {"Ctrl+V", f.commands().paste},
            {"Alt+Backspace", f.commands().undo},
            {"Shift+Del", f.commands().cut},
            {"F6", f.commands().nextWindow},
            {"Shift+F6", f.commands().previousWindow},
            {"Ctrl+Ins", f.commands().copy},
            {"Shift+Ins", f.commands().paste},
            {"Ctrl+X", f.commands().cut},
            {"Ctrl+Z", f.commands().undo},
        };
        // Each listed key must be bound to the listed command. `QKeySequence` parses the portable
        // text form.
        for (const auto& [key, command] : keys)
            QVERIFY2(command->shortcuts().contains(QKeySequence(QString(key))), key);
        // Counting every shortcut on the window's actions and matching the table size proves there
        // are no other keys. The two spellings of previous-window with Shift count separately.
        qsizetype bound = 0;
        for (QAction* action : f.actions()) bound += action->shortcuts().size();
        QCOMPARE(bound, qsizetype(std::size(keys)));
    }

    // One open-dialog answer holds junk, a good hotlap, a car-setup container and a missing file.
    // Only the good one opens. All three failures go into one box: a count, then each file with
    // its reason, in the order chosen, separated by blank lines.
    void files_that_fail_are_named_in_one_box() {
        const QString junk = write_file(dir(), "junk.hla", std::vector<uint8_t>(100, 'x'));
        const QString setup = write_file(dir(), "setup.hla", car_setup_container());
        const QString missing = dir() + "/missing.hla";
        Session s(settings_path());
        QVERIFY(s.start());
        // The scripted open dialog returns these paths with filter 1 as the one in use.
        s.dialogs.open_answer = OpenFilesChoice{{junk, hotlap("good.hla"), setup, missing}, 1};
        s.frame().commands().open->trigger();
        QCOMPARE(s.documents().size(), 1);
        QCOMPARE(s.dialogs.errors.size(), 1);
        const QStringList parts = s.dialogs.errors[0].split("\n\n");
        QCOMPARE(parts.size(), 4);
        QCOMPARE(parts[0], QStringLiteral("3 files could not be opened."));
        QCOMPARE(parts[1], QDir::toNativeSeparators(junk) + "\nError: not a GPx data file");
        QCOMPARE(parts[2], QDir::toNativeSeparators(setup) + "\nError: not a GPx hotlap or saved game");
        // The missing file's reason comes from the system, so only its prefix is checked.
        QVERIFY(parts[3].startsWith(QDir::toNativeSeparators(missing) + "\nCannot open the file: "));
    }

    // The hint shows while no document is open and says files can be dropped. A file dropped even
    // onto a chart's viewport must open. When the last window closes, the hint returns, now
    // listing recent files, including the dropped one.
    void files_dropped_anywhere_are_opened_and_the_empty_window_says_how() {
        Session s(settings_path());
        QVERIFY(s.start());
        QLabel* hint = s.frame().emptyHint();
        QVERIFY(hint && !hint->isHidden());
        QVERIFY(hint->text().contains("drop game files here"));
        QVERIFY(!hint->text().contains("Recent files"));

        QVERIFY(s.app->openDocument(write_file(dir(), "race22.cha", builder::built_race_file())));
        QVERIFY(hint->isHidden());
        DocumentWindow* race = s.frame().activeDocumentWindow();
        // Shows the second page before looking up the laps page's chart, so the drop lands on a
        // visible widget.
        race->pages()->setCurrentIndex(1);
        QChartView* chart = race->lapsPage()->findChild<QChartView*>();
        QVERIFY(chart);
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(hotlap("dropped.hla"))});
        // The drag-enter event must be accepted, or no drop would follow in a real drag.
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(chart->viewport(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(chart->viewport(), &drop);
        // The drop may open the file later from the event loop, so the count is polled until it
        // reaches 2.
        QTRY_COMPARE(s.documents().size(), 2);
        QCOMPARE(s.documents()[1]->windowTitle(), QStringLiteral("dropped.hla"));

        for (DocumentWindow* frame : s.documents()) frame->close();
        QTRY_VERIFY(!hint->isHidden());
        QVERIFY(hint->text().contains("Recent files"));
        QVERIFY(hint->text().contains("dropped.hla"));
    }

    // Four windows, race reports and a hotlap, one of them showing its second page. After tiling
    // in a 1024×700 frame, each window's content must be at least its minimum size hint. The
    // message names the window and both sizes.
    void tiled_windows_keep_their_pages_whole() {
        Session s(settings_path());
        QVERIFY(s.start());
        s.frame().resize(1024, 700);
        QVERIFY(s.app->openDocument(write_file(dir(), "race22.cha", builder::built_race_file())));
        s.frame().activeDocumentWindow()->pages()->setCurrentIndex(1);
        QVERIFY(s.app->openDocument(write_file(dir(), "again.cha", builder::built_race_file())));
        QVERIFY(s.app->openDocument(hotlap("mylap.hla")));
        QVERIFY(s.app->openDocument(write_file(dir(), "third.cha", builder::built_race_file())));
        s.frame().commands().tile->trigger();
        for (QMdiSubWindow* window : s.frame().findChild<QMdiArea*>()->subWindowList()) {
            const QSize need = window->widget()->minimumSizeHint();
            const QSize have = window->widget()->size();
            QVERIFY2(need.width() <= have.width() && need.height() <= have.height(),
                     qPrintable(QStringLiteral("%1: needs %2x%3, has %4x%5")
                                    .arg(window->windowTitle())
                                    .arg(need.width())
                                    .arg(need.height())
                                    .arg(have.width())
                                    .arg(have.height())));
        }
    }

    // Maximizing the document must not put its name twice into the main title, and going back to
    // normal restores the plain form.
    void a_maximized_document_is_named_once_in_the_title() {
        Session s(settings_path());
        QVERIFY(s.start());
        QVERIFY(s.app->openDocument(hotlap("mylap.hla")));
        QCOMPARE(s.frame().windowTitle(), QStringLiteral("quelbixw - mylap.hla"));
        s.frame().activeDocumentWindow()->showMaximized();
        QCOMPARE(s.frame().windowTitle().count(QStringLiteral("mylap.hla")), 1);
        s.frame().activeDocumentWindow()->showNormal();
        QCOMPARE(s.frame().windowTitle(), QStringLiteral("quelbixw - mylap.hla"));
    }

    // A file named at start that cannot be loaded makes start fail, with its error shown. When a
    // good file is named with it, start succeeds and opens just that one.
    void a_named_file_that_cannot_be_opened_ends_the_program() {
        const QString junk = write_file(dir(), "junk.hla", std::vector<uint8_t>(100, 'x'));
        Session s(settings_path());
        QVERIFY(!s.start({junk}));
        QCOMPARE(s.dialogs.errors, QStringList{QDir::toNativeSeparators(junk) + "\nError: not a GPx data file"});

        Session t(settings_path());
        QVERIFY(t.start({junk, hotlap("good.hla")}));
        QCOMPARE(t.documents().size(), 1);
    }

    // Three files are chosen in one dialog: a GP3 hotlap, junk and a GP4 hotlap for track index
    // 14. The dialog must be shown once with all filters. Only the junk is reported, and the two
    // good ones open at 720×480 with the last one active. With a document open there are five
    // menus. Recent files hold only the opened files, newest first.
    void opening_files_from_the_open_dialog() {
        const QString first = hotlap("first.hla", 0);
        const QString junk = write_file(dir(), "junk.hlb", std::vector<uint8_t>(100, 'x'));
        const QString second = hotlap("second.hlo", 14, builder::gp4_100);
        Session s(settings_path());
        QVERIFY(s.start());
        s.dialogs.open_answer = OpenFilesChoice{{first, junk, second}, 1};
        s.frame().commands().open->trigger();

        QCOMPARE(s.dialogs.open_calls, 1);
        QCOMPARE(s.dialogs.open_filters.size(), open_filter_count);
        QCOMPARE(s.dialogs.errors, QStringList{QDir::toNativeSeparators(junk) + "\nError: not a GPx data file"});
        const QList<DocumentWindow*> docs = s.documents();
        QCOMPARE(docs.size(), 2);
        QCOMPARE(first_line(docs[0]), QStringLiteral(" GP3 1.00  Hotlap for track 1: Melbourne"));
        // The GP4 track name is taken from the library table for index 14 rather than written out
        // here.
        QCOMPARE(first_line(docs[1]),
                 QStringLiteral(" GP4 1.00  Hotlap for track 15: ") + QString::fromLatin1(quelbix::gp4_track_name(14)));
        for (DocumentWindow* doc : docs) QCOMPARE(doc->size(), QSize(720, 480));
        QCOMPARE(docs[1]->windowTitle(), QStringLiteral("second.hlo"));
        QCOMPARE(s.frame().activeDocumentWindow(), docs[1]);
        QCOMPARE(s.frame().windowTitle(), QStringLiteral("quelbixw - second.hlo"));
        QCOMPARE(s.menu_titles(), (QStringList{"&File", "&Edit", "&View", "&Window", "&Help"}));
        QCOMPARE(s.app->recentFiles().entries(),
                 (QStringList{QFileInfo(second).absoluteFilePath(), QFileInfo(first).absoluteFilePath()}));

        // Closing the last document brings back the menus without a document.
        for (DocumentWindow* doc : docs) doc->close();
        // Closing may finish later from the event loop, so both the list and the menus are polled.
        QTRY_VERIFY(s.documents().isEmpty());
        QTRY_COMPARE(s.menu_titles(), (QStringList{"&File", "&View", "&Help"}));
        QCOMPARE(s.frame().windowTitle(), QStringLiteral("quelbixw"));
    }

    // The dialog first starts on filter 0; confirming with filter 20 stores it. A cancelled
    // dialog, with the answer reset, changes nothing, so the third call still starts on 20, and
    // the global holds 20.
    void the_open_dialog_starts_on_the_filter_last_confirmed() {
        Session s(settings_path());
        QVERIFY(s.start());
        s.dialogs.open_answer = OpenFilesChoice{{}, 20};
        s.app->openGameFiles();
        QCOMPARE(s.dialogs.open_start_filter, 0);
        s.dialogs.open_answer.reset();  // cancelled
        s.app->openGameFiles();
        QCOMPARE(s.dialogs.open_start_filter, 20);
        s.app->openGameFiles();
        QCOMPARE(s.dialogs.open_start_filter, 20);
        QCOMPARE(open_filter_index, 20);
    }

    // The program's own open dialog, answered as a user would: it starts on
    // the filter it is given and reports the one in use at OK by number.
    void the_open_dialog_counts_its_filters_as_the_program_does_data() {
        // `start` is the filter the dialog is opened on. Starting on 0 is reported as 1, so 0
        // counts as the first filter. An unchanged start is reported back as it was, and a filter
        // picked in the dialog is reported by its 1-based number.
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("chosen");  // 0: left as it started
        QTest::addColumn<int>("reported");
        QTest::newRow("first use") << 0 << 0 << 1;
        QTest::newRow("kept") << 20 << 0 << 20;
        QTest::newRow("Hotlaps Nuerburgring chosen") << 1 << 50 << 50;
        QTest::newRow("all files chosen") << 3 << 52 << 52;
    }
    void the_open_dialog_counts_its_filters_as_the_program_does() {
        QFETCH(int, start);
        QFETCH(int, chosen);
        QFETCH(int, reported);
        const QString lap = hotlap("mylap.hla");
        const QStringList filters = dialog_name_filters(game_file_filters());
        bool answered = false;
        QTimer answer;
        answer.setInterval(10);
        // `open_files` blocks in the dialog's own event loop, so this timer polls every 10 ms for
        // the modal file dialog. It then picks the filter by its text, types the path and accepts.
        // If the name field is not found, it rejects the dialog, so the case fails on the checks
        // below instead of hanging.
        connect(&answer, &QTimer::timeout, this, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            answer.stop();
            if (chosen > 0) dialog->selectNameFilter(filters[chosen - 1]);
            // Typed into the name field, as a user would.
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (!name) {
                dialog->reject();
                return;
            }
            name->setText(lap);
            answered = true;
            // Invoked by slot name on the dialog object.
            QMetaObject::invokeMethod(dialog, "accept");
        });
        answer.start();
        QSettings store(settings_path(), QSettings::IniFormat);
        QtDialogs dialogs(store);
        // The real dialogs, with no parent window, on their own settings store.
        const std::optional<OpenFilesChoice> choice = dialogs.open_files(nullptr, "Open", filters, start);
        QVERIFY(answered);
        QVERIFY(choice);
        QCOMPARE(choice->paths, QStringList{QFileInfo(lap).absoluteFilePath()});
        // The next file dialog starts where this one ended.
        QCOMPARE(store.value(last_folder_key).toString(), QFileInfo(lap).absolutePath());
        // The filter in use at OK, as a 1-based number.
        QCOMPARE(choice->filter_index, reported);
    }

    // The program's own save dialog: it shows the proposed name and asks
    // before an existing file is replaced.
    void the_save_dialog_asks_before_overwriting() {
        // An existing 10-byte export target, so the save dialog has something to ask about.
        const QString existing = write_file(dir(), "mylap.csa", std::vector<uint8_t>(10, 0xEE));
        QString shown_name, question;
        QTimer answer;
        answer.setInterval(10);
        // The same timer handles two modals in turn. First comes the file dialog: it records the
        // name shown and accepts. Then comes the overwrite question: it records the text and
        // answers Yes, or rejects when there is no Yes button.
        connect(&answer, &QTimer::timeout, this, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                answer.stop();
                question = box->text();
                if (QAbstractButton* yes = box->button(QMessageBox::Yes))
                    yes->click();
                else
                    box->reject();
            } else if (auto* dialog = qobject_cast<QFileDialog*>(modal); dialog && shown_name.isNull()) {
                auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                shown_name = name ? name->text() : QString("");
                // Queued: the question it asks must find this timer free.
                QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
            }
        });
        answer.start();
        QSettings store(settings_path(), QSettings::IniFormat);
        // The open folder is set to the home folder so the end of the case can show that saving
        // leaves it alone.
        store.setValue(last_folder_key, QDir::homePath());
        QtDialogs dialogs(store);
        // Before any export, no export folder is stored.
        QCOMPARE(dialogs.export_folder(), QString());
        // The arguments are the proposed path, the default suffix and the filter, with the
        // case-insensitive pattern in brackets.
        const QString chosen = dialogs.save_file(nullptr, existing, "csa", "Car Setup Files (*.CS?) (*.[cC][sS]?)");
        // Stopped as soon as the dialog returns, so it cannot act on anything modal later.
        answer.stop();
        QCOMPARE(shown_name, QStringLiteral("mylap.csa"));
        QVERIFY2(question.contains("mylap.csa"), qPrintable(question));
        QCOMPARE(QFileInfo(chosen).absoluteFilePath(), QFileInfo(existing).absoluteFilePath());
        // Exports remember their folder apart: File > Open still starts where
        // files were last opened from.
        QCOMPARE(dialogs.export_folder(), QFileInfo(existing).absolutePath());
        // The open folder is still the home folder set before the dialog.
        QCOMPARE(store.value(last_folder_key).toString(), QDir::homePath());
    }

    // Two files are opened at start, and the second one is active. The first is then overwritten
    // with junk on disk and opened again through a path with "/./". The same document must come
    // back with no error, its window activated and its report unchanged.
    void an_open_file_is_activated_not_analysed_again() {
        const QString first = hotlap("first.hla");
        const QString second = hotlap("second.hlb", 1);
        Session s(settings_path());
        QVERIFY(s.start({first, second}));
        DocumentWindow* first_frame = s.documents().value(0);
        QVERIFY(first_frame);
        const QString report = first_frame->reportView()->toPlainText();
        QCOMPARE(s.frame().activeDocumentWindow(), s.documents().value(1));

        // Were the file read again, this would be an error.
        write_file(dir(), "first.hla", std::vector<uint8_t>(100, 'x'));
        // "/./" makes the path differ as text while naming the same file, so the match has to
        // compare paths after normalising them.
        ReportDocument* again = s.app->openDocument(dir() + "/./first.hla");
        QCOMPARE(again, first_frame->document());
        QVERIFY(s.dialogs.errors.isEmpty());
        QCOMPARE(s.documents().size(), 2);
        QCOMPARE(s.frame().activeDocumentWindow(), first_frame);
        QCOMPARE(first_frame->reportView()->toPlainText(), report);
    }

    // Typing into a report marks its text as modified. Neither closing the document nor closing
    // the program may ask about it or write anything: no error, no message, no save call, and the
    // file's bytes unchanged.
    void typed_text_is_never_saved_or_asked_about() {
        const QString path = hotlap("mylap.hla");
        const QByteArray on_disk = read_file(path);
        Session s(settings_path());
        QVERIFY(s.start({path}));
        ReportView* view = s.documents().value(0)->reportView();
        QTest::keyClicks(view, "typed over the report");
        QVERIFY(view->document()->isModified());
        QVERIFY(view->toPlainText().contains("typed over the report"));

        s.frame().commands().close->trigger();
        QTRY_VERIFY(s.documents().isEmpty());

        QVERIFY(s.app->openDocument(path));
        QTest::keyClicks(s.documents().value(0)->reportView(), "more");
        // The main window agrees to close even with modified text in an open view.
        QVERIFY(s.frame().close());
        QVERIFY(s.dialogs.errors.isEmpty() && s.dialogs.messages.isEmpty() && s.dialogs.save_calls == 0);
        QCOMPARE(read_file(path), on_disk);
    }

    // Keys go to the report view after the frame is active, so the shortcuts must work from the
    // focused view. Ctrl+Tab steps from a to b. Shift+Tab arrives as Backtab, so
    // Ctrl+Shift+Backtab steps back to a. Ctrl+W closes one of the three.
    void ctrl_tab_steps_one_window_at_a_time() {
        Session s(settings_path());
        QVERIFY(s.start({hotlap("a.hla"), hotlap("b.hla"), hotlap("c.hla")}));
        QVERIFY(QTest::qWaitForWindowActive(&s.frame()));
        const auto active = [&s] { return s.frame().activeDocumentWindow()->windowTitle(); };
        s.frame().activateDocumentWindow(s.documents().value(0));
        QCOMPARE(active(), QStringLiteral("a.hla"));
        QTest::keyClick(s.frame().activeDocumentWindow()->reportView(), Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(active(), QStringLiteral("b.hla"));
        QTest::keyClick(s.frame().activeDocumentWindow()->reportView(), Qt::Key_Backtab,
                        Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(active(), QStringLiteral("a.hla"));
        QTest::keyClick(s.frame().activeDocumentWindow()->reportView(), Qt::Key_W, Qt::ControlModifier);
        QTRY_COMPARE(s.documents().size(), 2);
    }

    // The saved game opened last is active and has no setup, so the command is disabled and Ctrl+S
    // opens nothing. After activating the hotlap, the same key opens the save dialog with the
    // proposed ".csa" name.
    void save_car_setup_follows_the_active_document() {
        const QString lap = hotlap("mylap.hla");
        const QString not_started = write_file(dir(), "saved.upd", saved_game_not_started());
        Session s(settings_path());
        QVERIFY(s.start({lap, not_started}));
        QVERIFY(QTest::qWaitForWindowActive(&s.frame()));
        QAction* save = s.frame().commands().saveCarSetupAs;
        QVERIFY(!save->isEnabled());
        QTest::keyClick(s.frame().activeDocumentWindow()->reportView(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(s.dialogs.save_calls, 0);

        s.frame().activateDocumentWindow(s.documents().value(0));
        QVERIFY(save->isEnabled());
        QTest::keyClick(s.frame().activeDocumentWindow()->reportView(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(s.dialogs.save_calls, 1);
        QCOMPARE(s.dialogs.save_proposed, QFileInfo(lap).absolutePath() + "/mylap.csa");
    }

    // `stored` is what the settings hold before start. Nothing stored gives a 17-pixel fixed-pitch
    // font. Thirteen fields without a face name give no font. So does a 512-character text: 31
    // characters of fields plus 481 'C'. An unquoted value, which an ini file reads back as a
    // string list, is accepted.
    void views_start_with_the_font_of_the_settings_data() {
        QTest::addColumn<QVariant>("stored");  // invalid: no value
        QTest::addColumn<bool>("has_font");
        QTest::newRow("no value: 17 pixel fixed-pitch Courier") << QVariant() << true;
        QTest::newRow("13 fields") << QVariant("-17,0,0,0,400,0,0,0,0,1,2,1,49") << false;
        QTest::newRow("512 characters") << QVariant("-17,0,0,0,400,0,0,0,0,1,2,1,49," + QString(481, u'C')) << false;
        QTest::newRow("written by hand without quotes")
            << QVariant(QStringList{"-17", "0", "0", "0", "700", "0", "0", "0", "0", "1", "2", "1", "49", "Courier"})
            << true;
    }
    void views_start_with_the_font_of_the_settings() {
        QFETCH(QVariant, stored);
        QFETCH(bool, has_font);
        const QString path = hotlap("mylap.hla");
        Session s(settings_path());
        // Written before start, so the application finds it when it reads its settings.
        if (stored.isValid()) s.settings.setValue(view_font_group_key, stored);
        QVERIFY(s.start({path}));
        const QFont* font = s.frame().viewFont();
        const QFont shown = s.documents().value(0)->reportView()->font();
        // With a font, it must be 17 pixels, resolve to a fixed-pitch face and be the font the
        // view uses. Without one, the view keeps the system's general font.
        if (has_font) {
            QVERIFY(font);
            QCOMPARE(font->pixelSize(), 17);
            QVERIFY(QFontInfo(*font).fixedPitch());
            QCOMPARE(shown, *font);
        } else {
            QVERIFY(!font);
            QCOMPARE(shown, QFontDatabase::systemFont(QFontDatabase::GeneralFont));
        }
        QCOMPARE(s.settings.value(view_font_group_key), stored);  // reading never writes
    }

    // Skipped when the face is not installed. Within the first session, a cancelled dialog stores
    // nothing. A chosen 20-pixel bold font is stored as a comma list with -20 and 700 and the face
    // name at the end, blanks kept. The next dialog must open on the font in use. The block ends
    // the session so a restart can read the font back.
    void set_font_changes_every_view_and_comes_back_after_restart() {
        const QString path = hotlap("mylap.hla");
        // A fixed-pitch face whose name has blanks.
        const QString family = QStringLiteral("DejaVu Sans Mono");
        if (!QFontDatabase::families().contains(family)) QSKIP("DejaVu Sans Mono is not installed");
        {
            Session s(settings_path());
            QVERIFY(s.start({path}));
            s.frame().commands().setFont->trigger();  // cancelled
            QCOMPARE(s.dialogs.font_calls, 1);
            QVERIFY(!s.settings.contains(view_font_group_key));

            QFont chosen(family);
            chosen.setPixelSize(20);
            chosen.setBold(true);
            s.dialogs.font_answer = chosen;
            s.frame().commands().setFont->trigger();
            QCOMPARE(s.settings.value(view_font_group_key).toString(),
                     QStringLiteral("-20,0,0,0,700,0,0,0,0,3,2,1,49,DejaVu Sans Mono"));
            const QFont shown = s.documents().value(0)->reportView()->font();
            QCOMPARE(shown.family(), family);
            QCOMPARE(shown.pixelSize(), 20);
            QVERIFY(s.dialogs.errors.isEmpty());
            // The dialog opens at the font in use.
            s.dialogs.font_answer.reset();
            s.frame().commands().setFont->trigger();
            QCOMPARE(s.dialogs.font_current.family(), family);
            QCOMPARE(s.dialogs.font_current.pixelSize(), 20);
        }
        Session restarted(settings_path());
        QVERIFY(restarted.start({path}));
        const QFont shown = restarted.documents().value(0)->reportView()->font();
        QCOMPARE(shown.family(), family);
        QCOMPARE(shown.pixelSize(), 20);
        QCOMPARE(shown.weight(), QFont::Bold);
    }

    // OK in the real font dialog without a change keeps the view font as it
    // is: the default "Courier", drawn in a stand-in, stays upright.
    void ok_in_the_font_dialog_keeps_the_fonts_style() {
        QSettings store(settings_path(), QSettings::IniFormat);
        QtDialogs dialogs(store);
        Application app(store, dialogs);
        QVERIFY(app.start({hotlap("mylap.hla")}));
        bool answered = false;
        QTimer answer;
        answer.setInterval(10);
        connect(&answer, &QTimer::timeout, this, [&] {
            if (auto* dialog = qobject_cast<QFontDialog*>(QApplication::activeModalWidget())) {
                answer.stop();
                answered = true;
                QVERIFY(!dialog->currentFont().italic());
                dialog->accept();
            }
        });
        answer.start();
        app.mainWindow()->commands().setFont->trigger();
        answer.stop();
        QVERIFY(answered);
        // Read back from the store and parsed, so a value that fails to parse fails here.
        const std::optional<ViewFontRecord> record = parse_view_font(store.value(view_font_group_key).toString());
        QVERIFY(record);
        QCOMPARE(record->italic, uint8_t(0));
        QCOMPARE(record->weight, 400);
        QCOMPARE(record->height, -17);
        QVERIFY(!app.mainWindow()->documentWindows().front()->reportView()->font().italic());
        // What the dialog is opened on names the face and style really drawn.
        const QFont shown = dialog_font(*font_from_record(*parse_view_font(QString::fromLatin1(default_view_font))));
        QCOMPARE(shown.family(), QFontInfo(shown).family());
        QVERIFY(!shown.styleName().isEmpty());
    }

    // Windows open inside the document area, charts and tables taking most
    // of it, and follow it as it changes; a size the user gives them stays.
    void windows_fit_the_area_they_open_in() {
        Session s(settings_path());
        QVERIFY(s.start());
        s.frame().resize(800, 600);
        QMdiArea* area = s.frame().findChild<QMdiArea*>();
        QVERIFY(s.app->openDocument(write_file(dir(), "race22.cha", builder::built_race_file())));
        DocumentWindow* race = s.frame().activeDocumentWindow();
        race->pages()->setCurrentIndex(1);
        QVERIFY(s.app->openDocument(hotlap("mylap.hla")));
        DocumentWindow* report = s.frame().activeDocumentWindow();
        RoundWindow* round = s.app->startRound(QStringLiteral(QUELBIXW_EXAMPLES_DIR "/rules/gp4_simulation.toml"),
                                               {QStringLiteral(QUELBIXW_EXAMPLES_DIR "/round")});
        QVERIFY(round);
        // True when the window's geometry lies wholly within the viewport's rectangle.
        const auto inside = [area](QWidget* window) { return area->viewport()->rect().contains(window->geometry()); };
        for (QWidget* window :
             {static_cast<QWidget*>(race), static_cast<QWidget*>(report), static_cast<QWidget*>(round)})
            QVERIFY2(inside(window), qPrintable(window->windowTitle()));
        QCOMPARE(report->size(), QSize(720, 480));
        // Nothing essential is cut off: the page's buttons lie inside.
        QPushButton* button = race->lapsPage()->exportTableButton();
        QVERIFY(race->rect().contains(QRect(button->mapTo(race, QPoint()), button->size())));
        QVERIFY(round->table()->columnWidth(RoundResultsModel::driver) > 0);

        s.frame().resize(1920, 1080);
        QTRY_VERIFY(race->width() > area->viewport()->width() * 0.9);
        QVERIFY(round->width() > area->viewport()->width() * 0.9);
        QCOMPARE(report->size(), QSize(720, 480));
        s.frame().resize(800, 600);
        QTRY_VERIFY(inside(race) && inside(round));

        // The user's size stays when the area grows.
        race->resize(500, 350);
        s.frame().resize(1400, 900);
        QTRY_VERIFY(area->viewport()->width() > 1000);
        QCOMPARE(race->size(), QSize(500, 350));
        s.frame().commands().close->trigger();
    }

    // On first start, with nothing stored, the frame fits the screen and is at least 84% of its
    // width. Its size at close is stored, so the second session opens at 640×480.
    void the_main_window_opens_where_it_was_left() {
        {
            Session s(settings_path());
            QVERIFY(s.start());
            const QRect screen = s.frame().screen()->availableGeometry();
            // Never left before: most of the screen, and on it.
            QVERIFY(s.frame().frameGeometry().width() <= screen.width());
            QVERIFY(s.frame().frameGeometry().height() <= screen.height());
            QVERIFY(s.frame().width() >= screen.width() * 0.84);
            s.frame().resize(640, 480);
            s.frame().close();
        }
        Session again(settings_path());
        QVERIFY(again.start());
        QCOMPARE(again.frame().size(), QSize(640, 480));
    }

    // Skipped without a comma locale. The probe shows the environment would print "1,5".
    // `LC_CTYPE` shows the locale from `main` took effect, and the report must still print "32.0".
    void report_numbers_keep_the_decimal_point_under_a_comma_locale() {
        if (!comma_locale) QSKIP("no comma-decimal locale installed");
        // The environment would give commas: the program must have put them back.
        const std::string pinned = std::setlocale(LC_NUMERIC, nullptr);
        std::setlocale(LC_NUMERIC, comma_locale);
        char probe[16];
        std::snprintf(probe, sizeof probe, "%.1f", 1.5);
        std::setlocale(LC_NUMERIC, pinned.c_str());
        QCOMPARE(probe, "1,5");
        // Only the first five characters, such as "de_DE", are compared, since the codeset part
        // may be spelled differently.
        QVERIFY(QString::fromLatin1(std::setlocale(LC_CTYPE, nullptr)).startsWith(QLatin1String(comma_locale).left(5)));

        // make_application() ran under the comma locale in main() below.
        Session s(settings_path());
        QVERIFY(s.start({hotlap("mylap.hla")}));
        const QString report = s.documents().value(0)->reportView()->toPlainText();
        QVERIFY2(report.contains("Frame rate: 32.0 FPS"), qPrintable(report.section(u'\n', 0, 2)));
    }
};

// The locale is probed before any Qt object exists. `LC_ALL` is then set in the environment with
// overwrite, so the application starts as it would for such a user.
int main(int argc, char** argv) {
    // Run as a user of a comma-decimal locale would, where one is installed.
    comma_locale = find_comma_locale();
    if (comma_locale) setenv("LC_ALL", comma_locale, 1);
    // The application is built through the program's own factory rather than a plain
    // `QApplication`, so it sees the comma locale set just above.
    const std::unique_ptr<QApplication> app = make_application(argc, argv);
    FrameTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "frame_test.moc"
