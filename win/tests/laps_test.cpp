// The Laps page of a document whose file has an extended lap log: the table
// model's rows and values, the chart's series and points, the legend that
// hides and shows a car, sorting, and the frames with and without the page.
#include <QChart>
#include <QComboBox>
#include <QListWidget>
#include <QLineSeries>
#include <QScatterSeries>
#include <QSettings>
#include <QSortFilterProxyModel>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QValueAxis>

#include "child_frame.h"
#include "command_ids.h"
#include "gamefile_builder.h"
#include "laps_chart.h"
#include "laps_model.h"
#include "laps_page.h"
#include "main_frame.h"
#include "qbv_app.h"
#include "qbv_doc.h"
#include "qbv_view.h"
#include "sample_files.h"
#include "scripted_dialogs.h"
#include "test_files.h"

using namespace quelbixw;
using namespace quelbixw::testing;
namespace builder = quelbix::builder;

namespace {

std::vector<uint8_t> race_sample() {
    for (const auto& sample : builder::sample_files())
        if (sample.name == "gp4_100_race_searched.cha") return sample.bytes;
    return {};
}

// The row of the model whose cells in `column` read `text`, or -1.
int row_with(const QAbstractItemModel& model, int column, const QString& text, int from = 0) {
    for (int row = from; row < model.rowCount(); ++row)
        if (model.index(row, column).data().toString() == text) return row;
    return -1;
}

QString cell(const QAbstractItemModel& model, int row, int column) { return model.index(row, column).data().toString(); }

}  // namespace

class LapsTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString dir() const { return m_dir->path(); }
    std::unique_ptr<CQBVDoc> open(const QString& name, const std::vector<uint8_t>& bytes, ScriptedDialogs& dialogs) {
        auto doc = std::make_unique<CQBVDoc>(dialogs);
        if (!doc->OnOpenDocument(write_file(dir(), name, bytes))) return nullptr;
        return doc;
    }

