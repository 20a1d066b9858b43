// The Laps page of a document whose file has an extended lap log: the table
// model's rows and values, the chart's series and points, the legend that
// hides and shows a car, sorting, and the frames with and without the page.
#include <QCategoryAxis>
#include <QChart>
#include <QCheckBox>
#include <QLabel>
#include <QComboBox>
#include <QListWidget>
#include <QPrinter>
#include <QPushButton>
#include <QLineSeries>
#include <QScatterSeries>
#include <QSettings>
#include <QSortFilterProxyModel>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QClipboard>
#include <QTest>
#include <QToolTip>
#include <QValueAxis>
#include <QWheelEvent>

#include "document/document_window.h"
#include "app_texts.h"
#include "gamefile_builder.h"
#include "built_race.h"
#include "laps/chart_palette.h"
#include "laps/chart_picture.h"
#include "laps/laps_chart.h"
#include "log_record_writer.h"
#include "laps/laps_model.h"
#include "laps/laps_page.h"
#include "print/table_printer.h"
#include "text/table_text.h"
#include "document/report_view.h"
#include "main_window.h"
#include "application.h"
#include "document/report_document.h"
#include "document/report_view.h"
#include "sample_files.h"
#include "scripted_dialogs.h"
#include "test_files.h"

using namespace quelbixw;
using namespace quelbixw::testing;
namespace builder = quelbix::builder;

namespace {

// Returns the bytes of the sample named "gp4_100_race_searched.cha" from the builder's samples, or
// an empty vector when no sample has that name.
std::vector<uint8_t> race_sample() {
    for (const auto& sample : builder::sample_files())
        if (sample.name == "gp4_100_race_searched.cha") return sample.bytes;
    return {};
}

// The row of the model whose cells in `column` read `text`, or -1.
int row_with(const QAbstractItemModel& model, int column, const QString& text, int from = 0) {
    // Scans forward from `from` and compares the display text of each cell, so a caller can pass a
    // row just past an earlier match to find the next one.
    for (int row = from; row < model.rowCount(); ++row)
        if (model.index(row, column).data().toString() == text) return row;
    return -1;
}

QString cell(const QAbstractItemModel& model, int row, int column) {
    // Reads the display role. An index outside the model is invalid, and its data() is an empty
    // QVariant, so such a cell reads as an empty string.
    return model.index(row, column).data().toString();
}

QList<ChartMark> marks_of(const LapChartData& data, MarkKind kind) {
    // Keeps the marks of one kind in the order the chart data lists them, so index 0 is the first
    // mark of that kind.
    QList<ChartMark> marks;
    for (const ChartMark& m : data.marks)
        if (m.kind == kind) marks << m;
    return marks;
}

// Every point car `car` is drawn with, over the pieces of its line.
QList<QPointF> drawn(const LapsChart& chart, int car) {
    QList<QPointF> points;
    // Appends the points of each piece in the order carLines returns them. The result is one flat
    // list, so its index counts across the breaks in the line.
    for (QLineSeries* piece : chart.carLines(car)) points << piece->points();
    return points;
}

// Rests the mouse on `at` in the chart view.
void hover(ChartView& view, QPoint at) {
    // The event has no button pressed, so the view sees a plain move, as a resting pointer would
    // make, and not a drag. The global position is mapped from the viewport so both coordinates
    // name the same spot.
    QMouseEvent move(QEvent::MouseMove, at, view.viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    // sendEvent delivers the event at once, so a caller can read the view's tool tip right after
    // this returns.
    QApplication::sendEvent(view.viewport(), &move);
}

void click(ChartView& view, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
    // Press and release at the same point with no move in between, so the view treats it as a
    // click and not as the start of a band or a pan.
    QTest::mousePress(view.viewport(), button, Qt::NoModifier, at);
    QTest::mouseRelease(view.viewport(), button, Qt::NoModifier, at);
}

QStringList tick_labels(const ChartScale& scale) {
    // Labels come in the order of scale.ticks, so comparing against a list checks both the labels
    // and their order.
    QStringList labels;
    for (const AxisTick& t : scale.ticks) labels << t.label;
    return labels;
}

}  // namespace

// Qt Test runs every private slot as a test function. init runs before each one.
class LapsTest : public QObject {
    Q_OBJECT

private:
    // Replaced in each init. The old QTemporaryDir is destroyed then, and by default it removes
    // its folder, so files written by one test do not reach the next.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString dir() const { return m_dir->path(); }
    // Writes `bytes` to `name` in the temporary folder and opens that file as a new document with
    // the given scripted dialogs. It returns null when openDocument reports failure. The name
    // matters later: titles and proposed export names are built from it.
    std::unique_ptr<ReportDocument> open(const QString& name, const std::vector<uint8_t>& bytes,
                                         ScriptedDialogs& dialogs) {
        auto doc = std::make_unique<ReportDocument>(dialogs);
        if (!doc->openDocument(write_file(dir(), name, bytes))) return nullptr;
        return doc;
    }

    // The built race's lap chart on the screen; `doc` keeps its file.
    std::unique_ptr<LapsChart> shown_race_chart(ScriptedDialogs& dialogs, std::unique_ptr<ReportDocument>& doc) {
        // The document is handed back through `doc` rather than owned here, so the caller keeps it
        // alive for as long as it uses the chart built from its lap log.
        doc = open("race22.cha", builder::built_race_file(), dialogs);
        if (!doc) return nullptr;
        auto chart = std::make_unique<LapsChart>(doc->lapLog());
        // A fixed size keeps the mapping from chart values to viewport pixels the same each time
        // the tests run.
        chart->resize(1100, 700);
        chart->show();
        // Returns null when the window is never exposed. The callers check the pointer with
        // QVERIFY before they send any mouse event.
        return QTest::qWaitForWindowExposed(chart.get()) ? std::move(chart) : nullptr;
    }

private slots:
    // A fresh folder for every test function.
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }

