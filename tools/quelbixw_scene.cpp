// Sets quelbixw up as a screenshot should show it, on a real display (the
// screenshot script runs it under Xvfb): the program opens the files named
// (or checks a round) exactly as quelbixw does, and then plays one scene:
//
//   --scene=hover     rests the pointer on the first pit-in mark of the
//                     active document's lap chart, so that its tool tip shows
//   --scene=preview   opens the print preview of the active document's
//                     Laps page, its first page filling the screen
//   --scene=preview:N the same on page N
//   --scene=compare   opens the Compare view: of the active document with
//                     its first two classified cars beside the player's, or
//                     with --check of the round's three fastest laps;
//   --scene=compare:splits  the same on its Splits page
//   --scene=failed    selects, in the round's results window, the file that
//                     broke the most rules, so that they show in full below
//   --scene=export:DIR  writes the active document's chart as DIR/chart.png
//                     and DIR/chart.svg, the SVG drawn again as
//                     DIR/chart-svg.png, and ends
//
// Without --scene it is quelbixw. It is a tool of the manual's pictures,
// not installed.
#include <QDir>
#include <QItemSelectionModel>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QScreen>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QScatterSeries>
#include <QSettings>
#include <QStringList>
#include <QSvgRenderer>
#include <QTabWidget>
#include <QTimer>
#include <cstdio>

#include "application.h"
#include "compare/compare_window.h"
#include "round/round_results_model.h"
#include "round/round_window.h"
#include "document/document_window.h"
#include "laps/laps_chart.h"
#include "laps/laps_page.h"
#include "main_window.h"
#include "user_dialogs.h"

using namespace quelbixw;

namespace {

LapsPage* active_laps_page(Application& app) {
    DocumentWindow* frame = app.mainWindow()->activeDocumentWindow();
    if (!frame || !frame->lapsPage()) return nullptr;
    frame->pages()->setCurrentWidget(frame->lapsPage());
    return frame->lapsPage();
}

bool hover_first_pit_in(Application& app) {
    LapsPage* page = active_laps_page(app);
    if (!page || !page->chart()) return false;
    LapsChart& chart = *page->chart();
    const QList<ChartMark>& marks = chart.shownMarks(MarkKind::pit_in);
    if (marks.isEmpty()) return false;
    ChartView& view = *chart.view();
    const QPoint at =
        view.viewportPoint(chart.scene().markPlaces(MarkKind::pit_in).front(), chart.markSeries(MarkKind::pit_in));
    QCursor::setPos(view.viewport()->mapToGlobal(at));
    QMouseEvent move(QEvent::MouseMove, at, view.viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &move);
    return true;
}

// The Compare view of the round's three fastest laps, once it is checked,
// or of the active document's leaders and the player.
bool compare(Application& app, bool splits) {
    MainWindow& main = *app.mainWindow();
    CompareWindow* window = nullptr;
    if (!main.roundWindows().isEmpty()) {
        RoundWindow* round = main.roundWindows().front();
        if (round->isRunning()) {
            QTimer::singleShot(200, [&app, splits] {
                if (!compare(app, splits)) QApplication::exit(1);
            });
            return true;
        }
        QTableView* table = round->table();
        for (int row = 0; row < std::min(3, table->model()->rowCount()); ++row)
            table->selectionModel()->select(table->model()->index(row, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
        window = main.openCompare(round->compareFiles());
    } else {
        DocumentWindow* frame = main.activeDocumentWindow();
        if (!frame) return false;
        QList<int> leaders;
        for (const quelbix::SummaryEntry& e : frame->document()->lapLog().summary)
            if (leaders.size() < 2) leaders << e.car_id();
        window = main.openCompare(frame, leaders);
    }
    if (!window) return false;
    if (splits) window->pages()->setCurrentIndex(1);
    return true;
}

// The round's file that broke the most rules, selected: its rules show in
// full under the table.
bool select_most_failed(Application& app) {
    MainWindow& main = *app.mainWindow();
    if (main.roundWindows().isEmpty()) return false;
    RoundWindow* round = main.roundWindows().front();
    if (round->isRunning()) {
        QTimer::singleShot(200, [&app] {
            if (!select_most_failed(app)) QApplication::exit(1);
        });
        return true;
    }
    QTableView* table = round->table();
    const QAbstractItemModel& rows = *table->model();
    int chosen = -1;
    qsizetype most = 0;
    for (int row = 0; row < rows.rowCount(); ++row) {
        const qsizetype broken =
            rows.data(rows.index(row, RoundResultsModel::broken), Qt::ToolTipRole).toString().count(u'\n') + 1;
        const bool failed = !rows.data(rows.index(row, RoundResultsModel::broken)).toString().isEmpty();
        if (failed && broken > most) {
            most = broken;
            chosen = row;
        }
    }
    if (chosen < 0) return false;
    table->selectRow(chosen);
    return true;
}

// The print preview of the Laps page, its first page filling the screen.
bool preview(Application& app, int page) {
    if (!active_laps_page(app)) return false;
    QTimer::singleShot(500, [page] {
        auto* dialog = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        dialog->setGeometry(dialog->screen()->availableGeometry());
        if (auto* pages = dialog->findChild<QPrintPreviewWidget*>()) {
            pages->fitInView();
            pages->setCurrentPage(page);
        }
    });
    app.mainWindow()->commands().printPreview->trigger();
    return true;
}

bool export_chart(Application& app, const QString& folder) {
    LapsPage* page = active_laps_page(app);
    if (!page) return false;
    QDir().mkpath(folder);
    const QString png = QDir(folder).filePath(QStringLiteral("chart.png"));
    const QString svg = QDir(folder).filePath(QStringLiteral("chart.svg"));
    for (const QString& path : {png, svg}) {
        const QString error = page->writeChart(path);
        if (!error.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return false;
        }
    }
    // The drawing as an SVG viewer shows it.
    QSvgRenderer renderer(svg);
    QImage image(renderer.defaultSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    return image.save(QDir(folder).filePath(QStringLiteral("chart-svg.png")));
}

}  // namespace

int main(int argc, char** argv) {
    std::unique_ptr<QApplication> application = make_application(argc, argv);
    QStringList arguments = QApplication::arguments().mid(1);
    QString scene;
    for (qsizetype i = 0; i < arguments.size(); ++i)
        if (arguments[i].startsWith(QStringLiteral("--scene="))) scene = arguments.takeAt(i--).mid(8);
    QSettings settings;
    QtDialogs dialogs(settings);
    Application app(settings, dialogs);
    if (!app.start(arguments)) return 1;

    int status = 0;
    // Once the windows are laid out and shown.
    QTimer::singleShot(700, [&] {
        bool done = true;
        if (scene == QStringLiteral("hover")) {
            done = hover_first_pit_in(app);
        } else if (scene.startsWith(QStringLiteral("preview"))) {
            done = preview(app, std::max(1, scene.section(u':', 1, 1).toInt()));
        } else if (scene == QStringLiteral("compare") || scene == QStringLiteral("compare:splits")) {
            done = compare(app, scene.endsWith(QStringLiteral("splits")));
        } else if (scene == QStringLiteral("failed")) {
            done = select_most_failed(app);
        } else if (scene.startsWith(QStringLiteral("export:"))) {
            status = export_chart(app, scene.mid(7)) ? 0 : 1;
            QApplication::exit(status);
            return;
        } else if (!scene.isEmpty()) {
            done = false;
        }
        if (!done) {
            std::fprintf(stderr, "scene %s cannot be played\n", qPrintable(scene));
            QApplication::exit(1);
        }
    });
    return QApplication::exec();
}