private slots:
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }

    // Three laps of 22 cars: car 3 pits at the end of lap 2 and leaves on
    // tyre set 3, car 9 crashes in lap 3; car 1 alone carries the player flag.
    void table_rows_and_values_of_the_race_sample() {
        ScriptedDialogs dialogs;
        const auto doc = open("race.cha", race_sample(), dialogs);
        QVERIFY(doc);
        QVERIFY(doc->LapLog().present);
        LapsTableModel model(doc->LapLog().entries);
        QCOMPARE(model.rowCount(), 67);  // 65 laps, a crash and a pit-out

        using C = LapsTableModel;
        const int marked = 0;
        QCOMPARE(cell(model, marked, C::kind), QStringLiteral("lap"));
        QCOMPARE(cell(model, marked, C::driver), QStringLiteral("Aron Vestergaard"));
        QCOMPARE(cell(model, marked, C::marked), QStringLiteral("yes"));
        QCOMPARE(cell(model, marked, C::lap), QStringLiteral("0"));
        QCOMPARE(cell(model, marked, C::fuel), QStringLiteral("27.1"));  // 1736 / 64
        QCOMPARE(cell(model, marked, C::lap_time), QStringLiteral("1:28.248"));
        QCOMPARE(cell(model, marked, C::avg_percent), QStringLiteral("0"));  // a race's opening lap has none
        QCOMPARE(cell(model, marked, C::wear_lf), QStringLiteral("0.00"));
        QCOMPARE(cell(model, 22, C::avg_percent), QStringLiteral("11"));      // car 1, lap 2
        const int unmarked = 1;
        QCOMPARE(cell(model, unmarked, C::marked), QString());
        QCOMPARE(cell(model, unmarked, C::avg_percent), QString());  // marked cars only
        QCOMPARE(cell(model, unmarked, C::wear_lf), QStringLiteral("0.00"));

        const int pit_in = row_with(model, C::kind, "pit in");
        QVERIFY(pit_in >= 0);
        QCOMPARE(cell(model, pit_in, C::car), QStringLiteral("3"));
        QCOMPARE(cell(model, pit_in, C::lap), QStringLiteral("1"));
        const int pit_out = row_with(model, C::kind, "pit out");
        QCOMPARE(pit_out, pit_in + 1);
        QCOMPARE(cell(model, pit_out, C::tyre_set), QStringLiteral("3"));
        QCOMPARE(cell(model, pit_out, C::lap_time), QString());
        const int crash = row_with(model, C::kind, "crash");
        QCOMPARE(cell(model, crash, C::car), QStringLiteral("9"));
        QCOMPARE(cell(model, crash, C::segment), QStringLiteral("677"));
        QCOMPARE(cell(model, crash, C::fuel), QString());

        // Log 1.03 of add-on 4.02 records tyre wear, but no speeds and no kerbs.
        QVERIFY(model.has_values(C::wear_lr));
        QVERIFY(!model.has_values(C::min_speed));
        QVERIFY(!model.has_values(C::no_kerbs));
    }

    void sorting_goes_by_value_and_absent_values_last() {
        ScriptedDialogs dialogs;
        const auto doc = open("race.cha", race_sample(), dialogs);
        QVERIFY(doc);
        LapsPage page(doc->LapLog());
        QSortFilterProxyModel& sorted = *page.SortedModel();
        page.Table()->sortByColumn(LapsTableModel::lap_time, Qt::AscendingOrder);
        QCOMPARE(cell(sorted, 0, LapsTableModel::lap_time), QStringLiteral("1:24.285"));  // car 1, lap 2
        QCOMPARE(cell(sorted, 0, LapsTableModel::car), QStringLiteral("1"));
        // The crash and the pit-out have no lap time: they come last.
        QCOMPARE(cell(sorted, sorted.rowCount() - 1, LapsTableModel::lap_time), QString());
        page.Table()->sortByColumn(LapsTableModel::car, Qt::DescendingOrder);
        QCOMPARE(cell(sorted, 0, LapsTableModel::car), QStringLiteral("22"));
        page.Table()->sortByColumn(LapsTableModel::driver, Qt::AscendingOrder);
        QCOMPARE(cell(sorted, 0, LapsTableModel::driver), QStringLiteral("Aron Vestergaard"));
    }

    void chart_draws_a_line_per_car_and_marks_the_stops_and_the_crash() {
        ScriptedDialogs dialogs;
        const auto doc = open("race.cha", race_sample(), dialogs);
        QVERIFY(doc);
        LapsChart chart(doc->LapLog());
        const auto series = chart.Chart()->series();
        QCOMPARE(series.size(), 22 + 3);
        QLineSeries* car1 = chart.CarSeries(1);
        QVERIFY(car1);
        QCOMPARE(car1->count(), 3);
        QCOMPARE(car1->at(1), QPointF(2, 84.285));
        QVERIFY(car1->pen().widthF() > chart.CarSeries(2)->pen().widthF());  // the marked car stands out
        QCOMPARE(chart.CarSeries(9)->count(), 2);  // crashed in lap 3

        const LapChartData data = lap_chart_data(doc->LapLog(), ChartQuantity::lap_time);
        QCOMPARE(data.pit_in.size(), 1);
        QCOMPARE(data.pit_in[0].x(), 2.0);
        QCOMPARE(data.pit_out.size(), 1);
        QCOMPARE(data.pit_out[0].x(), 2.5);  // leaving the pits, half a lap on
        QCOMPARE(data.crash.size(), 1);
        QCOMPARE(data.crash[0], QPointF(3, chart.CarSeries(9)->at(1).y()));

        // Another quantity: positions, 1 at the top.
        chart.QuantityChoice()->setCurrentIndex(static_cast<int>(ChartQuantity::position));
        QCOMPARE(chart.Quantity(), ChartQuantity::position);
        QCOMPARE(chart.CarSeries(5)->at(0), QPointF(1, 5));
        auto* y = qobject_cast<QValueAxis*>(chart.Chart()->axes(Qt::Vertical).value(0));
        QVERIFY(y && y->isReverse());
    }

    void legend_hides_and_shows_a_car() {
        ScriptedDialogs dialogs;
        const auto doc = open("race.cha", race_sample(), dialogs);
        QVERIFY(doc);
        LapsChart chart(doc->LapLog());
        QListWidget* legend = chart.Legend();
        QCOMPARE(legend->count(), 25);
        QCOMPARE(legend->item(0)->text(), QStringLiteral("#1 Aron Vestergaard"));
        QVERIFY(legend->item(0)->font().bold());
        QCOMPARE(legend->item(24)->text(), QStringLiteral("Crash"));
        legend->item(0)->setCheckState(Qt::Unchecked);
        QVERIFY(!chart.CarSeries(1)->isVisible());
        QVERIFY(chart.CarSeries(2)->isVisible());
        legend->item(0)->setCheckState(Qt::Checked);
        QVERIFY(chart.CarSeries(1)->isVisible());
    }

    void names_from_files_never_become_markup() {
        CarLine line;
        line.label = QStringLiteral("#7 <b>Bold</b> <img src=x>");
        const QString tip = point_tool_tip(line, ChartQuantity::lap_time, QPointF(3, 84.5));
        QVERIFY(tip.contains(QStringLiteral("&lt;b&gt;Bold&lt;/b&gt; &lt;img src=x&gt;")));
        QVERIFY(!tip.contains(QStringLiteral("<img")));
        QVERIFY(tip.contains(QStringLiteral("lap 3: 1:24.500")));
    }

    void frames_show_a_laps_page_only_for_files_with_a_log() {
        QSettings settings(dir() + "/quelbixw.ini", QSettings::IniFormat);
        ScriptedDialogs dialogs;
        CQBVApp app(settings, dialogs);
        QVERIFY(app.InitInstance({}));
        QVERIFY(app.OpenDocumentFile(write_file(dir(), "race.cha", race_sample())));
        CChildFrame* race = app.GetMainWnd()->ActiveFrame();
        QVERIFY(race->Pages());
        QCOMPARE(race->Pages()->count(), 2);
        QCOMPARE(race->Pages()->tabText(0), QStringLiteral("Report"));
        QCOMPARE(race->Pages()->tabText(1), QStringLiteral("Laps"));
        QCOMPARE(race->Pages()->widget(0), race->GetActiveView());
        QVERIFY(race->GetLapsPage());

        QVERIFY(app.OpenDocumentFile(write_file(dir(), "lap.hla", hotlap_with_setup(builder::gp3_100, 0).file)));
        CChildFrame* hotlap = app.GetMainWnd()->ActiveFrame();
        QVERIFY(!hotlap->Pages());
        QCOMPARE(hotlap->widget(), hotlap->GetActiveView());

        // The page last chosen is where the next file with a log opens.
        race->Pages()->setCurrentIndex(1);
        app.GetMainWnd()->ActivateFrame(race);
        app.GetMainWnd()->UpdateCommandStates();
        // Export and printing keep working on the report.
        QVERIFY(app.GetMainWnd()->Action(ID_SAVE_CAR_SETUP_AS)->isEnabled());
        QVERIFY(app.GetMainWnd()->Action(ID_FILE_PRINT)->isEnabled());
        QCOMPARE(settings.value(CChildFrame::page_key).toString(), QStringLiteral("Laps"));
        QVERIFY(app.OpenDocumentFile(write_file(dir(), "again.cha", race_sample())));
        QCOMPARE(app.GetMainWnd()->ActiveFrame()->Pages()->currentIndex(), 1);
    }
};

QTEST_MAIN(LapsTest)
#include "laps_test.moc"