    // Three laps of 22 cars: car 3 pits at the end of lap 2 and leaves on
    // tyre set 3, car 9 crashes in lap 3; car 1 alone carries the player flag.
    void table_rows_and_values_of_the_race_sample() {
        ScriptedDialogs dialogs;
        // Each test opens its own document, so nothing in one test can change what another reads.
        const auto doc = open("race.cha", race_sample(), dialogs);
        QVERIFY(doc);
        QVERIFY(doc->lapLog().present);
        LapsTableModel model(doc->lapLog().entries);
        // The model is built straight from the log entries, with no page or proxy in between.
        QCOMPARE(model.rowCount(), 67);  // 65 laps, a crash and a pit-out

        using C = LapsTableModel;
        // Row 0 is the first entry of the log, and it belongs to the car that carries the player
        // flag.
        const int marked = 0;
        QCOMPARE(cell(model, marked, C::kind), QStringLiteral("lap"));
        QCOMPARE(cell(model, marked, C::driver), QStringLiteral("Aron Vestergaard"));
        QCOMPARE(cell(model, marked, C::marked), QStringLiteral("yes"));
        QCOMPARE(cell(model, marked, C::lap), QStringLiteral("1"));      // as the chart numbers it
        QCOMPARE(cell(model, marked, C::fuel), QStringLiteral("27.1"));  // 1736 / 64
        QCOMPARE(cell(model, marked, C::lap_time), QStringLiteral("1:28.248"));
        QCOMPARE(cell(model, marked, C::avg_percent), QStringLiteral("0"));  // a race's opening lap has none
        QCOMPARE(cell(model, marked, C::wear_lf), QStringLiteral("0.00"));
        // With 22 cars, rows 0 to 21 hold each car's first lap, so row 22 begins the second lap
        // with car 1.
        QCOMPARE(cell(model, 22, C::avg_percent), QStringLiteral("11"));  // car 1, lap 2
        // Row 1 is a car without the player flag. It has no average percent, but its wear is still
        // shown, because wear is filled for every car.
        const int unmarked = 1;
        QCOMPARE(cell(model, unmarked, C::marked), QString());
        QCOMPARE(cell(model, unmarked, C::avg_percent), QString());  // marked cars only
        QCOMPARE(cell(model, unmarked, C::wear_lf), QStringLiteral("0.00"));

        // row_with returns the first match. The race has only one stop, so this is car 3's pit-in.
        const int pit_in = row_with(model, C::kind, "pit in");
        QVERIFY(pit_in >= 0);
        QCOMPARE(cell(model, pit_in, C::car), QStringLiteral("3"));
        QCOMPARE(cell(model, pit_in, C::lap), QStringLiteral("2"));
        const int pit_out = row_with(model, C::kind, "pit out");
        // The pit-out entry must sit directly after its pit-in in the model's row order.
        QCOMPARE(pit_out, pit_in + 1);
        QCOMPARE(cell(model, pit_out, C::tyre_set), QStringLiteral("3"));
        // A pit-out row carries the fitted tyre set but no lap time. The crash row carries a track
        // segment but no fuel.
        QCOMPARE(cell(model, pit_out, C::lap_time), QString());
        const int crash = row_with(model, C::kind, "crash");
        QCOMPARE(cell(model, crash, C::car), QStringLiteral("9"));
        QCOMPARE(cell(model, crash, C::segment), QStringLiteral("677"));
        QCOMPARE(cell(model, crash, C::fuel), QString());

        // Log 1.03 of add-on 4.02 records tyre wear, but no speeds and no kerbs.
        QVERIFY(model.has_values(C::wear_lr));
        // has_values reports whether any row fills the column. Columns the log version leaves
        // empty report false.
        QVERIFY(!model.has_values(C::min_speed));
        QVERIFY(!model.has_values(C::no_kerbs));
    }

    void sorting_goes_by_value_and_absent_values_last() {
        ScriptedDialogs dialogs;
        const auto doc = open("race.cha", race_sample(), dialogs);
        QVERIFY(doc);
        LapsPage page(doc->lapLog(), dialogs, doc->pathName());
        // The page owns the proxy that sits between its table view and the model. sortByColumn on
        // the view drives the proxy, so rows read through `sorted` come in the order the view
        // shows.
        QSortFilterProxyModel& sorted = *page.sortedModel();
        page.table()->sortByColumn(LapsTableModel::lap_time, Qt::AscendingOrder);
        QCOMPARE(cell(sorted, 0, LapsTableModel::lap_time), QStringLiteral("1:24.285"));  // car 1, lap 2
        QCOMPARE(cell(sorted, 0, LapsTableModel::car), QStringLiteral("1"));
        // The crash and the pit-out have no lap time: they come last.
        QCOMPARE(cell(sorted, sorted.rowCount() - 1, LapsTableModel::lap_time), QString());
        // Car numbers sort as numbers, so "22" comes first when descending, not "9".
        page.table()->sortByColumn(LapsTableModel::car, Qt::DescendingOrder);
        QCOMPARE(cell(sorted, 0, LapsTableModel::car), QStringLiteral("22"));
        page.table()->sortByColumn(LapsTableModel::driver, Qt::AscendingOrder);
        QCOMPARE(cell(sorted, 0, LapsTableModel::driver), QStringLiteral("Aron Vestergaard"));
    }

    // The chart draws one line per car, made of pieces; the marks come from lap_chart_data and are
    // compared with the drawn points.
    void chart_draws_a_line_per_car_and_marks_the_stops_and_the_crash() {
        ScriptedDialogs dialogs;
        const auto doc = open("race.cha", race_sample(), dialogs);
        QVERIFY(doc);
        LapsChart chart(doc->lapLog());
        // With the default scale, car 1 still has all three of its laps drawn.
        QCOMPARE(drawn(chart, 1).size(), 3);
        // With every lap on the scale, no lap is out of range and so none breaks the line: car 1
        // becomes a single piece.
        chart.setShowAllLaps(true);
        QCOMPARE(chart.carLines(1).size(), 1);
        QCOMPARE(drawn(chart, 1).size(), 3);
        // Points are (lap, seconds): 84.285 s is the 1:24.285 that the sorting test finds fastest.
        QCOMPARE(drawn(chart, 1).at(1), QPointF(2, 84.285));
        QVERIFY(chart.carLines(1).front()->pen().widthF() >
                chart.carLines(2).front()->pen().widthF());  // the marked car
        QCOMPARE(drawn(chart, 9).size(), 2);                 // crashed in lap 3

        // The chart data is computed apart from the widget, so marks can be checked without going
        // through the series.
        const LapChartData data = lap_chart_data(doc->lapLog(), ChartQuantity::lap_time);
        const QList<ChartMark> pit_in = marks_of(data, MarkKind::pit_in);
        QCOMPARE(pit_in.size(), 1);
        // A pit-in is placed at the end of its lap, x = 2 for lap 2, while the pit-out lands half
        // a lap later.
        QCOMPARE(pit_in[0].at.x(), 2.0);
        QCOMPARE(pit_in[0].car_id, 3);
        const QList<ChartMark> pit_out = marks_of(data, MarkKind::pit_out);
        QCOMPARE(pit_out.size(), 1);
        QCOMPARE(pit_out[0].at.x(), 2.5);  // leaving the pits, half a lap on
        QCOMPARE(pit_out[0].detail, QStringLiteral("tyre set 3 fitted"));
        const QList<ChartMark> crash = marks_of(data, MarkKind::crash);
        QCOMPARE(crash.size(), 1);
        // The crash mark sits at lap 3, at the height of car 9's second and last drawn point, so
        // it ends the line.
        QCOMPARE(crash[0].at, QPointF(3, drawn(chart, 9).at(1).y()));
        // cars[0] is car 1. Its best is the 84.285 s of lap 2, the fastest lap in the whole table.
        QCOMPARE(data.cars[0].best, std::optional<double>(84.285));
        QCOMPARE(data.cars[0].best_lap, 2);

        // Another quantity: positions, 1 at the top.
        chart.quantityChoice()->setCurrentIndex(static_cast<int>(ChartQuantity::position));
        QCOMPARE(chart.quantity(), ChartQuantity::position);
        // Car 5 runs fifth on lap 1, so its first point is (1, 5).
        QCOMPARE(drawn(chart, 5).at(0), QPointF(1, 5));
        auto* y = qobject_cast<QCategoryAxis*>(chart.chart()->axes(Qt::Vertical).value(0));
        // The axis is reversed so that place 1 is on top, and it begins half a place above the
        // first place.
        QVERIFY(y && y->isReverse());
        QCOMPARE(y->min(), 0.5);
    }

