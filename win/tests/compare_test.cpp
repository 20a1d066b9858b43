// The Compare view: its model on built files (the stints, average and
// spread of a race car, the theoretical best from each sector's best lap,
// the gaps to a reference lap at each split, files without splits or
// without a lap log), and the window the round and the Laps page open.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineSeries>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <cmath>

#include "application.h"
#include "built_race.h"
#include "compare/compare_model.h"
#include "compare/compare_window.h"
#include "document/document_window.h"
#include "document/report_document.h"
#include "gamefile_builder.h"
#include "laps/chart_view.h"
#include "laps/laps_chart.h"
#include "laps/laps_page.h"
#include "league_round.h"
#include "log_record_writer.h"
#include "main_window.h"
#include "scripted_dialogs.h"
#include "test_files.h"

using namespace quelbixw;
using namespace quelbixw::testing;
namespace builder = quelbix::builder;

namespace {

constexpr uint32_t no_time = 0x10000000;

std::vector<uint8_t> round_file(const std::string& name) {
    for (const auto& s : builder::league_round_submissions())
        if (s.file == name) return builder::hotlap_submission_file(s);
    return {};
}

// A practice session of car 1 whose sectors are each best on another lap:
// sector 1 on lap 1, sector 2 on lap 2, sector 3 on lap 3; lap 4 ends in the
// pits, lap 5 has no splits.
std::vector<uint8_t> sector_bests_file() {
    builder::GameState state(builder::gp4_100);
    state.standard_field().track_index(5).session_started(true);
    state.player_slot(0, 0).car(0, 0).id_byte(0x41);
    builder::ExtendedLog log;
    log.log_version(1, 3);
    struct Lap {
        uint32_t split1, split2, time;
        bool pits;
    };
    const Lap laps[] = {{20000, 44000, 70000, false},  // sectors 20.000 24.000 26.000
                        {20500, 44000, 69800, false},  //        20.500 23.500 25.800
                        {20400, 44300, 69900, false},  //        20.400 23.900 25.600
                        {20100, 43700, 79000, true},   //        20.100 23.600, into the pits
                        {no_time, no_time, 70100, false}};
    uint8_t lap = 1;
    for (const Lap& l : laps) {
        builder::LapFields f{.lap = lap++, .car = 0x41, .split1 = l.split1, .split2 = l.split2, .lap_time = l.time};
        if (l.pits) f.flags |= builder::lap_pit_in;
        log.append_record(builder::lap_record(f));
    }
    return builder::make_game_file(log.attach_to(state), builder::container_for(builder::gp4_100, 8));
}

// A hotlap without a lap log whose last lap is 1:22.874 with splits at
// 25.893 and 50.112, taken when the sector phase was `phase`: 2 shows both
// splits, 0 split 2 only, 1 neither.
std::vector<uint8_t> hotlap_without_log(uint8_t phase) {
    builder::GameState state(builder::gp3_100);
    state.standard_field().track_index(0).level(3).frame_time(8).hotlap(true).session_started(true);
    state.player_slot(1, 4).car(1, 4).id_byte(0x85);
    state.player_slot(0, 4).car(0, 4).id_byte(0x85).last_lap(25893, 50112, 82874).sector_phase(phase);
    return builder::make_game_file(state.bytes().span(), builder::container_for(builder::gp3_100, 14));
}

}  // namespace

class CompareTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    ScriptedDialogs m_dialogs;
    QString dir() const { return m_dir->path(); }

    CompareSource source(const QString& name, const std::vector<uint8_t>& bytes) {
        ReportDocument document(m_dialogs);
        QString failure;
        if (!document.open(write_file(dir(), name, bytes), failure)) return {};
        return compare_source(document);
    }

