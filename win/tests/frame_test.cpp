// The program with its windows, offscreen: start-up, opening files through
// the open dialog, activation of open files, menus and command states, the
// view font in the settings store, closing without prompts, and number
// formatting under a comma-decimal locale.
#include <QAction>
#include <QFileInfo>
#include <QFontDatabase>
#include <QMdiArea>
#include <QMenu>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "child_frame.h"
#include "command_ids.h"
#include "gamefile_builder.h"
#include "main_frame.h"
#include "names.h"
#include "open_filters.h"
#include "qbv_app.h"
#include "qbv_doc.h"
#include "qbv_view.h"
#include "scripted_dialogs.h"
#include "test_files.h"

using namespace quelbixw;
using namespace quelbixw::testing;
namespace builder = quelbix::builder;

namespace {

// The comma-decimal locale the suite runs under, or null when none is
// installed.
const char* comma_locale = nullptr;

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
    explicit Session(const QString& settings_path) : settings(settings_path, QSettings::IniFormat) {}

    bool start(const QStringList& files = {}) {
        app = std::make_unique<CQBVApp>(settings, dialogs);
        return app->InitInstance(files);
    }
    CMainFrame& frame() { return *app->GetMainWnd(); }
    QList<CChildFrame*> documents() { return frame().DocumentFrames(); }
    QStringList menu_titles() {
        QStringList titles;
        for (QMenu* menu : frame().CurrentMenus()) titles << menu->title();
        return titles;
    }

    QSettings settings;
    ScriptedDialogs dialogs;
    std::unique_ptr<CQBVApp> app;
};

QString first_line(const CChildFrame* frame) {
    return frame->GetActiveView()->toPlainText().section(u'\n', 0, 0);
}

}  // namespace

class FrameTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString dir() const { return m_dir->path(); }
    QString settings_path() const { return dir() + "/quelbixw.ini"; }
    QString hotlap(const QString& name, int track = 0, int version = builder::gp3_100) {
        return write_file(dir(), name, hotlap_with_setup(version, track).file);
    }