    void legend_hides_and_shows_a_car() {
        ScriptedDialogs dialogs;
        const auto doc = open("race.cha", race_sample(), dialogs);
        QVERIFY(doc);
        LapsChart chart(doc->lapLog());
        QListWidget* legend = chart.legend();
        // The legend has one row per car, then one row per mark kind.
        QCOMPARE(legend->count(), 22 + mark_kind_count);  // lap 1 from the grid is off the scale
        QCOMPARE(legend->item(0)->text(), QStringLiteral("#1 Aron Vestergaard"));
        QVERIFY(legend->item(0)->font().bold());
        // Rows 0 to 21 are the cars, so row 24 is the third row of mark kinds.
        QCOMPARE(legend->item(24)->text(), QStringLiteral("Crash"));
        // Unchecking removes the car's series outright rather than hiding them, which is why
        // carLines(1) comes back empty.
        legend->item(0)->setCheckState(Qt::Unchecked);
        QVERIFY(chart.carLines(1).isEmpty());
        QVERIFY(!chart.carLines(2).isEmpty());
        legend->item(0)->setCheckState(Qt::Checked);
        QVERIFY(!chart.carLines(1).isEmpty());
    }

    // The built race: 22 cars over 14 laps of about 72 to 76 s, a standing
    // start, one or two stops a car, car 9 out in lap 6, car 14 crashing in
    // lap 10 and going on.
    void lap_times_are_scaled_to_the_racing_laps_with_m_ss_ticks() {
        ScriptedDialogs dialogs;
        const auto doc = open("race22.cha", builder::built_race_file(), dialogs);
        QVERIFY(doc);
        const LapChartData data = lap_chart_data(doc->lapLog(), ChartQuantity::lap_time);
        QCOMPARE(data.cars.size(), 22);

        // value_scale(data, false) fits the racing laps only; passing true fits every lap.
        const ChartScale racing = value_scale(data, false);
        QCOMPARE(racing.min, 71.0);
        QCOMPARE(racing.max, 76.5);  // room above the slowest racing lap for the laps off the scale
        // Ticks are one second apart and written as m:ss.
        QCOMPARE(tick_labels(racing), (QStringList{"1:11", "1:12", "1:13", "1:14", "1:15", "1:16"}));
        // Pit laps, out laps, the opening lap and the crash lap are beyond
        // it: drawn at the edge, each with a mark that keeps its true time.
        const QList<ChartMark> off = off_scale_marks(data, racing);
        QVERIFY(off.size() >= 22 + 22);  // every car's opening lap and first stop at least
        for (const ChartMark& m : off) QVERIFY(m.at.y() > racing.max);
        // Such a lap breaks the line: no piece reaches the edge.
        const CarLine& car1 = data.cars[0];
        // Car 1's opening lap, from a standing start, is the first point beyond the scale.
        QVERIFY(car1.points[0].y() > racing.max);
        // drawn_segments splits the line wherever a lap is off the scale. Each piece keeps only
        // the car's own points that lie within range, so it invents no point at the edge.
        const QList<QList<QPointF>> pieces = drawn_segments(car1, racing);
        QVERIFY(pieces.size() >= 2);  // broken by its stop
        // The first piece starts at lap 2, because lap 1 is off the scale.
        QCOMPARE(pieces[0].front(), car1.points[1]);
        for (const QList<QPointF>& piece : pieces)
            for (const QPointF& p : piece) QVERIFY(p.y() <= racing.max && car1.points.contains(p));

        const ChartScale all = value_scale(data, true);
        // With every lap fitted, no lap lies outside, so there are no off-scale marks, and the
        // span grows past 15 s to cover the pit and opening laps.
        QVERIFY(off_scale_marks(data, all).isEmpty());
        QVERIFY(all.max - all.min > 15);
        QVERIFY(tick_labels(all).contains(QStringLiteral("1:30")));

        // The widget draws the same axis and offers all laps.
        LapsChart chart(doc->lapLog());
        auto* y = qobject_cast<QCategoryAxis*>(chart.chart()->axes(Qt::Vertical).value(0));
        QVERIFY(y);
        // The widget's category axis takes its labels and its lower end from the same value_scale
        // the free functions give.
        QCOMPARE(y->categoriesLabels(), tick_labels(racing));
        QCOMPARE(y->min(), 71.0);
        // The off-scale series holds points while the racing scale applies. Checking all laps
        // refits the scale and empties it.
        QVERIFY(!chart.markSeries(MarkKind::off_scale)->points().isEmpty());
        chart.allLapsChoice()->setChecked(true);
        QVERIFY(chart.markSeries(MarkKind::off_scale)->points().isEmpty());
        QCOMPARE(chart.valueScale().max, all.max);

        // Short spans read tenths.
        LapChartData close;
        close.quantity = ChartQuantity::lap_time;
        // Two points 0.42 s apart: the ticks step in tenths, so the first label carries one
        // decimal.
        close.cars << CarLine{{}, "#1", 1, 0, {QPointF(2, 83.41), QPointF(3, 83.83)}, {true, true}, {}, 0};
        QCOMPARE(tick_labels(value_scale(close, false)).value(0), QStringLiteral("1:23.4"));
    }

    void positions_fuel_and_wear_have_readable_axes() {
        ScriptedDialogs dialogs;
        const auto doc = open("race22.cha", builder::built_race_file(), dialogs);
        QVERIFY(doc);
        const ChartScale positions = value_scale(lap_chart_data(doc->lapLog(), ChartQuantity::position), false);
        // Half a place is kept above the first place and below the last: 0.5 to 22.5 for 22 cars.
        QCOMPARE(positions.min, 0.5);
        QCOMPARE(positions.max, 22.5);
        QVERIFY(positions.reversed);
        // Ticks fall on place 1, the multiples of five and the last place. Each label is its
        // value, so every tick sits on a whole place.
        QCOMPARE(tick_labels(positions), (QStringList{"1", "5", "10", "15", "20", "22"}));
        for (const AxisTick& t : positions.ticks) QCOMPARE(t.label, QString::number(t.value));
        // A small field has every place.
        LapChartData three;
        three.quantity = ChartQuantity::position;
        // Places 1 and 3 make a three-car field, which gets a tick for every place, including the
        // 2 that no point holds.
        three.cars << CarLine{{}, "#1", 1, 0, {QPointF(1, 1), QPointF(2, 3)}, {true, true}, {}, 0};
        QCOMPARE(tick_labels(value_scale(three, false)), (QStringList{"1", "2", "3"}));

        const LapChartData wear = lap_chart_data(doc->lapLog(), ChartQuantity::tyre_wear);
        // The axis title names the unit that wear is counted in.
        QVERIFY(wear.axis_title.contains(QStringLiteral("units")));
        const ChartScale wear_scale = value_scale(wear, false);
        // The wear scale starts at zero, and its top stays between 1.0 and 2.5 for this race.
        QCOMPARE(wear_scale.min, 0.0);
        QVERIFY(wear_scale.max >= 1.0 && wear_scale.max <= 2.5);

        // Flat data: a span around the value, never below zero.
        LapChartData flat;
        flat.quantity = ChartQuantity::fuel;
        flat.cars << CarLine{{}, "#1", 1, 0, {QPointF(1, 5), QPointF(2, 5)}, {true, true}, {}, 0};
        const ChartScale fuel = value_scale(flat, false);
        QVERIFY(fuel.min < 5 && fuel.max > 5 && fuel.min >= 0);
        QVERIFY(fuel.ticks.size() >= 2);
        // All-zero values keep the bottom at 0 and still give a top above it, so the span is never
        // empty.
        flat.cars[0].points = {QPointF(1, 0), QPointF(2, 0)};
        QCOMPARE(value_scale(flat, false).min, 0.0);
        QVERIFY(value_scale(flat, false).max > 0);
    }

