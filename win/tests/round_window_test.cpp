// The round results window: File > Check Round... over a built round, its
// rows and verdicts, cancelling a long run, opening a file from its row,
// refusing a bad rules file, and exporting the results atomically.
#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMenu>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QTest>

#include "compare/compare_window.h"
#include "document/document_window.h"
#include "print/table_printer.h"
#include "text/table_text.h"
#include "app_texts.h"
#include "round/results.h"
#include "league_round.h"
#include "main_window.h"
#include "application.h"
#include "round/round_results_model.h"
#include "round/round_request_dialog.h"
#include "round/round_window.h"
#include "scripted_dialogs.h"
#include "test_files.h"

using namespace quelbixw;
using namespace quelbixw::testing;
namespace builder = quelbix::builder;

namespace {

// The title carries markup characters so the tests can check that they are shown as literal text
// (window title, Window menu) and escaped in the HTML export; the single rule caps car_power at
// 855, which the over-powered submission breaks.
const char* const rules_text = R"(title = "Round <b>3</b>"
[[rule]]
key = "car_power"
max = 855
message = "at most 855 BHP"
)";

// Joins the display text of every row in one column with '|', so a whole column compares against
// one string; an empty cell leaves nothing between bars, as in "P1|P2  +0.213|" where the third
// row has no gap.
QString column(const QAbstractItemModel& model, int column) {
    QStringList cells;
    for (int row = 0; row < model.rowCount(); ++row) cells << model.index(row, column).data().toString();
    return cells.join(u'|');
}

}  // namespace

// Each slot drives a real Application whose modal dialogs are answered by ScriptedDialogs, with
// settings and game files kept in a temporary directory that init replaces before every test.
class RoundWindowTest : public QObject {
    Q_OBJECT

private:
    // Replaced in init for every test, so files and the stored settings of one test never reach
    // the next.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    // The application holds references to the settings and the dialogs, so it is declared last and
    // is destroyed before them.
    std::unique_ptr<Application> m_app;
    QString dir() const { return m_dir->path(); }