private slots:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        open_filter_index = 0;
    }

    void starts_with_the_main_frame_only() {
        Session s(settings_path());
        QVERIFY(s.start());
        QVERIFY(s.frame().isVisible());
        QVERIFY(s.documents().isEmpty());
        QCOMPARE(s.frame().windowTitle(), QStringLiteral("quelbixw"));
        QCOMPARE(s.menu_titles(), (QStringList{"&File", "&View", "&Help"}));
        QVERIFY(!s.frame().Action(ID_SAVE_CAR_SETUP_AS)->isEnabled());
        QVERIFY(!s.frame().Action(ID_FILE_PRINT)->isEnabled());
    }

    void a_named_file_that_cannot_be_opened_ends_the_program() {
        const QString junk = write_file(dir(), "junk.hla", std::vector<uint8_t>(100, 'x'));
        Session s(settings_path());
        QVERIFY(!s.start({junk}));
        QCOMPARE(s.dialogs.errors, QStringList{"Error: not a GPx data file"});

        Session t(settings_path());
        QVERIFY(t.start({junk, hotlap("good.hla")}));
        QCOMPARE(t.documents().size(), 1);
    }

    void opening_files_from_the_open_dialog() {
        const QString first = hotlap("first.hla", 0);
        const QString junk = write_file(dir(), "junk.hlb", std::vector<uint8_t>(100, 'x'));
        const QString second = hotlap("second.hlo", 14, builder::gp4_100);
        Session s(settings_path());
        QVERIFY(s.start());
        s.dialogs.open_answer = OpenFilesChoice{{first, junk, second}, 1};
        s.frame().Action(ID_FILE_OPEN)->trigger();

        QCOMPARE(s.dialogs.open_calls, 1);
        QCOMPARE(s.dialogs.open_filters.size(), open_filter_count);
        QCOMPARE(s.dialogs.errors, QStringList{"Error: not a GPx data file"});
        const QList<CChildFrame*> docs = s.documents();
        QCOMPARE(docs.size(), 2);
        QCOMPARE(first_line(docs[0]), QStringLiteral(" GP3 1.00  Hotlap for track 1: Melbourne"));
        QCOMPARE(first_line(docs[1]), QStringLiteral(" GP4 1.00  Hotlap for track 15: ") +
                                          QString::fromLatin1(quelbix::gp4_track_name(14)));
        for (CChildFrame* doc : docs) QCOMPARE(doc->size(), QSize(720, 480));
        QCOMPARE(docs[1]->windowTitle(), QStringLiteral("second.hlo"));
        QCOMPARE(s.frame().ActiveFrame(), docs[1]);
        QCOMPARE(s.frame().windowTitle(), QStringLiteral("quelbixw - second.hlo"));
        QCOMPARE(s.menu_titles(), (QStringList{"&File", "&Edit", "&View", "&Window", "&Help"}));
        QCOMPARE(s.app->RecentFiles().entries(),
                 (QStringList{QFileInfo(second).absoluteFilePath(), QFileInfo(first).absoluteFilePath()}));

        // Closing the last document brings back the menus without a document.
        for (CChildFrame* doc : docs) doc->close();
        QTRY_VERIFY(s.documents().isEmpty());
        QTRY_COMPARE(s.menu_titles(), (QStringList{"&File", "&View", "&Help"}));
        QCOMPARE(s.frame().windowTitle(), QStringLiteral("quelbixw"));
    }

    void the_open_dialog_starts_on_the_filter_last_confirmed() {
        Session s(settings_path());
        QVERIFY(s.start());
        s.dialogs.open_answer = OpenFilesChoice{{}, 20};
        s.app->OnOpenGameFiles();
        QCOMPARE(s.dialogs.open_start_filter, 0);
        s.dialogs.open_answer.reset();  // cancelled
        s.app->OnOpenGameFiles();
        QCOMPARE(s.dialogs.open_start_filter, 20);
        s.app->OnOpenGameFiles();
        QCOMPARE(s.dialogs.open_start_filter, 20);
        QCOMPARE(open_filter_index, 20);
    }

    void an_open_file_is_activated_not_analysed_again() {
        const QString first = hotlap("first.hla");
        const QString second = hotlap("second.hlb", 1);
        Session s(settings_path());
        QVERIFY(s.start({first, second}));
        CChildFrame* first_frame = s.documents().value(0);
        QVERIFY(first_frame);
        const QString report = first_frame->GetActiveView()->toPlainText();
        QCOMPARE(s.frame().ActiveFrame(), s.documents().value(1));

        // Were the file read again, this would be an error.
        write_file(dir(), "first.hla", std::vector<uint8_t>(100, 'x'));
        CQBVDoc* again = s.app->OpenDocumentFile(dir() + "/./first.hla");
        QCOMPARE(again, first_frame->GetActiveDocument());
        QVERIFY(s.dialogs.errors.isEmpty());
        QCOMPARE(s.documents().size(), 2);
        QCOMPARE(s.frame().ActiveFrame(), first_frame);
        QCOMPARE(first_frame->GetActiveView()->toPlainText(), report);
    }

    void typed_text_is_never_saved_or_asked_about() {
        const QString path = hotlap("mylap.hla");
        const QByteArray on_disk = read_file(path);
        Session s(settings_path());
        QVERIFY(s.start({path}));
        CQBVView* view = s.documents().value(0)->GetActiveView();
        QTest::keyClicks(view, "typed over the report");
        QVERIFY(view->document()->isModified());
        QVERIFY(view->toPlainText().contains("typed over the report"));

        s.frame().Action(ID_FILE_CLOSE)->trigger();
        QTRY_VERIFY(s.documents().isEmpty());

        QVERIFY(s.app->OpenDocumentFile(path));
        QTest::keyClicks(s.documents().value(0)->GetActiveView(), "more");
        QVERIFY(s.frame().close());
        QVERIFY(s.dialogs.errors.isEmpty() && s.dialogs.messages.isEmpty() && s.dialogs.save_calls == 0);
        QCOMPARE(read_file(path), on_disk);
    }

    void save_car_setup_follows_the_active_document() {
        const QString lap = hotlap("mylap.hla");
        const QString not_started = write_file(dir(), "saved.upd", saved_game_not_started());
        Session s(settings_path());
        QVERIFY(s.start({lap, not_started}));
        QVERIFY(QTest::qWaitForWindowActive(&s.frame()));
        QAction* save = s.frame().Action(ID_SAVE_CAR_SETUP_AS);
        QVERIFY(!save->isEnabled());
        QTest::keyClick(s.frame().ActiveFrame()->GetActiveView(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(s.dialogs.save_calls, 0);

        s.frame().ActivateFrame(s.documents().value(0));
        QVERIFY(save->isEnabled());
        QTest::keyClick(s.frame().ActiveFrame()->GetActiveView(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(s.dialogs.save_calls, 1);
        QCOMPARE(s.dialogs.save_proposed, QFileInfo(lap).absolutePath() + "/mylap.csa");
    }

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
        if (stored.isValid()) s.settings.setValue(view_font_group_key, stored);
        QVERIFY(s.start({path}));
        QFont* font = s.frame().m_pViewFont.get();
        const QFont shown = s.documents().value(0)->GetActiveView()->font();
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

    void set_font_changes_every_view_and_comes_back_after_restart() {
        const QString path = hotlap("mylap.hla");
        // A fixed-pitch face whose name has blanks.
        const QString family = QStringLiteral("DejaVu Sans Mono");
        if (!QFontDatabase::families().contains(family)) QSKIP("DejaVu Sans Mono is not installed");
        {
            Session s(settings_path());
            QVERIFY(s.start({path}));
            s.frame().Action(ID_VIEW_SET_FONT)->trigger();  // cancelled
            QCOMPARE(s.dialogs.font_calls, 1);
            QVERIFY(!s.settings.contains(view_font_group_key));

            QFont chosen(family);
            chosen.setPixelSize(20);
            chosen.setBold(true);
            s.dialogs.font_answer = chosen;
            s.frame().Action(ID_VIEW_SET_FONT)->trigger();
            QCOMPARE(s.settings.value(view_font_group_key).toString(),
                     QStringLiteral("-20,0,0,0,700,0,0,0,0,3,2,1,49,DejaVu Sans Mono"));
            const QFont shown = s.documents().value(0)->GetActiveView()->font();
            QCOMPARE(shown.family(), family);
            QCOMPARE(shown.pixelSize(), 20);
            QVERIFY(s.dialogs.errors.isEmpty());
        }
        Session restarted(settings_path());
        QVERIFY(restarted.start({path}));
        const QFont shown = restarted.documents().value(0)->GetActiveView()->font();
        QCOMPARE(shown.family(), family);
        QCOMPARE(shown.pixelSize(), 20);
        QCOMPARE(shown.weight(), QFont::Bold);
    }

    void report_numbers_keep_the_decimal_point_under_a_comma_locale() {
        if (!comma_locale) QSKIP("no comma-decimal locale installed");
        // The environment would give commas: the program must have put them back.
        const std::string pinned = std::setlocale(LC_NUMERIC, nullptr);
        std::setlocale(LC_NUMERIC, comma_locale);
        char probe[16];
        std::snprintf(probe, sizeof probe, "%.1f", 1.5);
        std::setlocale(LC_NUMERIC, pinned.c_str());
        QCOMPARE(probe, "1,5");
        QVERIFY(QString::fromLatin1(std::setlocale(LC_CTYPE, nullptr)).startsWith(QLatin1String(comma_locale).left(5)));

        // make_application() ran under the comma locale in main() below.
        Session s(settings_path());
        QVERIFY(s.start({hotlap("mylap.hla")}));
        const QString report = s.documents().value(0)->GetActiveView()->toPlainText();
        QVERIFY2(report.contains("Frame rate: 32.0 FPS"), qPrintable(report.section(u'\n', 0, 2)));
    }
};

int main(int argc, char** argv) {
    // Run as a user of a comma-decimal locale would, where one is installed.
    comma_locale = find_comma_locale();
    if (comma_locale) setenv("LC_ALL", comma_locale, 1);
    const std::unique_ptr<QApplication> app = make_application(argc, argv);
    FrameTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "frame_test.moc"