    // 22 colours far apart in a perceptual space, each readable on the
    // light chart and on the dark one; the second eleven dashed as well.
    void every_car_has_a_colour_of_its_own_on_light_and_dark_charts() {
        // Starts at 1, the white-to-black distance checked below, and keeps the closest pair
        // found, so a failure names the two cars.
        double closest = 1;
        QString pair;
        for (int i = 0; i < palette_size; ++i)
            for (int j = i + 1; j < palette_size; ++j)
                if (const double d = oklab_distance(car_colour(i), car_colour(j)); d < closest) {
                    closest = d;
                    // Palette indices are 0-based, but the message names cars counted from 1.
                    pair = QStringLiteral("%1 and %2").arg(i + 1).arg(j + 1);
                }
        QVERIFY2(closest >= 0.12, qPrintable(QStringLiteral("cars %1 are %2 apart").arg(pair).arg(closest)));
        for (const bool dark : {false, true})
            for (int i = 0; i < palette_size; ++i) {
                // Each colour is measured against the background of both the light and the dark
                // chart colours.
                const double contrast = contrast_ratio(car_colour(i), chart_colours(dark).background);
                QVERIFY2(contrast >= 2.5, qPrintable(QStringLiteral("car %1 on the %2 chart: %3")
                                                         .arg(i + 1)
                                                         .arg(dark ? "dark" : "light")
                                                         .arg(contrast)));
            }
        // The measures themselves: white and black are 1 apart in OKLab and
        // 21:1 in contrast; a step of one grey level is far below what the
        // eye tells apart.
        QVERIFY(std::fabs(oklab_distance(Qt::white, Qt::black) - 1.0) < 1e-3);
        QVERIFY(std::fabs(contrast_ratio(Qt::white, Qt::black) - 21.0) < 1e-6);
        QVERIFY(oklab_distance(QColor(128, 128, 128), QColor(129, 129, 129)) < 0.01);
        // Index 0 is solid and index 21 dashed, the first and last of the 22.
        QCOMPARE(car_dash(0), Qt::SolidLine);
        QCOMPARE(car_dash(21), Qt::DashLine);

        ScriptedDialogs dialogs;
        const auto doc = open("race22.cha", builder::built_race_file(), dialogs);
        QVERIFY(doc);
        LapsChart chart(doc->lapLog());
        // Takes the pen colour of each car's first piece; 22 distinct RGB values mean no two cars
        // share a colour.
        QSet<QRgb> drawn_colours;
        for (const CarLine& line : chart.data().cars)
            drawn_colours.insert(chart.carLines(line.key).front()->pen().color().rgb());
        QCOMPARE(drawn_colours.size(), 22);
        QVERIFY(chart.carLines(7).front()->pen().widthF() > chart.carLines(8).front()->pen().widthF());  // the player

        // A dark palette draws a dark chart.
        QCOMPARE(chart.chart()->backgroundBrush().color(), chart_colours(false).background);
        QPalette dark = chart.palette();
        // A dark window colour with light text makes the chart switch to the dark background and
        // the dark mark border.
        dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
        dark.setColor(QPalette::WindowText, QColor(0xE0, 0xE0, 0xE0));
        chart.setPalette(dark);
        QCOMPARE(chart.chart()->backgroundBrush().color(), chart_colours(true).background);
        QCOMPARE(chart.markSeries(MarkKind::crash)->borderColor(), chart_colours(true).mark_border);
    }

    void marks_are_hidden_with_their_car_and_one_car_can_be_shown_alone() {
        ScriptedDialogs dialogs;
        const auto doc = open("race22.cha", builder::built_race_file(), dialogs);
        QVERIFY(doc);
        LapsChart chart(doc->lapLog());
        // Counts the shown marks of one car over every mark kind.
        const auto marks_of_car = [&chart](int car) {
            int n = 0;
            for (int k = 0; k < mark_kind_count; ++k)
                for (const ChartMark& m : chart.shownMarks(static_cast<MarkKind>(k))) n += m.car_id == car ? 1 : 0;
            return n;
        };
        // Sums the points in every mark series, whatever their car.
        const auto all_points = [&chart] {
            qsizetype n = 0;
            for (int k = 0; k < mark_kind_count; ++k) n += chart.markSeries(static_cast<MarkKind>(k))->count();
            return n;
        };
        QVERIFY(marks_of_car(9) > 0);  // its crash
        // The built race has two crashes: car 9 and car 14.
        QCOMPARE(chart.shownMarks(MarkKind::crash).size(), 2);
        const qsizetype everything = all_points();

        // Legend rows follow car numbers, so row 8 is car 9. Hiding it takes away its marks along
        // with its line.
        chart.legend()->item(8)->setCheckState(Qt::Unchecked);  // car 9
        QVERIFY(chart.carLines(9).isEmpty());
        QCOMPARE(marks_of_car(9), 0);
        QCOMPARE(chart.shownMarks(MarkKind::crash).size(), 1);
        QVERIFY(all_points() < everything);

        // showOnlyCar hides every other car and updates the legend's check boxes to match.
        chart.showOnlyCar(14);
        for (const CarLine& line : chart.data().cars) QCOMPARE(!chart.carLines(line.key).isEmpty(), line.key == 14);
        for (int k = 0; k < mark_kind_count; ++k)
            for (const ChartMark& m : chart.shownMarks(static_cast<MarkKind>(k))) QCOMPARE(m.car_id, 14);
        QVERIFY(marks_of_car(14) > 0);
        QCOMPARE(chart.legend()->item(13)->checkState(), Qt::Checked);
        QCOMPARE(chart.legend()->item(0)->checkState(), Qt::Unchecked);

        // Hiding every car empties every mark series. Showing them all again rebuilds exactly the
        // same number of points.
        chart.hideAllCars();
        QCOMPARE(all_points(), 0);
        chart.showAllCars();
        QCOMPARE(all_points(), everything);
        QCOMPARE(chart.legend()->item(8)->checkState(), Qt::Checked);

        // A kind of mark can be hidden by its legend row too.
        QListWidgetItem* crash_row = chart.legend()->findItems(QStringLiteral("Crash"), Qt::MatchExactly).value(0);
        QVERIFY(crash_row);
        crash_row->setCheckState(Qt::Unchecked);
        // Unchecking a kind's row empties that series even though its cars stay visible.
        QCOMPARE(chart.markSeries(MarkKind::crash)->count(), 0);
        // Hidden cars stay hidden when the plot changes.
        chart.setCarVisible(3, false);
        chart.setQuantity(ChartQuantity::position);
        QVERIFY(chart.carLines(3).isEmpty());
    }