    // Three submissions in a folder: two within the rules, one over 855 BHP.
    QString round_folder() {
        // The folder holds three game files and one text file; the first test expects the text
        // file to produce no row.
        const QString folder = dir() + "/round";
        QDir().mkpath(folder);
        // Only these three of the league's submissions are written; Kai Lindqvist's car is the one
        // the rules refuse.
        for (const auto& s : builder::league_round_submissions())
            if (s.file == "aron_vestergaard.hlf" || s.file == "ben_hollister.hlf" || s.file == "kai_lindqvist.hlf")
                write_file(folder, QString::fromStdString(s.file), builder::hotlap_submission_file(s));
        write_file(folder, "notes.txt", std::vector<uint8_t>{'x'});  // not a game file: left out
        return folder;
    }
    QString rules() {
        // Rewrites the same path on every call, so a later call gives a string equal to an earlier
        // one; the dialog test relies on this when it compares against the remembered rules file.
        const QString path = dir() + "/rules.toml";
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(rules_text);
        return path;
    }
    // Waits until the window's check has stopped.
    static RoundWindow* finished(RoundWindow* window) {
        // Polls every 20 ms for at most 20 s; a window still running after that is returned as it
        // is, so a stuck check shows up as a failed comparison later, and a null window passes
        // through unchanged.
        for (int waited = 0; window && window->isRunning() && waited < 20000; waited += 20) QTest::qWait(20);
        return window;
    }

private slots:
    // QtTest runs this before every test slot, so each test starts with its own directory,
    // settings file, scripted answers and a started application.
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        m_settings = std::make_unique<QSettings>(dir() + "/quelbixw.ini", QSettings::IniFormat);
        m_dialogs = std::make_unique<ScriptedDialogs>();
        m_app = std::make_unique<Application>(*m_settings, *m_dialogs);
        QVERIFY(m_app->start({}));
    }
    // Only the application is dropped here; the directory, settings and dialogs are replaced by
    // the next init.
    void cleanup() { m_app.reset(); }

    void check_round_lists_each_file_with_its_verdict() {
        // The scripted check_round returns this request unless the refusal callback it is given
        // reports something for its rules path.
        m_dialogs->round_answer = RoundRequest{rules(), {round_folder()}};
        m_app->mainWindow()->commands().checkRound->trigger();
        QCOMPARE(m_app->mainWindow()->roundWindows().size(), 1);
        RoundWindow* window = finished(m_app->mainWindow()->roundWindows().front());
        QVERIFY(window);
        QCOMPARE(window->windowTitle(), QStringLiteral("Round: Round <b>3</b>"));
        const RoundResultsModel& model = *window->model();
        // Three rows, not four: notes.txt is not a game file and gets no row.
        QCOMPARE(model.rowCount(), 3);
        using C = RoundResultsModel;
        // Kai Lindqvist fails because his car_power of 871 is above the rule's 855.
        QCOMPARE(column(model, C::verdict), QStringLiteral("passed|passed|FAILED"));
        QCOMPARE(column(model, C::driver), QStringLiteral("Aron Vestergaard|Ben Hollister|Kai Lindqvist"));
        QCOMPARE(column(model, C::lap_time), QStringLiteral("1:11.299|1:11.512|1:11.650"));
        // P2's gap is 1:11.512 − 1:11.299 = 0.213 s; the failed file gets no position and so an
        // empty gap.
        QCOMPARE(column(model, C::gap), QStringLiteral("P1|P2  +0.213|"));
        QCOMPARE(column(model, C::aids), QStringLiteral("F2|F2|F2"));
        QCOMPARE(model.index(2, C::broken).data().toString(),
                 QStringLiteral("car_power = 871 (max 855): at most 855 BHP"));
        QCOMPARE(window->statusText(), QStringLiteral("3 files checked: 2 passed, 1 failed"));
        // Tool tips show names as they are, never as markup.
        QVERIFY(model.index(0, C::driver).data(Qt::ToolTipRole).toString().contains("Aron Vestergaard"));

        // Sorted by lap time, slowest first.
        window->table()->sortByColumn(C::lap_time, Qt::DescendingOrder);
        // Descending by lap time puts Kai Lindqvist's 1:11.650 first; the check goes through the
        // sorting proxy, since the source model's order does not change.
        QCOMPARE(window->sortedModel()->index(0, C::driver).data().toString(), QStringLiteral("Kai Lindqvist"));

        // Double-click opens the file as a document.
        const QModelIndex first = window->sortedModel()->index(0, C::file);
        // The index comes from the proxy, so the window must map it back to the right source row
        // to open Kai Lindqvist's file rather than the first row of the model.
        emit window->table()->doubleClicked(first);
        QCOMPARE(m_app->mainWindow()->documentWindows().size(), 1);
        QVERIFY(m_app->mainWindow()->documentWindows().front()->windowTitle() == QStringLiteral("kai_lindqvist.hlf"));
    }

    void a_long_run_can_be_cancelled() {
        // One submission repeated under a thousand names, enough that the check should still be
        // running when cancel is called.
        const std::vector<uint8_t> bytes = builder::hotlap_submission_file(builder::league_round_submissions().front());
        QStringList files;
        for (int i = 0; i < 1000; ++i) files << write_file(dir(), QStringLiteral("lap%1.hlf").arg(i), bytes);
        // startRound bypasses the request dialog and returns the new window.
        RoundWindow* window = m_app->startRound(rules(), files);
        QVERIFY(window);
        // The check must still be running when startRound returns, otherwise the cancel below
        // would come too late to stop anything.
        QVERIFY(window->isRunning());
        window->cancel();
        finished(window);
        const int judged = window->model()->rowCount();
        // QVERIFY2 prints how many files had been judged if cancelling did not cut the run short.
        QVERIFY2(judged < 1000, qPrintable(QString::number(judged)));
        // Every copy is the same lap, so the status is expected to count all judged files as
        // passed and none as failed.
        QCOMPARE(window->statusText(),
                 QStringLiteral("Cancelled after %1 of 1000 files: %1 passed, 0 failed").arg(judged));
    }

    void a_refused_rules_file_opens_no_window() {
        const QString bad = dir() + "/bad.toml";
        QFile f(bad);
        f.open(QIODevice::WriteOnly);
        f.write("[[rule]]\nkey = \"car_powr\"\nmax = 1\n");
        f.close();
        // The refusal returns no window and reports through the scripted error box.
        QVERIFY(!m_app->startRound(bad, {round_folder()}));
        QCOMPARE(m_dialogs->errors, QStringList{"rules " + bad + ":2:7: 'car_powr' is not a key the analyser writes"});
        QDir().mkpath(dir() + "/empty");  // a folder without game files
        // A valid rules file with a folder that holds no game file is refused as well, with its
        // own message.
        QVERIFY(!m_app->startRound(rules(), {dir() + "/empty"}));
        QCOMPARE(m_dialogs->errors.back(), QStringLiteral("There is no game file to check."));
        // Neither refusal may leave a results window behind.
        QVERIFY(m_app->mainWindow()->roundWindows().isEmpty());
    }

    void export_writes_the_consoles_results_whole() {
        RoundWindow* window = finished(m_app->startRound(rules(), {round_folder()}));
        QVERIFY(window);
        const QString csv = dir() + "/results.csv";
        // An existing file with other content: the export has to replace it entirely, not append
        // to it or keep part of it.
        QFile old(csv);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("earlier results");
        old.close();

        m_dialogs->save_answer = csv;
        window->exportResults();
        QVERIFY(m_dialogs->errors.isEmpty());
        // The written bytes must equal results_csv of the model's ranking exactly, so nothing of
        // "earlier results" may survive.
        QCOMPARE(read_file(csv), QByteArray::fromStdString(quelbix::results_csv(window->model()->ranking())));
        QVERIFY(read_file(csv).startsWith("track,position,driver,"));

        const QString html = dir() + "/results.html";
        // writeResults returns an empty string on success and picks the format from the file's
        // suffix.
        QCOMPARE(window->writeResults(html), QString());
        // The round's title reaches the HTML with its markup characters escaped.
        QVERIFY(read_file(html).contains("<title>Round &lt;b&gt;3&lt;/b&gt;</title>"));

        // A failed write leaves nothing behind and says why.
        m_dialogs->save_answer = dir() + "/missing/results.csv";
        window->exportResults();
        // Only one error box: the refused .txt suffix below is reported through writeResults'
        // return value.
        QCOMPARE(m_dialogs->errors.size(), 1);
        QVERIFY(m_dialogs->errors.front().contains("No such file or directory"));
        QVERIFY(window->writeResults(dir() + "/results.txt").contains(".csv, .html or .json"));
        // Only the two exports that succeeded exist; no partial or temporary file from the failed
        // writes is left, since "results*" would match one.
        QStringList left = QDir(dir()).entryList({"results*"}, QDir::Files);
        QCOMPARE(left, (QStringList{"results.csv", "results.html"}));
    }

    void the_results_window_is_a_window_like_the_documents() {
        MainWindow& frame = *m_app->mainWindow();
        // A document window is opened first so that the Window menu has two entries to list.
        QVERIFY(m_app->openDocument(
            write_file(dir(), "a.hlf", builder::hotlap_submission_file(builder::league_round_submissions()[0]))));
        RoundWindow* window = finished(m_app->startRound(rules(), {round_folder()}));
        QVERIFY(window);
        // With a results window active the main window shows the same five menus as for a
        // document.
        QCOMPARE(frame.currentMenus().size(), 5);  // the document menus, Window among them
        QMenu* window_menu = frame.currentMenus()[3];
        QCOMPARE(window_menu->title(), QStringLiteral("&Window"));
        // Emitting aboutToShow makes the menu rebuild its list of open windows before the actions
        // are read.
        emit window_menu->aboutToShow();
        QStringList listed;
        for (QAction* a : window_menu->actions())
            if (a->isCheckable()) listed << a->text() + (a->isChecked() ? " *" : "");
        QCOMPARE(listed, (QStringList{"&1 a.hlf", "&2 Round: Round <b>3</b> *"}));
        frame.updateCommandStates();
        const MainWindow::Commands& c = frame.commands();
        // With two windows open, closing, arranging and switching windows must all be possible.
        for (QAction* command : {c.close, c.cascade, c.tile, c.nextWindow, c.previousWindow})
            QVERIFY2(command->isEnabled(), qPrintable(command->text()));
        // Closing one window after the other never stalls on the results.
        for (int left = 2; left > 0; --left) {
            // Each close of the active window has to take effect even though the results window
            // was the last opened; QTRY_COMPARE polls until the count drops.
            frame.commands().close->trigger();
            QTRY_COMPARE(frame.findChild<QMdiArea*>()->subWindowList().size(), left - 1);
        }
        // With no window left only three menus remain and Close is disabled.
        QTRY_COMPARE(frame.currentMenus().size(), 3);
        QVERIFY(!frame.commands().close->isEnabled());
    }

    void a_drivers_slower_lap_says_why_it_is_not_ranked() {
        // Adds Ben Hollister's second lap, which at 1:11.187 is faster than his first and than
        // Aron Vestergaard's.
        const QString folder = round_folder();
        for (const auto& s : builder::league_round_submissions())
            if (s.file == "ben_hollister_2.hlf")
                write_file(folder, QString::fromStdString(s.file), builder::hotlap_submission_file(s));
        RoundWindow* window = finished(m_app->startRound(rules(), {folder}));
        QVERIFY(window);
        using C = RoundResultsModel;
        const RoundResultsModel& model = *window->model();
        QCOMPARE(column(model, C::driver),
                 QStringLiteral("Aron Vestergaard|Ben Hollister|Ben Hollister|Kai Lindqvist"));
        // Aron's gap is 1:11.299 − 1:11.187 = 0.112 s; Ben's first file is kept as a row but gets
        // no position, and the failed Kai row has no gap.
        QCOMPARE(column(model, C::gap), QStringLiteral("P2  +0.112|not the driver's best|P1|"));
        // The file's whole path, in the cell (elided in the middle) and its tool tip.
        const QString path = QDir::toNativeSeparators(folder + "/ben_hollister.hlf");
        // Row 1 is ben_hollister.hlf; the cell holds the full native path, which the table elides
        // in the middle to fit the column.
        QCOMPARE(model.index(1, C::file).data().toString(), path);
        QVERIFY(model.index(1, C::file).data(Qt::ToolTipRole).toString().contains(path));
        QCOMPARE(window->table()->textElideMode(), Qt::ElideMiddle);
    }

    void a_refused_rules_file_keeps_the_dialog_and_its_entries() {
        const QString bad = dir() + "/bad.toml";
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("title = \"x\"\n[[rule]]\nkey = \"car_powr\"\nmax = 1\n");
        f.close();
        const QString folder = round_folder();
        // The dialog asks this callback about the rules path when accepted; a non-empty answer is
        // the refusal text, and here only bad.toml is refused.
        RoundRequestDialog dialog(*m_settings, [](const QString& path) {
            return path.endsWith("bad.toml") ? QStringLiteral("rules refused") : QString();
        });
        dialog.rulesEdit()->setText(bad);
        dialog.paths()->addItem(folder);
        dialog.show();
        // Accepting with refused rules must keep the dialog open, show the refusal and leave the
        // listed folder in place.
        dialog.accept();
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.refusal(), QStringLiteral("rules refused"));
        QCOMPARE(dialog.paths()->count(), 1);
        QVERIFY(dialog.findChild<QLabel*>() != nullptr);
        dialog.rulesEdit()->setText(rules());
        // With an accepted rules file the dialog closes with Accepted and stores the path in the
        // settings.
        dialog.accept();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // The next request starts with the rules file accepted last.
        RoundRequestDialog again(*m_settings, {});
        QCOMPARE(again.rulesEdit()->text(), rules());
        // "&Rules file:" is a label with its buddy, not a literal ampersand.
        bool buddy = false;
        for (QLabel* label : again.findChildren<QLabel*>())
            if (label->text() == QStringLiteral("&Rules file:")) buddy = label->buddy() == again.rulesEdit();
        QVERIFY(buddy);

        // Through the program: the scripted dialog is told the refusal.
        m_dialogs->round_answer = RoundRequest{bad, {folder}};
        // ScriptedDialogs::check_round hands the rules path to the application's refusal callback
        // and returns nothing when that refuses, so no window may open.
        m_app->mainWindow()->commands().checkRound->trigger();
        QVERIFY(m_dialogs->round_refusal.contains("car_powr"));
        QVERIFY(m_app->mainWindow()->roundWindows().isEmpty());
    }

    void export_starts_in_the_folder_and_format_of_the_last() {
        RoundWindow* window = finished(m_app->startRound(rules(), {round_folder()}));
        QVERIFY(window);
        QDir().mkpath(dir() + "/out");
        // The first export goes to a subfolder as JSON, so the second proposal can be checked for
        // folder and format carried over.
        m_dialogs->save_answer = dir() + "/out/r.json";
        window->exportResults();
        QVERIFY(QFileInfo(m_dialogs->save_proposed).absolutePath() != dir());  // not the rules file's folder
        // With nothing exported before, the proposal is HTML and its name is built from the rules
        // file's base name, rules.
        QVERIFY(m_dialogs->save_proposed.endsWith("rules_results.html"));
        window->exportResults();
        // The second proposal keeps the folder and format of the first save: out/ and .json.
        QCOMPARE(m_dialogs->save_proposed, dir() + "/out/rules_results.json");
        QCOMPARE(m_dialogs->save_suffix, QStringLiteral("json"));
        QVERIFY(m_dialogs->save_filter.startsWith("JSON document"));
    }

    // What an organiser takes away: the standings in order, every broken
    // rule in full, the rows for a spreadsheet or on paper, and two laps
    // side by side.
    void organisers_get_the_standings_in_full_to_copy_print_and_compare() {
        const QString folder = round_folder();
        for (const auto& s : builder::league_round_submissions())
            if (s.file == "ben_hollister_2.hlf")
                write_file(folder, QString::fromStdString(s.file), builder::hotlap_submission_file(s));
        const QString two_rules = dir() + "/two.toml";
        QFile f(two_rules);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Two rules on the same key, 855 and 860; Kai's 871 breaks both, which gives a cell with
        // more than one broken rule.
        f.write(
            "title = \"Round 4\"\n[[rule]]\nkey = \"car_power\"\nmax = 855\nmessage = \"at most 855 BHP\"\n"
            "[[rule]]\nkey = \"car_power\"\nmax = 860\nmessage = \"at most 860 BHP\"\n");
        f.close();
        RoundWindow* window = finished(m_app->startRound(two_rules, {folder}));
        QVERIFY(window);
        using C = RoundResultsModel;
        // Standings first: the track's ranking, then the driver's slower lap,
        // then the failed file.
        QCOMPARE(column(*window->sortedModel(), C::driver),
                 QStringLiteral("Ben Hollister|Aron Vestergaard|Ben Hollister|Kai Lindqvist"));
        // The sorting proxy's own order differs from the model's: the track's ranking first (Ben's
        // faster lap, then Aron), then Ben's slower lap, then the failed file.
        QCOMPARE(column(*window->sortedModel(), C::gap), QStringLiteral("P1|P2  +0.112|not the driver's best|"));
        const QModelIndex kai = window->sortedModel()->index(3, C::broken);
        // The cell shows the first broken rule and counts the rest; full_text_role joins all of
        // them with "; ".
        QCOMPARE(kai.data().toString(), QStringLiteral("car_power = 871 (max 855): at most 855 BHP (and 1 more)"));
        QCOMPARE(
            kai.data(full_text_role).toString(),
            QStringLiteral("car_power = 871 (max 855): at most 855 BHP; car_power = 871 (max 860): at most 860 BHP"));

        // The selected file's details, every rule on a line of its own.
        window->table()->selectRow(3);
        const QString details = window->details()->toPlainText();
        QVERIFY2(details.contains(QDir::toNativeSeparators(folder + "/kai_lindqvist.hlf")), qPrintable(details));
        QVERIFY(details.contains(QStringLiteral(
            "\ncar_power = 871 (max 855): at most 855 BHP\ncar_power = 871 (max 860): at most 860 BHP")));

        // Copy: every row when none is selected, tab-separated, in the table's order.
        window->table()->clearSelection();
        window->copyResults();
        const QStringList copied = QApplication::clipboard()->text().split(u'\n');
        // Four rows plus the heading, each ending in a newline, so splitting leaves an empty piece
        // at the end.
        QCOMPARE(copied.size(), 6);  // heading, four rows, the last line's end
        QCOMPARE(copied[0],
                 QStringLiteral("Verdict\tDriver\tTrack\tLap time\tGap\tVersion\tAids on\tBroken rules\tFile"));
        // Rows come in the proxy's order, so Ben Hollister's faster lap is the first row after the
        // heading.
        QVERIFY(copied[1].startsWith(QStringLiteral("passed\tBen Hollister\tA1-Ring\t1:11.187\tP1\t")));
        // The copied row for Kai holds the full broken-rule text, not the shortened cell.
        QVERIFY(copied[4].contains(QStringLiteral("at most 855 BHP; car_power = 871 (max 860): at most 860 BHP\t")));
        // The main window's Copy and Print serve the results window.
        MainWindow& frame = *m_app->mainWindow();
        // Command states are recomputed before they are read, so they reflect the active results
        // window.
        frame.updateCommandStates();
        QVERIFY(frame.commands().copy->isEnabled());
        QVERIFY(frame.commands().print->isEnabled());
        // Clearing the clipboard first shows that the main window's Copy itself produced the six
        // pieces.
        QApplication::clipboard()->clear();
        frame.commands().copy->trigger();
        QCOMPARE(QApplication::clipboard()->text().split(u'\n').size(), 6);

        // Print: the same table on paper, the rules in full.
        const PrintTable table = print_table_of(*window->table(), 2);
        // The printed table has the same four rows as the view, and its last row carries both
        // broken rules in full.
        QCOMPARE(table.rows.size(), 4);
        QVERIFY(table.rows[3].join(u'|').contains(QStringLiteral("at most 860 BHP")));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir() + "/round.pdf");
        QVERIFY(window->print(printer));
        // A PDF file starts with "%PDF", which shows the printer actually wrote the document.
        QVERIFY(read_file(dir() + "/round.pdf").startsWith("%PDF"));

        // Compare With...: one lap with its track's leader; the leader alone.
        window->table()->selectRow(1);
        // Row 1 of the proxy order is Aron Vestergaard's lap, given after the track leader's file.
        QCOMPARE(window->compareFiles(),
                 (QStringList{folder + "/ben_hollister_2.hlf", folder + "/aron_vestergaard.hlf"}));
        window->table()->selectRow(0);
        // Selecting the leader itself gives only its own file.
        QCOMPARE(window->compareFiles(), QStringList{folder + "/ben_hollister_2.hlf"});
        // Emitting the signal directly lets the main window's handling be checked without a menu.
        emit window->compareRequested(QStringList{folder + "/ben_hollister_2.hlf", folder + "/aron_vestergaard.hlf"});
        QCOMPARE(frame.compareWindows().size(), 1);
        QCOMPARE(frame.compareWindows().front()->model().sources().size(), 2);
        QCOMPARE(frame.compareWindows().front()->model().choices().size(), 2);
    }

    void check_on_the_command_line_opens_the_results_window() {
        // init has already started an application without arguments, so it is replaced by one
        // started with the check on its command line.
        m_app.reset();
        m_app = std::make_unique<Application>(*m_settings, *m_dialogs);
        QVERIFY(m_app->start({"--check=" + rules(), round_folder()}));
        QCOMPARE(m_app->mainWindow()->roundWindows().size(), 1);
        // The check started from the command line judges the same three game files as the menu
        // command.
        QCOMPARE(finished(m_app->mainWindow()->roundWindows().front())->model()->rowCount(), 3);
    }
};

// Creates the QApplication and runs every private slot, with init and cleanup around each.
QTEST_MAIN(RoundWindowTest)
#include "round_window_test.moc"