private slots:
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }

    // Car 1 of the built race: it stops after lap 5 and leaves on lap 6; its
    // racing laps are 2 to 4 and 7 to 14.
    void a_race_cars_stints_average_and_spread() {
        CompareModel model;
        model.addSource(source("race22.cha", builder::built_race_file()));
        const ComparedCar* car = model.car(CompareModel::key_of(1, 1));
        QVERIFY(car);
        QCOMPARE(car->laps.size(), 14);
        QVERIFY(car->lap(5)->pit_in);
        QVERIFY(!car->lap(1)->racing && !car->lap(5)->racing && !car->lap(6)->racing);  // grid, pit-in, out lap

        const CarStatistics stats = car_statistics(*car);
        QCOMPARE(stats.timed_laps, 14);
        QCOMPARE(stats.racing_laps, 11);
        QVERIFY(stats.best);
        QCOMPARE(stats.best->lap, 8);
        QCOMPARE(*stats.best->time, 71700u);
        // 72130 72160 72190, then 72280 71700 71730 71760 71790 71820 71850 71880.
        QVERIFY(std::fabs(*stats.average_ms - 791290.0 / 11) < 1e-6);
        QVERIFY(std::fabs(*stats.spread_ms - 210.967) < 0.001);
        QCOMPARE(stats.stints.size(), 2);
        QCOMPARE(stats.stints[0].first_lap, 1);
        QCOMPARE(stats.stints[0].last_lap, 5);
        QCOMPARE(stats.stints[0].racing_laps, 3);
        QCOMPARE(*stats.stints[0].average_ms, 72160.0);
        QCOMPARE(stats.stints[1].first_lap, 6);
        QCOMPARE(stats.stints[1].last_lap, 14);
        QCOMPARE(stats.stints[1].racing_laps, 8);
        QCOMPARE(*stats.stints[1].average_ms, 574810.0 / 8);

        // Car 3 stops twice: three stints. Car 9 retires in lap 6: one stint
        // to its stop after lap 5, none after it.
        QCOMPARE(car_statistics(*model.car(CompareModel::key_of(1, 3))).stints.size(), 3);
        const CarStatistics retired = car_statistics(*model.car(CompareModel::key_of(1, 9)));
        QCOMPARE(retired.stints.size(), 1);
        QCOMPARE(retired.stints[0].last_lap, 5);
    }

    void the_theoretical_best_takes_each_sector_from_its_best_lap() {
        CompareModel model;
        model.addSource(source("practice.chf", sector_bests_file()));
        const ComparedCar* car = model.car(CompareModel::key_of(1, 1));
        QVERIFY(car);
        const CarStatistics stats = car_statistics(*car);
        QCOMPARE(stats.best->lap, 2);  // the pit lap is never the best; lap 5 is slower
        QCOMPARE(stats.best_sectors[0], std::optional<uint32_t>(20000));  // lap 1
        QCOMPARE(stats.best_sectors[1], std::optional<uint32_t>(23500));  // lap 2
        QCOMPARE(stats.best_sectors[2], std::optional<uint32_t>(25600));  // lap 3, not the pit lap's
        QCOMPARE(stats.theoretical_best, std::optional<uint32_t>(69100));
        const auto sectors = car->lap(5)->sectors();
        QVERIFY(!sectors[0] && !sectors[1] && !sectors[2]);  // a lap without splits has no sectors
        QVERIFY(!car->lap(5)->split1);
        QCOMPARE(car->lap(5)->time, std::optional<uint32_t>(70100));
    }

    // Gaps at split 1, split 2 and the line: the round's laps of 1:11.299
    // (splits 21.033 and 44.205) and 1:11.187 (21.000 and 44.135).
    void gaps_to_the_reference_lap_at_each_split() {
        CompareModel model;
        const int aron = model.addSource(source("aron_vestergaard.hlf", round_file("aron_vestergaard.hlf")));
        const int ben = model.addSource(source("ben_hollister_2.hlf", round_file("ben_hollister_2.hlf")));
        QCOMPARE(model.addSource(source("aron_vestergaard.hlf", round_file("aron_vestergaard.hlf"))), aron);  // once
        QCOMPARE(model.sources().size(), 2);
        model.chooseDefault(aron);
        model.chooseDefault(ben);
        const int aron_car = CompareModel::key_of(aron, 1), ben_car = CompareModel::key_of(ben, 11);
        QVERIFY(model.isChosen(aron_car) && model.isChosen(ben_car));
        QCOMPARE(model.label(aron_car), QStringLiteral("#1 Aron Vestergaard (aron_vestergaard.hlf)"));

        // The fastest lap is the reference until another is picked.
        QCOMPARE(model.reference(), ben_car);
        QList<CompareModel::LapRow> rows = model.lapRows();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].key, aron_car);
        QCOMPARE(rows[0].gaps, (std::array<std::optional<int64_t>, 3>{33, 70, 112}));
        QVERIFY(rows[1].reference);
        QCOMPARE(rows[1].gaps, (std::array<std::optional<int64_t>, 3>{0, 0, 0}));
        QCOMPARE(rows[0].lap.sectors(), (std::array<std::optional<uint32_t>, 3>{21033, 23172, 27094}));

        model.setReference(aron_car);
        rows = model.lapRows();
        QVERIFY(rows[0].reference);
        QCOMPARE(rows[1].gaps, (std::array<std::optional<int64_t>, 3>{-33, -70, -112}));
        // The reference leaves with its car; the fastest is back.
        model.choose(aron_car, false);
        QCOMPARE(model.reference(), ben_car);
        QCOMPARE(model.pickedReference(), -1);
    }

    // A file without a log is compared on the lap its report names; a split
    // the file does not hold leaves a gap only where both laps have a time.
    void files_without_splits_or_without_a_log() {
        CompareModel model;
        const int split2_only = model.addSource(source("phase0.hln", hotlap_without_log(0)));
        const int no_splits = model.addSource(source("phase1.hln", hotlap_without_log(1)));
        const int both = model.addSource(source("phase2.hln", hotlap_without_log(2)));
        for (const int id : {split2_only, no_splits, both}) {
            QVERIFY(!model.source(id)->has_log);
            QCOMPARE(model.cars().back().laps.size(), 1);
            model.chooseDefault(id);
        }
        QCOMPARE(model.choices().size(), 3);
        const auto lap_of = [&model](int source) { return *model.car(CompareModel::key_of(source, 1))->lap(1); };
        QCOMPARE(lap_of(both).at_splits(), (std::array<std::optional<uint32_t>, 3>{25893, 50112, 82874}));
        QCOMPARE(lap_of(split2_only).at_splits(), (std::array<std::optional<uint32_t>, 3>{std::nullopt, 50112, 82874}));
        QCOMPARE(lap_of(no_splits).at_splits(),
                 (std::array<std::optional<uint32_t>, 3>{std::nullopt, std::nullopt, 82874}));
        QCOMPARE(lap_of(split2_only).sectors(),
                 (std::array<std::optional<uint32_t>, 3>{std::nullopt, std::nullopt, 32762}));
        QVERIFY(!car_statistics(*model.car(CompareModel::key_of(no_splits, 1))).theoretical_best);

        model.setReference(CompareModel::key_of(both, 1));
        for (const CompareModel::LapRow& row : model.lapRows()) {
            if (row.key == CompareModel::key_of(split2_only, 1))
                QCOMPARE(row.gaps, (std::array<std::optional<int64_t>, 3>{std::nullopt, 0, 0}));
            if (row.key == CompareModel::key_of(no_splits, 1))
                QCOMPARE(row.gaps, (std::array<std::optional<int64_t>, 3>{std::nullopt, std::nullopt, 0}));
        }
    }

    // Colours stay with their cars; laps and files come and go.
    void choosing_cars_and_laps() {
        CompareModel model;
        const int race = model.addSource(source("race22.cha", builder::built_race_file()));
        model.chooseDefault(race);
        QCOMPARE(model.choices().size(), 1);
        QCOMPARE(model.choices()[0].key, CompareModel::key_of(race, 7));  // the player's car
        QCOMPARE(model.choices()[0].lap, model.car(CompareModel::key_of(race, 7))->best()->lap);
        for (int car : {1, 2, 3}) model.choose(CompareModel::key_of(race, car), true);
        QCOMPARE(model.choice(CompareModel::key_of(race, 2))->colour, 2);
        model.choose(CompareModel::key_of(race, 1), false);
        QCOMPARE(model.choice(CompareModel::key_of(race, 2))->colour, 2);  // kept
        model.choose(CompareModel::key_of(race, 4), true);
        QCOMPARE(model.choice(CompareModel::key_of(race, 4))->colour, 1);  // the free one
        model.setLap(CompareModel::key_of(race, 4), 9);
        QCOMPARE(model.choice(CompareModel::key_of(race, 4))->lap, 9);
        model.setLap(CompareModel::key_of(race, 4), 99);  // no such lap
        QCOMPARE(model.choice(CompareModel::key_of(race, 4))->lap, 9);

        // The lap chart draws the chosen cars under their keys and colours.
        const LapChartData chart = model.lapChart();
        QCOMPARE(chart.cars.size(), 4);
        QCOMPARE(chart.cars[1].key, CompareModel::key_of(race, 2));
        QCOMPARE(chart.cars[1].colour, 2);
        for (const ChartMark& mark : chart.marks)
            QVERIFY(std::any_of(chart.cars.begin(), chart.cars.end(),
                                [&mark](const CarLine& l) { return l.key == mark.key; }));

        model.removeSource(race);
        QVERIFY(model.cars().isEmpty());
        QVERIFY(model.choices().isEmpty());
        QCOMPARE(model.reference(), -1);
    }

    // The round's Compare With... and the Laps page's Compare... open the
    // view; it charts, tabulates, exports and copies what is chosen.
    void the_compare_window() {
        QSettings settings(dir() + "/quelbixw.ini", QSettings::IniFormat);
        ScriptedDialogs dialogs;
        Application app(settings, dialogs);
        QVERIFY(app.start({}));
        MainWindow& main = *app.mainWindow();
        QVERIFY(app.openDocument(write_file(dir(), "race22.cha", builder::built_race_file())));
        DocumentWindow* race = main.activeDocumentWindow();
        race->lapsPage()->chart()->highlightCar(3);
        emit race->lapsPage()->compareRequested();
        QCOMPARE(main.compareWindows().size(), 1);
        CompareWindow& window = *main.compareWindows().front();
        QCOMPARE(window.model().choices().size(), 2);  // the player's car and the one picked
        QVERIFY(window.model().isChosen(CompareModel::key_of(1, 3)));

        // Files added to it, one that cannot be read named in a box.
        const QString aron = write_file(dir(), "aron.hlf", round_file("aron_vestergaard.hlf"));
        const QString junk = write_file(dir(), "junk.hlf", std::vector<uint8_t>(100, 'x'));
        window.addFiles({aron, junk});
        QCOMPARE(window.model().sources().size(), 2);
        QCOMPARE(dialogs.errors.size(), 1);
        QVERIFY(dialogs.errors.front().contains("junk.hlf"));
        QCOMPARE(window.model().choices().size(), 3);
        QCOMPARE(window.carList()->topLevelItemCount(), 2);
        QCOMPARE(window.carList()->topLevelItem(1)->childCount(), 1);
        QCOMPARE(window.lapTable()->rowCount(), 3);
        QCOMPARE(window.statisticsTable()->rowCount(), 3);

        // Ticking a car in the list chooses it; a click on the chart picks a lap.
        QTreeWidgetItem* car5 = window.carList()->topLevelItem(0)->child(4);
        car5->setCheckState(0, Qt::Checked);
        QVERIFY(window.model().isChosen(CompareModel::key_of(1, 5)));
        window.resize(1100, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QList<QLineSeries*> lines = window.lapScene().lines(CompareModel::key_of(1, 5));
        QVERIFY(!lines.isEmpty());
        const QPointF lap = lines.back()->at(lines.back()->count() - 1);
        const QPoint at = window.lapView()->viewportPoint(lap, lines.back());
        QTest::mouseClick(window.lapView()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QCOMPARE(window.model().choice(CompareModel::key_of(1, 5))->lap, std::lround(lap.x()));
        QVERIFY(window.lapView()->toolTipAt(at).contains(QStringLiteral("#5 Jules Armand")));

        // The splits page: the chart answers the mouse, the reference can be picked.
        window.pages()->setCurrentIndex(1);
        QVERIFY(!window.splitScene().targets().isEmpty());
        const ChartTarget target = window.splitScene().targets().back();
        QTRY_VERIFY(window.splitView()
                        ->toolTipAt(window.splitView()->viewportPoint(target.at, target.series))
                        .contains(QStringLiteral(" to ")));
        window.setReference(CompareModel::key_of(2, 1));
        QCOMPARE(window.model().reference(), CompareModel::key_of(2, 1));
        QCOMPARE(window.referenceChoice()->currentData().toInt(), CompareModel::key_of(2, 1));

        // The chart shown exports as a chart, titled, without widgets.
        QVERIFY(window.writeChart(dir() + "/splits.svg").isEmpty());
        const QString svg = QString::fromUtf8(read_file(dir() + "/splits.svg"));
        QVERIFY(svg.contains(QString::fromUtf8(">Compare \u00B7 race22.cha, aron.hlf \u00B7 A1-Ring<")));
        QVERIFY(svg.contains(QStringLiteral("(reference)")));
        QVERIFY(!svg.contains(QStringLiteral("<image")));
        QVERIFY(!svg.contains(QStringLiteral("Reference lap:")));
        window.pages()->setCurrentIndex(0);
        QVERIFY(window.writeChart(dir() + "/laps.png").isEmpty());

        // Copy gives the table shown, tab-separated.
        window.pages()->setCurrentIndex(2);
        window.copyTable();
        const QStringList copied = QApplication::clipboard()->text().split(u'\n');
        QVERIFY(copied[0].startsWith(QStringLiteral("Car\tLaps\tRacing laps\tBest\t")));
        QCOMPARE(copied.size(), 2 + window.statisticsTable()->rowCount());

        // Removing a file takes its cars out.
        window.carList()->setCurrentItem(window.carList()->topLevelItem(1));
        const int before = static_cast<int>(window.model().choices().size());
        for (QPushButton* button : window.findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("Re&move File")) button->click();
        QCOMPARE(window.model().sources().size(), 1);
        QCOMPARE(window.model().choices().size(), before - 1);
    }
};

QTEST_MAIN(CompareTest)
#include "compare_test.moc"
