// The document without widgets: loading and reporting a game file, the
// loader's errors, the open dialog's filters and car-setup export.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "state/player_setup.h"
#include "document/car_setup_export.h"
#include "gamefile_builder.h"
#include "open_filters.h"
#include "document/report_document.h"
#include "recent_files.h"
#include "sample_files.h"
#include "scripted_dialogs.h"
#include "test_files.h"
#include "document/window_sink.h"
#include "text/game_text.h"

using namespace quelbixw;
using namespace quelbixw::testing;
namespace builder = quelbix::builder;

// Each private slot is one Qt Test case, and `init` runs before every one of them, so each case
// gets a fresh temporary directory. Files written by one case therefore never show up in another
// case's directory listings.
class DocumentTest : public QObject {
    Q_OBJECT

private:
    // Replaced in every `init`. Destroying the previous `QTemporaryDir` removes the previous
    // case's directory with everything in it.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Dereferences `m_dir`, so it is valid only after `init` has run; Qt Test guarantees that
    // before each case.
    QString dir() const { return m_dir->path(); }

private slots:
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }

    // The sink joins its text chunks and turns each line feed into CR LF. For example, "a\nb",
    // "\n" and "N\xFCrburgring\n" become "a\r\nb\r\nN\xFCrburgring\r\n". The 0xFC byte is kept as
    // a single byte.
    void window_sink_writes_cr_lf_and_the_view_gets_unicode_with_line_feeds() {
        WindowSink sink;
        sink.text("a\nb");
        sink.text("\n");
        sink.text(
            "N\xFC"
            "rburgring\n");
        // The raw report is compared as bytes, so this checks both the CR LF endings and that 0xFC
        // passes through unchanged.
        QCOMPARE(QByteArray::fromStdString(sink.report()), QByteArray("a\r\nb\r\nN\xFCrburgring\r\n"));
        // For display, the CR LF pairs go back to single line feeds and the byte 0xFC is decoded
        // to U+00FC.
        QCOMPARE(report_display_text(sink.report()), QStringLiteral("a\nb\nN\u00FCrburgring\n"));
    }

    // Track index 14 is built into the hotlap, and the report line says "track 15": the report
    // counts tracks from 1.
    void opening_a_hotlap_shows_its_report() {
        const QString path = write_file(dir(), "mylap.hlo", hotlap_with_setup(builder::gp3_100, 14).file);
        ScriptedDialogs dialogs;
        ReportDocument doc(dialogs);
        // A successful open returns true and must raise no error box.
        QVERIFY(doc.openDocument(path));
        QVERIFY(dialogs.errors.isEmpty());
        // The title is the bare file name; the path name is made absolute, even if the path given
        // was not.
        QCOMPARE(doc.title(), QStringLiteral("mylap.hlo"));
        QCOMPARE(doc.pathName(), QFileInfo(path).absoluteFilePath());

        // Splitting on '\n' alone is enough because the report text carries no CR, as the last
        // check in this case confirms.
        const QStringList lines = doc.reportText().split(u'\n');
        // More than ten lines shows the whole report was produced. On failure, the message prints
        // the report text so the mismatch can be read.
        QVERIFY2(lines.size() > 10, qPrintable(doc.reportText()));
        QCOMPARE(lines[0], QStringLiteral(" GP3 1.00  Hotlap for track 15: N\u00FCrburgring"));
        QCOMPARE(lines[1], QStringLiteral("  Level: Pro -      Frame rate: 32.0 FPS"));
        QVERIFY(!doc.reportText().contains(u'\r'));
    }

    // Three ways a load can fail, each with the exact reason the loader must give. The first is
    // bytes that are no game file at all. The second is a well-formed container that holds a car
    // setup instead of a hotlap or saved game. The third is a real hotlap with one bit changed.
    void a_file_that_cannot_be_loaded_shows_the_reason_and_opens_nothing_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");
        QTest::newRow("not a game file") << QByteArray(100, 'x') << QStringLiteral("Error: not a GPx data file");
        const std::vector<uint8_t> setup = car_setup_container();
        QTest::newRow("car setup, not a hotlap or saved game")
            << QByteArray(reinterpret_cast<const char*>(setup.data()), qsizetype(setup.size()))
            << QStringLiteral("Error: not a GPx hotlap or saved game");
        std::vector<uint8_t> damaged = hotlap_with_setup(builder::gp3_100, 0).file;
        // Toggling the low bit of byte 40 keeps the file's size and layout, so this row requires
        // the loader to report the checksum error rather than a format error.
        damaged[40] ^= 0x01;
        QTest::newRow("checksum") << QByteArray(reinterpret_cast<const char*>(damaged.data()),
                                                qsizetype(damaged.size()))
                                  << QStringLiteral("Error: checksum error (file is corrupt or truncated)");
    }
    // Every row is written under a hotlap extension, so the failure has to come from the content,
    // never from the name.
    void a_file_that_cannot_be_loaded_shows_the_reason_and_opens_nothing() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        const QString path =
            write_file(dir(), "bad.hla",
                       std::span(reinterpret_cast<const uint8_t*>(bytes.constData()), std::size_t(bytes.size())));
        ScriptedDialogs dialogs;
        ReportDocument doc(dialogs);
        QVERIFY(!doc.openDocument(path));
        QCOMPARE(dialogs.errors, QStringList{QDir::toNativeSeparators(path) + u'\n' + error});  // the file, then why
        // After a failed open the document holds nothing: no game file, no path, and so no car
        // setup to export.
        QVERIFY(!doc.gameFile());
        QVERIFY(doc.pathName().isEmpty());
        QVERIFY(!doc.canSaveCarSetup());
    }

    // A file that does not exist fails before any loading. The reason text after "Cannot open the
    // file: " comes from the system, so only the prefix is checked.
    void a_missing_file_gets_the_open_failure_not_the_loader_error() {
        ScriptedDialogs dialogs;
        ReportDocument doc(dialogs);
        QVERIFY(!doc.openDocument(dir() + "/missing.hla"));
        QCOMPARE(dialogs.errors.size(), 1);
        // `toNativeSeparators` changes only slashes, so applying it to the whole expected text,
        // including the line feed, matches the message format.
        QVERIFY(dialogs.errors[0].startsWith(QDir::toNativeSeparators(dir() + "/missing.hla\nCannot open the file: ")));
    }

    // ----------------------------------------------------------- filters

    void open_dialog_filters_data() {
        QTest::addColumn<int>("number");  // 1-based, as the dialog counts
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("pattern");
        // Each row is named by its filter number. Names are read as UTF-8 so the U+00FC in a track
        // name comes through; patterns are plain ASCII.
        const auto row = [](int n, const char* name, const char* pattern) {
            QTest::addRow("%d", n) << n << QString::fromUtf8(name) << QString::fromLatin1(pattern);
        };
        // The list runs as follows. Numbers 1 to 3 are the general filters. Then come sixteen
        // "All" filters (4 to 19), sixteen saved-game filters (20 to 35) and sixteen hotlap
        // filters (36 to 51). "All Files" closes the list at 52, for 3 + 48 + 1 = 52. A "?" stands
        // for any track letter.
        row(1, "All GP3 Games", "*.hl?;*.up?;*.ra?;*.qr?;*.ch?");
        row(2, "GP3 Saved Games", "*.up?;*.ra?;*.qr?;*.ch?");
        row(3, "GP3 Hotlaps", "*.hl?");
        row(4, "All GP3 Games Melbourne", "*.hla;*.upa;*.raa;*.qra;*.cha");
        row(9, "All GP3 Games Monte Carlo", "*.hlf;*.upf;*.raf;*.qrf;*.chf");
        row(19, "All GP3 Games Suzuka", "*.hlp;*.upp;*.rap;*.qrp;*.chp");
        row(20, "GP3 Saved Games Melbourne", "*.upa;*.raa;*.qra;*.cha");
        row(22, "GP3 Saved Games Buenos Aires", "*.upc;*.rac;*.qrc;*.chc");
        row(35, "GP3 Saved Games Suzuka", "*.upp;*.rap;*.qrp;*.chp");
        row(36, "GP3 Hotlaps Melbourne", "*.hla");
        row(47, "GP3 Hotlaps Hungaroring", "*.hll");
        row(50, "GP3 Hotlaps N\u00FCrburgring", "*.hlo");
        row(51, "GP3 Hotlaps Suzuka", "*.hlp");
        row(52, "All Files (*.*)", "*.*");
    }
    // Subtracting one turns the dialog's 1-based number into a vector index. The size is checked
    // first, so the index is in range whenever the count matches.
    void open_dialog_filters() {
        QFETCH(int, number);
        QFETCH(QString, name);
        QFETCH(QString, pattern);
        const std::vector<OpenFilter> filters = game_file_filters();
        QCOMPARE(int(filters.size()), open_filter_count);
        QCOMPARE(filters[std::size_t(number - 1)].name, name);
        QCOMPARE(filters[std::size_t(number - 1)].pattern, pattern);
    }

    // Every per-track filter: the sixteen GP3 tracks by letter a to p.
    void open_dialog_filters_name_every_track() {
        // Listed in the order of their extension letters, so index i belongs to the letter 'a' +
        // i.
        const char* const tracks[16] = {"Melbourne",         "Interlagos",  "Buenos Aires",     "Imola",
                                        "Barcelona",         "Monte Carlo", "Montreal",         "Magny-Cours",
                                        "Silverstone",       "A1-Ring",     "Hockenheim",       "Hungaroring",
                                        "Spa-Francorchamps", "Monza",       "N\u00FCrburgring", "Suzuka"};
        const std::vector<OpenFilter> filters = game_file_filters();
        QCOMPARE(int(filters.size()), open_filter_count);
        for (int i = 0; i < 16; ++i) {
            const QString name = QString::fromUtf8(tracks[i]);
            // For example, i = 14 gives 'o', Nürburgring, which matches "*.hlo" in the row for
            // filter 50.
            const QChar c(u'a' + i);
            // These 0-based starts of the three blocks are the filter numbers 4, 20 and 36 minus
            // one. With i = 15 the hotlap index is 50, filter 51, Suzuka.
            const OpenFilter& all = filters[std::size_t(3 + i)];
            const OpenFilter& saved = filters[std::size_t(19 + i)];
            const OpenFilter& hotlaps = filters[std::size_t(35 + i)];
            QCOMPARE(all.name, "All GP3 Games " + name);
            QCOMPARE(all.pattern, QStringLiteral("*.hl%1;*.up%1;*.ra%1;*.qr%1;*.ch%1").arg(c));
            QCOMPARE(saved.name, "GP3 Saved Games " + name);
            QCOMPARE(saved.pattern, QStringLiteral("*.up%1;*.ra%1;*.qr%1;*.ch%1").arg(c));
            QCOMPARE(hotlaps.name, "GP3 Hotlaps " + name);
            QCOMPARE(hotlaps.pattern, QStringLiteral("*.hl%1").arg(c));
        }
    }

    // The dialog form appends the pattern in brackets, with each letter written as a [xX] class so
    // upper- and lower-case extensions both match. A "?" stays a wildcard, and "*.*" becomes "*"
    // so names without a dot are listed too.
    void dialog_filters_match_extensions_in_either_case() {
        const QStringList filters = dialog_name_filters(game_file_filters());
        QCOMPARE(filters.size(), open_filter_count);
        // Index 35 is filter 36, the first per-track hotlap filter.
        QCOMPARE(filters[35], QStringLiteral("GP3 Hotlaps Melbourne (*.[hH][lL][aA])"));
        QCOMPARE(filters[51], QStringLiteral("All Files (*.*) (*)"));
        // Semicolons become spaces, the separator the dialog's filter syntax uses between
        // patterns.
        QCOMPARE(dialog_pattern(QStringLiteral("*.hl?;*.up?")), QStringLiteral("*.[hH][lL]? *.[uU][pP]?"));
    }

    // The shipped samples carry the games' own names: the open dialog's
    // first filter lists every one of them.
    void the_default_filter_lists_the_shipped_samples() {
        // The first filter, "All GP3 Games", is put in dialog form and split back into separate
        // patterns so `QDir::entryList` can apply it to the samples directory, which is set at
        // build time.
        const QString first = dialog_pattern(game_file_filters().front().pattern);
        const QStringList shipped =
            QDir(QStringLiteral(QUELBIXW_EXAMPLES_DIR)).entryList(first.split(u' '), QDir::Files);
        QStringList expected;
        // The expected names are sorted so they can be compared with the directory listing without
        // depending on the order in which the generator yields them.
        for (const auto& sample : builder::sample_files()) expected << QString::fromStdString(sample.name);
        expected.sort();
        QCOMPARE(shipped, expected);
        // The "round" subdirectory must also hold more than five files the first filter shows.
        QVERIFY(QDir(QStringLiteral(QUELBIXW_EXAMPLES_DIR "/round")).entryList(first.split(u' '), QDir::Files).size() >
                5);
    }

    // The list is written through a settings object that is destroyed at the end of the inner
    // block, which writes it to the ini file. It is then read back by a fresh object, so the check
    // covers persistence and not just memory.
    void recent_files_keep_the_newest_sixteen() {
        const QString ini = dir() + "/quelbixw.ini";
        {
            QSettings settings(ini, QSettings::IniFormat);
            RecentFileList recent(settings, 16);
            // There are 17 adds with room for 16, newest first, so lap1 is pushed out by lap17.
            for (int i = 1; i <= 17; ++i) recent.add(QStringLiteral("/laps/lap%1.hla").arg(i));
            // Adding a name already listed moves it to the front without a duplicate. The list
            // becomes lap5, lap17 down to lap6, then lap4 down to lap2.
            recent.add(QStringLiteral("/laps/lap5.hla"));
            // Removing lap9 leaves 15 entries: lap5 first, lap17 second, lap2 last.
            recent.remove(QStringLiteral("/laps/lap9.hla"));
        }
        QSettings settings(ini, QSettings::IniFormat);
        const QStringList entries = RecentFileList(settings, 16).entries();
        QCOMPARE(entries.size(), 15);
        QCOMPARE(entries.first(), QStringLiteral("/laps/lap5.hla"));
        QCOMPARE(entries[1], QStringLiteral("/laps/lap17.hla"));
        QCOMPARE(entries.last(), QStringLiteral("/laps/lap2.hla"));
        QVERIFY(!entries.contains(QStringLiteral("/laps/lap1.hla")));
        QVERIFY(!entries.contains(QStringLiteral("/laps/lap9.hla")));
        // Menu text is the 1-based number with a mnemonic. Ampersands in the path are doubled so
        // they show as text rather than marking a key. Index 9 gives "1&0", with the mnemonic on
        // the 0.
        QCOMPARE(RecentFileList::menu_text(0, QStringLiteral("/laps/R&D.hla")), QStringLiteral("&1 /laps/R&&D.hla"));
        QCOMPARE(RecentFileList::menu_text(9, QStringLiteral("/a")), QStringLiteral("1&0 /a"));
    }

    // ------------------------------------------------------------ export

    void exported_setup_file_data() {
        // The magic at the start of the export differs between GP3 and GP4. `adjusted` says
        // whether fixed offsets are added to the two checksum words.
        QTest::addColumn<int>("version");
        QTest::addColumn<QByteArray>("magic");
        QTest::addColumn<bool>("adjusted");
        QTest::newRow("GP3") << builder::gp3_100 << QByteArray("\xbe\xa1\x3d\x85") << false;
        QTest::newRow("GP3 2.00") << builder::gp3_200 << QByteArray("\xbe\xa1\x3d\x85") << false;
        QTest::newRow("GP4") << builder::gp4_100 << QByteArray("\xed\xfe\xad\xab") << true;
    }
    void exported_setup_file() {
        QFETCH(int, version);
        QFETCH(QByteArray, magic);
        QFETCH(bool, adjusted);
        // The extra argument is a byte the builder puts into the hotlap; the export must copy it
        // to byte 5.
        const BuiltGame game = hotlap_with_setup(version, 0, 0x5A);
        const QString path = write_file(dir(), "mylap.hla", game.file);
        ScriptedDialogs dialogs;
        ReportDocument doc(dialogs);
        QVERIFY(doc.openDocument(path));
        QVERIFY(doc.canSaveCarSetup());

        // The scripted save dialog answers with this path, and its other fields record what it was
        // asked.
        dialogs.save_answer = dir() + "/mylap.csa";
        doc.saveCarSetupAs();
        QCOMPARE(dialogs.save_calls, 1);
        // The proposed name keeps the game file's folder and base name and swaps in "csa", since
        // track 0 maps to the letter 'a'.
        QCOMPARE(dialogs.save_proposed, QFileInfo(path).absolutePath() + "/mylap.csa");
        QCOMPARE(dialogs.save_suffix, QStringLiteral("csa"));
        QVERIFY(dialogs.save_filter.startsWith(QStringLiteral("Car Setup Files (*.CS?)")));
        QVERIFY(dialogs.messages.isEmpty());

        // The expected layout totals 92 bytes. Bytes 0 to 3 hold the magic and byte 4 holds 3.
        // Byte 5 holds the value from the hotlap, bytes 6 to 31 are zero, and bytes 32 to 87 are
        // the 56 setup bytes. Bytes 88 to 91 hold two 16-bit checksums.
        const QByteArray out = read_file(dialogs.save_answer);
        QCOMPARE(out.size(), 92);
        QCOMPARE(out.left(4), magic);
        QCOMPARE(out[4], char(3));
        QCOMPARE(out[5], char(0x5A));
        QCOMPARE(out.mid(6, 26), QByteArray(26, '\0'));
        QCOMPARE(out.mid(32, 56),
                 QByteArray(reinterpret_cast<const char*>(game.setup.data()), qsizetype(game.setup.size())));
        uint16_t a = 0, b = 0;
        // The checksums cover the first 88 bytes only, everything before the checksum words
        // themselves.
        builder::game_checksum_pair(std::span(reinterpret_cast<const uint8_t*>(out.constData()), 88), a, b);
        if (adjusted) {
            // The casts wrap the sums modulo 65536, as the stored 16-bit words do.
            a = uint16_t(a + 0x8065);
            b = uint16_t(b + 0x8465);
        }
        // Reads a little-endian word: low byte first, high byte shifted by eight.
        const auto u16_at = [&out](int pos) { return uint16_t(uint8_t(out[pos]) | uint8_t(out[pos + 1]) << 8); };
        QCOMPARE(u16_at(88), a);
        QCOMPARE(u16_at(90), b);
    }

    // A saved game that has not started reports no setup, so export is disabled. A direct call
    // must then do nothing, not even open the dialog.
    void export_is_disabled_without_a_reported_setup() {
        const QString path = write_file(dir(), "saved.upd", saved_game_not_started());
        ScriptedDialogs dialogs;
        ReportDocument doc(dialogs);
        QVERIFY(doc.openDocument(path));
        QVERIFY(!doc.canSaveCarSetup());
        doc.saveCarSetupAs();  // reached by passing the disabled state: does nothing
        QCOMPARE(dialogs.save_calls, 0);

        // A document that was never opened has no game file and must also refuse export.
        ReportDocument never_opened(dialogs);
        QVERIFY(!never_opened.canSaveCarSetup());
    }

    // The setup takes 56 bytes from its position, and export is allowed only when the data covers
    // the last of them. A data length of position + 55 is one byte short; position + 56 is exactly
    // enough.
    void export_refuses_a_setup_outside_the_data() {
        const QString path = write_file(dir(), "mylap.hla", hotlap_with_setup(builder::gp3_100, 0).file);
        ScriptedDialogs dialogs;
        ReportDocument doc(dialogs);
        QVERIFY(doc.openDocument(path));
        // The document's loaded file is changed in place. This works only because
        // `canSaveCarSetup` checks the data again on every call.
        quelbix::GameFile& f = *doc.gameFile();
        const std::optional<quelbix::PlayerSetup> setup = quelbix::player_setup(f);
        QVERIFY(setup);
        f.data_length = static_cast<int32_t>(setup->position + 55);
        QVERIFY(!doc.canSaveCarSetup());
        f.data_length = static_cast<int32_t>(setup->position + 56);
        QVERIFY(doc.canSaveCarSetup());
    }

    // `save_answer` is left unset here, so the scripted dialog answers as a cancel.
    void cancelling_the_save_dialog_writes_nothing() {
        const QString path = write_file(dir(), "mylap.hla", hotlap_with_setup(builder::gp3_100, 0).file);
        ScriptedDialogs dialogs;
        ReportDocument doc(dialogs);
        QVERIFY(doc.openDocument(path));
        doc.saveCarSetupAs();
        QCOMPARE(dialogs.save_calls, 1);
        // Only the game file is left in the folder: neither the target nor any temporary file was
        // written.
        QCOMPARE(QDir(dir()).entryList(QDir::Files), QStringList{"mylap.hla"});
    }

    // A target in a folder that does not exist cannot be written. Exactly one message must appear,
    // and it must name the file.
    void a_failed_export_reports_and_keeps_what_was_there() {
        const QString path = write_file(dir(), "mylap.hla", hotlap_with_setup(builder::gp3_100, 0).file);
        ScriptedDialogs dialogs;
        ReportDocument doc(dialogs);
        QVERIFY(doc.openDocument(path));

        dialogs.save_answer = dir() + "/no such dir/mylap.csa";
        doc.saveCarSetupAs();
        QCOMPARE(dialogs.messages.size(), 1);
        QVERIFY(dialogs.messages[0].contains(QStringLiteral("mylap.csa")));

        // The rename onto the target fails: the target stays as it was and
        // no temporary file is left behind.
        QVERIFY(QDir(dir()).mkdir("taken.csa"));
        dialogs.save_answer = dir() + "/taken.csa";
        doc.saveCarSetupAs();
        QCOMPARE(dialogs.messages.size(), 2);
        // The directory that blocked the rename is still a directory.
        QVERIFY(QFileInfo(dir() + "/taken.csa").isDir());
        // Listing files only, the single entry shows no temporary file was left.
        QCOMPARE(QDir(dir()).entryList(QDir::Files), QStringList{"mylap.hla"});
        // A failed export leaves the command available for another try.
        QVERIFY(doc.canSaveCarSetup());
    }

    // The old 500-byte file must end up exactly 92 bytes long, so nothing of its old tail may
    // remain.
    void export_replaces_an_existing_file_whole() {
        const QString path = write_file(dir(), "mylap.hla", hotlap_with_setup(builder::gp3_100, 0).file);
        const QString target = write_file(dir(), "old.csa", std::vector<uint8_t>(500, 0xEE));
        ScriptedDialogs dialogs;
        ReportDocument doc(dialogs);
        QVERIFY(doc.openDocument(path));
        dialogs.save_answer = target;
        doc.saveCarSetupAs();
        QCOMPARE(read_file(target).size(), 92);
    }

    // The extension becomes "cs" plus 'a' + the low byte of the track number, or is added when
    // there is none. For example, 0x102 has low byte 2 and gives 'c', and 25 gives 'z'. Anything
    // past 'z', such as 206, gives '_'. A dot in a folder name is not taken as the start of an
    // extension.
    void proposed_setup_name_data() {
        QTest::addColumn<QString>("game");
        QTest::addColumn<uint>("track");
        QTest::addColumn<QString>("proposed");
        QTest::newRow("track 0") << "/gp3/laps/mylap.hla" << 0u << "/gp3/laps/mylap.csa";
        QTest::newRow("track 15") << "/gp3/laps/mylap.hlp" << 15u << "/gp3/laps/mylap.csp";
        QTest::newRow("no extension") << "/gp3/laps/mylap" << 0u << "/gp3/laps/mylap.csa";
        QTest::newRow("dot in a directory") << "/gp3/v1.0/mylap" << 3u << "/gp3/v1.0/mylap.csd";
        QTest::newRow("two dots") << "/gp3/a.b.hla" << 1u << "/gp3/a.b.csb";
        QTest::newRow("low byte of the track") << "/gp3/mylap.hla" << 0x102u << "/gp3/mylap.csc";
        QTest::newRow("last letter") << "/gp3/mylap.hla" << 25u << "/gp3/mylap.csz";
        // Past z there is no letter; nothing odd may get into the name.
        QTest::newRow("no letter") << "/gp3/mylap.hla" << 206u << "/gp3/mylap.cs_";
    }
    void proposed_setup_name() {
        QFETCH(QString, game);
        QFETCH(uint, track);
        QFETCH(QString, proposed);
        // The two steps are composed as the export uses them: first the letter extension for the
        // track, then the path built from the game file's path.
        QCOMPARE(proposed_car_setup_path(game, car_setup_extension(track)), proposed);
    }
};

// Runs the cases without a GUI application object, since nothing here creates a widget.
QTEST_GUILESS_MAIN(DocumentTest)
#include "document_test.moc"