    void marks_name_the_driver_the_lap_and_what_happened() {
        ScriptedDialogs dialogs;
        const auto doc = open("race22.cha", builder::built_race_file(), dialogs);
        QVERIFY(doc);
        const LapChartData data = lap_chart_data(doc->lapLog(), ChartQuantity::lap_time);
        const ChartMark crash = marks_of(data, MarkKind::crash).value(0);
        QCOMPARE(crash.car_id, 9);
        // The tip is rich text: the car's label in bold, then what happened and where.
        QCOMPARE(mark_tool_tip(crash, ChartQuantity::lap_time),
                 QStringLiteral("<p><b>#9 Luca Benedetti</b><br/>crash in lap 6, track segment 452</p>"));
        const ChartMark pit = marks_of(data, MarkKind::pit_in).value(0);
        const CarLine& pitting =
            *std::find_if(data.cars.begin(), data.cars.end(), [&pit](const CarLine& l) { return l.key == pit.key; });
        const QString pit_tip = mark_tool_tip(pit, ChartQuantity::lap_time, &pitting);
        // Only the first digits of the pit lap's time are checked, "1:2", not its full value.
        QVERIFY2(pit_tip.contains(QStringLiteral("pit in at the end of lap %1: 1:2").arg(pit.lap)),
                 qPrintable(pit_tip));
        QVERIFY2(pit_tip.contains(QStringLiteral(" to the car's best)")), qPrintable(pit_tip));
        const ChartMark off = off_scale_marks(data, value_scale(data, false)).value(0);
        QVERIFY(mark_tool_tip(off, ChartQuantity::lap_time)
                    .contains(QStringLiteral("lap 1: 1:17.")));  // car 1 from the grid
        // A line's point gives the gap to the car's best.
        const CarLine& car1 = data.cars[0];
        // points[i] holds lap i + 1, so best_lap - 1 is the best lap's point. That point is named
        // as the car's best instead of showing a gap.
        QCOMPARE(point_tool_tip(car1, ChartQuantity::lap_time, car1.points[car1.best_lap - 1]),
                 QStringLiteral("<p><b>#1 Aron Vestergaard</b><br/>lap %1: %2<br/>the car's best lap</p>")
                     .arg(car1.best_lap)
                     .arg(chart_value_text(ChartQuantity::lap_time, *car1.best)));
        // Any other time shows a signed gap to the best with three decimals: 0.25 s above it reads
        // +0.250.
        QVERIFY(point_tool_tip(car1, ChartQuantity::lap_time, QPointF(3, *car1.best + 0.25))
                    .contains(QStringLiteral("+0.250 to the car's best (lap %1)").arg(car1.best_lap)));

        // Marks are drawn in their car's colour.
        LapsChart chart(doc->lapLog());
        const QScatterSeries* crashes = chart.markSeries(MarkKind::crash);
        QCOMPARE(crashes->markerShape(), QScatterSeries::MarkerShapeStar);
        QVERIFY(!chart.shownMarks(MarkKind::crash).isEmpty());
        // Each crash point's own colour is car_colour(key - 1), set through its point
        // configuration rather than the series colour.
        for (int i = 0; i < chart.shownMarks(MarkKind::crash).size(); ++i) {
            const int car = chart.shownMarks(MarkKind::crash)[i].key;
            QCOMPARE(crashes->pointConfiguration(i).value(QXYSeries::PointConfiguration::Color).value<QColor>(),
                     car_colour(car - 1));
        }
    }

    // The view finds what the mouse rests on by itself: every kind of mark
    // and the points of the lines answer with a tool tip.
    void every_mark_and_point_answers_a_hover() {
        ScriptedDialogs dialogs;
        std::unique_ptr<ReportDocument> doc;
        const auto shown = shown_race_chart(dialogs, doc);
        QVERIFY(shown);
        LapsChart& chart = *shown;
        ChartView& view = *chart.view();
        // For each mark kind, a phrase its tool tip must contain.
        const QList<std::pair<MarkKind, QString>> kinds = {{MarkKind::pit_in, "pit in at the end of lap"},
                                                           {MarkKind::pit_out, "pit out, starting lap"},
                                                           {MarkKind::crash, "crash in lap"},
                                                           {MarkKind::off_scale, "off the scale"}};
        for (const auto& [kind, said] : kinds) {
            QVERIFY(!chart.shownMarks(kind).isEmpty());
            // Uses the last mark of each kind, with the scene's last place for that kind, so the
            // mark and the pixel refer to the same entry.
            const ChartMark& mark = chart.shownMarks(kind).back();
            const QPoint at = view.viewportPoint(chart.scene().markPlaces(kind).back(), chart.markSeries(kind));
            // Rests the pointer a couple of pixels off the mark's centre, so the hit must allow
            // for that much.
            hover(view, at + QPoint(2, -1));
            QVERIFY2(view.shownToolTip().contains(said), qPrintable(mark_kind_name(kind) + ": " + view.shownToolTip()));
            QVERIFY(view.shownToolTip().contains(mark.label.toHtmlEscaped()));
            // The view shows its text through QToolTip, so both report the same string.
            QCOMPARE(QToolTip::text(), view.shownToolTip());
            // Moving to an empty corner clears the tip before the next kind is tried.
            hover(view, QPoint(2, 2));
        }
        // Cars stopping after the same lap have their marks side by side.
        QSet<double> places;
        int stops = 0;
        for (qsizetype i = 0; i < chart.shownMarks(MarkKind::pit_in).size(); ++i)
            if (chart.shownMarks(MarkKind::pit_in)[i].lap == 5) {
                ++stops;
                places.insert(chart.scene().markPlaces(MarkKind::pit_in)[i].x());
            }
        QVERIFY(stops > 1);
        QCOMPARE(places.size(), stops);
        // A lap on a line: its time and the gap to the car's best.
        QLineSeries* piece = chart.carLines(20).back();
        const QPointF point = piece->at(piece->count() - 1);
        hover(view, view.viewportPoint(point, piece));
        // The lap number in the tip is the point's x, rounded.
        QVERIFY2(view.shownToolTip().contains(QStringLiteral("lap %1: ").arg(std::lround(point.x()))),
                 qPrintable(view.shownToolTip()));
        // cars[19] is car 20, because the cars are held in car order.
        QVERIFY(view.shownToolTip().contains(chart.data().cars[19].label));
        QVERIFY(view.shownToolTip().contains(QStringLiteral("best")));
        // Off every target, nothing.
        hover(view, QPoint(2, 2));
        QVERIFY(view.shownToolTip().isEmpty());
    }

    // Clicking a line picks its car in chart and table; a row picks its lap.
    void picking_a_car_highlights_it_in_chart_and_table() {
        ScriptedDialogs dialogs;
        const auto doc = open("race22.cha", builder::built_race_file(), dialogs);
        QVERIFY(doc);
        LapsPage page(doc->lapLog(), dialogs, doc->pathName());
        // The page is shown at a fixed size so that clicks land on the mapped pixels.
        page.resize(1100, 800);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        LapsChart& chart = *page.chart();
        QLineSeries* piece = chart.carLines(12).front();
        const QPointF point = piece->at(0);
        // Clicking car 12's first point highlights that car in the chart and in the model, and
        // selects its lap in the table.
        click(*chart.view(), chart.view()->viewportPoint(point, piece));
        QCOMPARE(chart.highlightedCar(), 12);
        QCOMPARE(page.model()->highlightedCar(), 12);
        QVERIFY(chart.carLines(12).front()->pen().widthF() > chart.carLines(11).front()->pen().widthF());
        // The other cars are drawn with alpha 60 while one is highlighted.
        QCOMPARE(chart.carLines(11).front()->pen().color().alpha(), 60);  // the others paled
        // The table's current index is a proxy index; mapToSource turns it into the model's row so
        // the entry can be read.
        const QModelIndex current = page.sortedModel()->mapToSource(page.table()->currentIndex());
        QCOMPARE(page.model()->entry(current.row()).car_id(), 12);
        QCOMPARE(page.model()->entry(current.row()).lap_number, std::lround(point.x()));
        // The highlighted car's rows get a background colour.
        QVERIFY(page.model()->index(current.row(), 0).data(Qt::BackgroundRole).value<QColor>().isValid());
        // The legend follows: row 11 is car 12.
        QCOMPARE(chart.legend()->currentRow(), 11);

        // A row of another car rings its lap.
        const int row = page.model()->rowOf(3, 9);
        QVERIFY(row >= 0);
        page.table()->setCurrentIndex(page.sortedModel()->mapFromSource(page.model()->index(row, 0)));
        QCOMPARE(chart.highlightedCar(), 3);
        QCOMPARE(chart.scene().content().ringed, (QList<std::pair<int, int>>{{3, 9}}));
        QCOMPARE(page.model()->highlightedCar(), 3);
        // The legend picks a car as well; a click beside every line lets go.
        chart.legend()->setCurrentRow(4);
        QCOMPARE(chart.highlightedCar(), 5);
        QCOMPARE(page.model()->highlightedCar(), 5);
        // A click at (3, 3) hits no line, so the highlight goes to -1 in both the chart and the
        // model.
        click(*chart.view(), QPoint(3, 3));
        QCOMPARE(chart.highlightedCar(), -1);
        QCOMPARE(page.model()->highlightedCar(), -1);
    }

    void the_chart_zooms_pans_and_resets_and_fits_the_cars_shown() {
        ScriptedDialogs dialogs;
        std::unique_ptr<ReportDocument> doc;
        const auto shown = shown_race_chart(dialogs, doc);
        QVERIFY(shown);
        LapsChart& chart = *shown;
        ChartView& view = *chart.view();
        // The ranges before any zoom, which a reset has to bring back.
        const ChartRanges whole = view.ranges();
        QVERIFY(!view.isZoomed());
        QVERIFY(!chart.resetZoomButton()->isEnabled());

        // The wheel zooms in about the pointer.
        const QPoint middle = view.viewport()->rect().center();
        // An angle delta of (0, 240), two wheel notches of 120 each, scrolling forward, zooms in
        // about the pointer.
        QWheelEvent wheel(middle, view.viewport()->mapToGlobal(middle), QPoint(), QPoint(0, 240), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view.viewport(), &wheel);
        QVERIFY(view.isZoomed());
        QVERIFY(chart.resetZoomButton()->isEnabled());
        const ChartRanges zoomed = view.ranges();
        QVERIFY(zoomed.y_max - zoomed.y_min < whole.y_max - whole.y_min);
        // The value axis is labelled for the part shown.
        auto* y = qobject_cast<QCategoryAxis*>(chart.chart()->axes(Qt::Vertical).value(0));
        QVERIFY(y->count() >= 3);
        for (const QString& label : y->categoriesLabels()) {
            // endValue gives where each category label's band ends. All of them must lie within
            // the zoomed y range, with a small tolerance.
            const double at = y->endValue(label);
            QVERIFY(at >= zoomed.y_min - 1e-9 && at <= zoomed.y_max + 1e-9);
        }
        // Dragging with the right button pans.
        QTest::mousePress(view.viewport(), Qt::RightButton, Qt::NoModifier, middle);
        QMouseEvent drag(QEvent::MouseMove, middle + QPoint(80, 0),
                         view.viewport()->mapToGlobal(middle + QPoint(80, 0)), Qt::NoButton, Qt::RightButton,
                         Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &drag);
        QTest::mouseRelease(view.viewport(), Qt::RightButton, Qt::NoModifier, middle + QPoint(80, 0));
        QVERIFY(view.ranges().x_min < zoomed.x_min);
        chart.resetZoomButton()->click();
        QVERIFY(!view.isZoomed());
        QCOMPARE(view.ranges().y_max, whole.y_max);

        // Dragging a rectangle with the left button zooms into it.
        const QPoint from = middle - QPoint(100, 60), to = middle + QPoint(100, 60);
        QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, from);
        QMouseEvent band(QEvent::MouseMove, to, view.viewport()->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &band);
        QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, to);
        QVERIFY(view.isZoomed());
        // Escape resets the zoom just as the button does.
        QTest::keyClick(&view, Qt::Key_Escape);
        QVERIFY(!view.isZoomed());

        // One car alone: the scale fits its laps.
        const double all_min = chart.valueScale().min;
        chart.showOnlyCar(22);  // the slowest car
        // The slower car's laps alone give a higher bottom to the scale. Showing every car brings
        // the old one back.
        QVERIFY(chart.valueScale().min > all_min);
        chart.showAllCars();
        QCOMPARE(chart.valueScale().min, all_min);
    }

    void a_single_lap_opens_on_the_report_and_shows_its_splits() {
        // The settings live in the temporary folder, and the saved page is set to Laps before the
        // application starts.
        QSettings settings(dir() + "/quelbixw.ini", QSettings::IniFormat);
        settings.setValue(DocumentWindow::page_key, QStringLiteral("Laps"));
        ScriptedDialogs dialogs;
        Application app(settings, dialogs);
        QVERIFY(app.start({}));
        QVERIFY(app.openDocument(QStringLiteral(QUELBIXW_EXAMPLES_DIR "/gp4_102_hotlap_log.hlf")));
        DocumentWindow* hotlap = app.mainWindow()->activeDocumentWindow();
        QVERIFY(hotlap->pages());
        // Even with Laps saved, a single-lap file opens on index 0, and its laps page has no
        // chart, only labels with the lap and its splits.
        QCOMPARE(hotlap->pages()->currentIndex(), 0);
        QVERIFY(!hotlap->lapsPage()->chart());
        // A lambda called on the spot gathers the text of every label on the laps page.
        const QStringList texts = [&] {
            QStringList out;
            for (QLabel* l : hotlap->lapsPage()->findChildren<QLabel*>()) out << l->text();
            return out;
        }();
        QVERIFY(texts.contains(QStringLiteral("1:11.299")));
        QVERIFY(texts.contains(QStringLiteral("0:21.034")));  // split 1 and sector 1
        QVERIFY(texts.contains(QStringLiteral("0:23.146")));  // sector 2
        // A race still opens where the user left it.
        QVERIFY(app.openDocument(write_file(dir(), "race22.cha", builder::built_race_file())));
        QCOMPARE(app.mainWindow()->activeDocumentWindow()->pages()->currentIndex(), 1);
    }

    void a_damaged_log_says_that_it_ends_early() {
        builder::GameState state(builder::gp4_100);
        state.standard_field().track_index(5).hotlap(true).session_started(true);
        state.player_slot(1, 0).car(1, 0).id_byte(0x81);
        builder::ExtendedLog log;
        log.log_version(1, 3);
        // Three whole lap records, with lap times 71001 to 71003.
        for (uint8_t lap = 1; lap <= 3; ++lap)
            log.append_record(builder::lap_record({.lap = lap, .car = 0x81, .lap_time = 71000u + lap}));
        std::vector<uint8_t> cut = builder::lap_record({.lap = 4, .car = 0x81, .lap_time = 71004});
        // The fourth record is cut to its first 30 bytes, so the log ends inside a record.
        cut.resize(30);
        log.append_record(cut);
        const auto bytes = builder::make_game_file(log.attach_to(state), builder::container_for(builder::gp4_100, 14));
        ScriptedDialogs dialogs;
        const auto doc = open("cut.hlf", bytes, dialogs);
        QVERIFY(doc);
        // log_damage_text describes the cut, and the page shows the same text in its damage note.
        const QString note = log_damage_text(doc->lapLog());
        QVERIFY2(note.startsWith(QStringLiteral("The lap log ends early: ")), qPrintable(note));
        LapsPage page(doc->lapLog(), dialogs, doc->pathName());
        QVERIFY(!page.damageNote()->isHidden());
        QCOMPARE(page.damageNote()->text(), note);
        // Only the three whole records become rows.
        QCOMPARE(page.model()->rowCount(), 3);

        ScriptedDialogs more;
        const auto whole = open("race22.cha", builder::built_race_file(), more);
        // A log that is whole gives no damage text.
        QVERIFY(log_damage_text(whole->lapLog()).isEmpty());
    }

    // The exported chart is the chart itself: titled, with the legend of the
    // cars shown, no widget, vectors in SVG.
    void chart_and_table_are_exported() {
        ScriptedDialogs dialogs;
        const auto doc = open("race22.cha", builder::built_race_file(), dialogs);
        QVERIFY(doc);
        // Title parts are joined with U+00B7, the middle dot: file name, track, session.
        const QString title = QString::fromUtf8("race22.cha \u00B7 A1-Ring \u00B7 Race");
        QCOMPARE(doc->chartTitle(), title);
        LapsPage page(doc->lapLog(), dialogs, doc->pathName(), doc->chartTitle());
        page.resize(900, 600);
        // Car 2 is hidden before the export, so its legend row must be missing from the file.
        page.chart()->setCarVisible(2, false);

        // writeChart returns an empty string on success, or error text for an unknown extension or
        // a folder that does not exist.
        QVERIFY(page.writeChart(dir() + "/chart.png").isEmpty());
        const QImage png(dir() + "/chart.png");
        // The PNG is 2 × 1280 pixels wide, whatever the page's own width of 900.
        QCOMPARE(png.width(), 2 * 1280);
        QVERIFY(page.writeChart(dir() + "/chart.svg").isEmpty());
        const QString svg = QString::fromUtf8(read_file(dir() + "/chart.svg"));
        QVERIFY(svg.contains("<svg"));
        QVERIFY(svg.contains(">" + title + "<"));
        QVERIFY(svg.contains(">#1 Aron Vestergaard<"));  // the legend from the first car on
        QVERIFY(svg.contains(">#22 "));
        QVERIFY(!svg.contains(">#2 "));  // hidden, so not in the legend
        QVERIFY(svg.contains(">Pit in<"));
        // None of the chart page's controls or their captions may appear in the SVG.
        for (const char* widget : {"<image", ">All<", ">None<", "Show all laps", "Plot:", "Export", "Reset Zoom"})
            QVERIFY2(!svg.contains(QString::fromLatin1(widget)), widget);
        QVERIFY(svg.count("<path") > 20);  // lines and marks as vectors
        QVERIFY(!page.writeChart(dir() + "/chart.txt").isEmpty());
        QVERIFY(!page.writeChart(dir() + "/no/such/folder/chart.png").isEmpty());

        // The scripted dialog answers the save question with this path and records what was
        // proposed: the document's name followed by _laps.csv.
        dialogs.save_answer = dir() + "/table.csv";
        page.exportTable();
        QCOMPARE(dialogs.save_proposed, dir() + "/race22_laps.csv");
        // Splitting on '\n' alone leaves the CR of each CRLF at the end of the line, which
        // startsWith ignores.
        const QList<QByteArray> lines = read_file(dir() + "/table.csv").split('\n');
        QVERIFY(lines[0].startsWith("\"Kind\",\"Car\",\"Nr\",\"Driver\",\"Marked\",\"LN\""));
        QVERIFY(lines[1].startsWith("\"lap\","));
        QCOMPARE(lines.size() - 2, page.model()->rowCount());  // heading, rows, and the last line's end
        QVERIFY(dialogs.errors.isEmpty());

        // The table's order is the export's.
        page.table()->sortByColumn(LapsTableModel::lap_time, Qt::AscendingOrder);
        const QString sorted = page.tableCsv();
        // Takes the second CRLF line, then the car's field within it, by its column index.
        QCOMPARE(sorted.section(QStringLiteral("\r\n"), 1, 1).section(u',', LapsTableModel::car, LapsTableModel::car),
                 QStringLiteral("\"1\""));

        // Copy: the selected rows, tab-separated under the heading.
        page.table()->selectRow(0);
        page.copyTable();
        const QStringList copied = QApplication::clipboard()->text().split(u'\n');
        QVERIFY(copied[0].startsWith("Kind\tCar\tNr\tDriver\t"));
        QCOMPARE(copied.size(), 3);  // heading, the row, the last line's end
        QCOMPARE(copied[1].section(u'\t', 1, 1), QStringLiteral("1"));
    }

    // An empty log still shows the table's heading, and offers no export.
    void an_empty_log_shows_its_heading_and_exports_nothing() {
        // The same game state as the damaged log, but the log gets a version and no record.
        builder::GameState state(builder::gp4_100);
        state.standard_field().track_index(5).hotlap(true).session_started(true);
        state.player_slot(1, 0).car(1, 0).id_byte(0x81);
        builder::ExtendedLog log;
        log.log_version(1, 3);
        const auto bytes = builder::make_game_file(log.attach_to(state), builder::container_for(builder::gp4_100, 14));
        ScriptedDialogs dialogs;
        const auto doc = open("empty.hlf", bytes, dialogs);
        QVERIFY(doc);
        QVERIFY(doc->lapLog().present);
        QVERIFY(doc->lapLog().entries.empty());
        LapsPage page(doc->lapLog(), dialogs, doc->pathName());
        // Even with no rows, the kind and lap-time columns stay visible, so the heading still
        // shows.
        QVERIFY(!page.table()->isColumnHidden(LapsTableModel::kind));
        QVERIFY(!page.table()->isColumnHidden(LapsTableModel::lap_time));
        // Both export buttons are disabled while there is nothing to export.
        QVERIFY(!page.exportTableButton()->isEnabled());
        QVERIFY(!page.exportChartButton()->isEnabled());
        QStringList texts;
        for (QLabel* l : page.findChildren<QLabel*>()) texts << l->text();
        QVERIFY(texts.contains(QStringLiteral("The log holds no lap.")));
    }

    // The chart fills the first page under the page header, as vectors; the
    // table's pages follow, counted with it, with only the columns that
    // hold values.
    void the_page_prints_its_chart_and_table_into_a_pdf_named_after_the_file() {
        ScriptedDialogs dialogs;
        const auto doc = open("race22.cha", builder::built_race_file(), dialogs);
        QVERIFY(doc);
        LapsPage page(doc->lapLog(), dialogs, doc->pathName(), doc->chartTitle());
        page.resize(900, 600);
        // A high-resolution PDF printer aimed at earlier.pdf. name_print_job keeps its folder and
        // swaps the file's name for the document's title.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir() + "/earlier.pdf");
        name_print_job(printer, doc->title());
        QCOMPARE(printer.docName(), QStringLiteral("race22"));
        QCOMPARE(printer.outputFileName(), dir() + "/race22.pdf");  // the folder of the last PDF, the file's name
        // print returns true when the page has been written.
        QVERIFY(page.print(printer, doc->title()));
        const QByteArray pdf = read_file(dir() + "/race22.pdf");
        QVERIFY(pdf.startsWith("%PDF"));
        const PrintTable table = print_table_of(*page.table(), 4);
        // The table is laid out with the printer's own page layout, so the count matches the pages
        // print made.
        const int table_pages = lay_out_table(table, printer.pageLayout(), printer).page_count();
        // "/Type /Page" is counted only when a newline, CR or space follows, which leaves out
        // "/Type /Pages".
        const qsizetype pages = pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r") + pdf.count("/Type /Page ");
        QCOMPARE(pages, qsizetype(1 + table_pages));
        QVERIFY(!pdf.contains("/Subtype /Image"));  // drawn, not a picture of the widget
        // The PDF must stay under 600 KiB.
        QVERIFY2(pdf.size() < 600 * 1024, qPrintable(QString::number(pdf.size())));
        // The printed table leaves out what no row fills.
        QVERIFY(!table.headers.contains(QStringLiteral("Min speed")));
        // Each printed column must have at least one row with a non-empty cell.
        for (qsizetype c = 0; c < table.headers.size(); ++c)
            QVERIFY2(std::any_of(table.rows.begin(), table.rows.end(),
                                 [c](const QStringList& r) { return !r[c].isEmpty(); }),
                     qPrintable(table.headers[c]));
    }

    void names_from_files_never_become_markup() {
        CarLine line;
        // A label holding markup; the tip must show it as escaped text, with the lap and its time
        // intact.
        line.label = QStringLiteral("#7 <b>Bold</b> <img src=x>");
        const QString tip = point_tool_tip(line, ChartQuantity::lap_time, QPointF(3, 84.5));
        QVERIFY(tip.contains(QStringLiteral("&lt;b&gt;Bold&lt;/b&gt; &lt;img src=x&gt;")));
        QVERIFY(!tip.contains(QStringLiteral("<img")));
        QVERIFY(tip.contains(QStringLiteral("lap 3: 1:24.500")));
    }

    void frames_show_a_laps_page_only_for_files_with_a_log() {
        QSettings settings(dir() + "/quelbixw.ini", QSettings::IniFormat);
        ScriptedDialogs dialogs;
        Application app(settings, dialogs);
        QVERIFY(app.start({}));
        QVERIFY(app.openDocument(write_file(dir(), "race.cha", race_sample())));
        DocumentWindow* race = app.mainWindow()->activeDocumentWindow();
        QVERIFY(race->pages());
        // A file with a lap log gets two tabs, the report first.
        QCOMPARE(race->pages()->count(), 2);
        QCOMPARE(race->pages()->tabText(0), QStringLiteral("Report"));
        QCOMPARE(race->pages()->tabText(1), QStringLiteral("Laps"));
        QCOMPARE(race->pages()->widget(0), race->reportView());
        QVERIFY(race->lapsPage());

        // A file without a log has no tab widget, and the report view is the window's widget
        // itself.
        QVERIFY(app.openDocument(write_file(dir(), "lap.hla", hotlap_with_setup(builder::gp3_100, 0).file)));
        DocumentWindow* hotlap = app.mainWindow()->activeDocumentWindow();
        QVERIFY(!hotlap->pages());
        QCOMPARE(hotlap->widget(), hotlap->reportView());

        // The page last chosen is where the next file with a log opens.
        race->pages()->setCurrentIndex(1);
        app.mainWindow()->activateDocumentWindow(race);
        // Command states are recomputed for the active window while the Laps tab is shown.
        app.mainWindow()->updateCommandStates();
        // Export and printing keep working on the report.
        QVERIFY(app.mainWindow()->commands().saveCarSetupAs->isEnabled());
        QVERIFY(app.mainWindow()->commands().print->isEnabled());
        QCOMPARE(settings.value(DocumentWindow::page_key).toString(), QStringLiteral("Laps"));
        // Edit > Copy takes the laps table's rows while the page shows.
        QVERIFY(app.mainWindow()->commands().copy->isEnabled());
        // With the Laps tab current, Copy puts the laps table's rows on the clipboard, under the
        // heading.
        app.mainWindow()->commands().copy->trigger();
        QVERIFY(QApplication::clipboard()->text().startsWith(QStringLiteral("Kind\tCar\tNr\tDriver\t")));
        QVERIFY(app.openDocument(write_file(dir(), "again.cha", race_sample())));
        // The new race opens on the stored Laps page.
        QCOMPARE(app.mainWindow()->activeDocumentWindow()->pages()->currentIndex(), 1);
    }
};

// QTEST_MAIN creates the application and runs each test function of LapsTest. The moc file is
// included because the class is declared in this source file.
QTEST_MAIN(LapsTest)
#include "laps_test.moc"
