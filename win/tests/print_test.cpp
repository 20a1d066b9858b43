// Printing the report: the race sample through the view's print path into a
// PDF (page count, type size, what each page draws), the font size, wrapping
// and page breaks for texts of every width, the selection, page range and
// copies, and the print preview dialog.
//
// QUELBIXW_PREVIEW_PNG=path.png writes the preview of the race sample as a
// user sees it (page 1 at 100%) to path.png and all pages to path-all.png.
#include <QFontDatabase>
#include <QPaintEngine>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "document/document_window.h"
#include "gamefile_builder.h"
#include "main_window.h"
#include "application.h"
#include "document/report_view.h"
#include "print/report_printer.h"
#include "sample_files.h"
#include "scripted_dialogs.h"
#include "test_files.h"

using namespace quelbixw;
using namespace quelbixw::testing;
namespace builder = quelbix::builder;

namespace {

constexpr char race_sample[] = "gp4_100_race_searched.cha";

// A piece of text a painter drew: where its baseline starts, in which font.
struct DrawnText {
    QString text;
    QPointF at;
    QFont font;
};

// Keeps the text a painter draws instead of drawing it.
class RecordingEngine : public QPaintEngine {
public:
    RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPath(const QPainterPath&) override {}
    void drawTextItem(const QPointF& at, const QTextItem& item) override {
        drawn.push_back({item.text(), at, item.font()});
    }
    Type type() const override { return QPaintEngine::User; }

    std::vector<DrawnText> drawn;
};

// A page of a printer's resolution and size that records what is drawn.
class RecordingPage : public QPaintDevice {
public:
    RecordingPage(int dpi, QSize size) : m_dpi(dpi), m_size(size) {}
    QPaintEngine* paintEngine() const override { return &engine; }
    mutable RecordingEngine engine;

protected:
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
            case PdmWidth: return m_size.width();
            case PdmHeight: return m_size.height();
            case PdmWidthMM: return int(m_size.width() * 25.4 / m_dpi);
            case PdmHeightMM: return int(m_size.height() * 25.4 / m_dpi);
            case PdmDpiX:
            case PdmDpiY:
            case PdmPhysicalDpiX:
            case PdmPhysicalDpiY: return m_dpi;
            case PdmDepth: return 32;
            case PdmNumColors: return INT_MAX;
            case PdmDevicePixelRatio: return 1;
            case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
            default: return 0;
        }
    }

private:
    int m_dpi;
    QSize m_size;
};

// What page `page` of `layout` draws on a device like `printer`.
std::vector<DrawnText> drawn_page(const ReportPageLayout& layout, int page, const QString& title, QPrinter& printer) {
    RecordingPage device(printer.resolution(), QSize(printer.width(), printer.height()));
    QPainter painter(&device);
    paint_report_page(painter, layout, page, title);
    painter.end();
    return device.engine.drawn;
}

// The body's lines of a drawn page, top to bottom (text pieces on one
// baseline joined), with their baselines.
struct DrawnLine {
    QString text;
    qreal x, baseline;
    QFont font;
};
std::vector<DrawnLine> body_lines(const std::vector<DrawnText>& drawn, qreal below) {
    std::vector<DrawnText> body;
    for (const DrawnText& t : drawn)
        if (t.at.y() > below) body.push_back(t);
    std::stable_sort(body.begin(), body.end(), [](const DrawnText& a, const DrawnText& b) {
        return a.at.y() != b.at.y() ? a.at.y() < b.at.y() : a.at.x() < b.at.x();
    });
    std::vector<DrawnLine> lines;
    for (const DrawnText& t : body) {
        if (!lines.empty() && std::abs(lines.back().baseline - t.at.y()) < 0.5)
            lines.back().text += t.text;
        else
            lines.push_back({t.text, t.at.x(), t.at.y(), t.font});
    }
    return lines;
}

QStringList texts(const std::vector<DrawnText>& drawn) {
    QStringList all;
    for (const DrawnText& t : drawn) all << t.text;
    return all;
}

std::unique_ptr<QPrinter> pdf_printer(const QString& path) {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(path);
    printer->setPageSize(QPageSize(QPageSize::A4));
    printer->setPageOrientation(QPageLayout::Portrait);
    return printer;
}

// The page count a PDF file declares; -1 when it declares none.
int pdf_page_count(const QString& path) {
    const QByteArray pdf = read_file(path);
    const QRegularExpression pages(QStringLiteral("/Type\\s*/Pages\\b[^>]*?/Count\\s+(\\d+)"));
    const QRegularExpressionMatch match = pages.match(QString::fromLatin1(pdf));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// The report's non-blank lines without trailing blanks: what the pages must
// hold, in order.
QStringList printable_lines(const QString& text) {
    QStringList lines;
    for (QString line : text.split(u'\n')) {
        while (!line.isEmpty() && line.back().isSpace()) line.chop(1);
        if (!line.isEmpty()) lines << line;
    }
    return lines;
}

// The program with one document open.
class Session {
public:
    explicit Session(const QString& dir) : settings(dir + "/quelbixw.ini", QSettings::IniFormat) {
        app = std::make_unique<Application>(settings, dialogs);
        app->start({});
    }
    ReportView* open(const QString& path) {
        if (!app->openDocument(path)) return nullptr;
        DocumentWindow* frame = app->mainWindow()->findDocumentWindow(path);
        return frame ? frame->reportView() : nullptr;
    }

    QSettings settings;
    ScriptedDialogs dialogs;
    std::unique_ptr<Application> app;
};

}  // namespace

class PrintTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString dir() const { return m_dir->path(); }

    QString race_path() const {
        for (const builder::SampleFile& sample : builder::sample_files())
            if (sample.name == race_sample) return write_file(dir(), race_sample, sample.bytes);
        return {};
    }

private slots:
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }

    // The bug this guards against: the report laid out in screen pixels on
    // a 1200-dpi page, one page of letters under a millimetre high.
    void race_sample_prints_legibly_on_several_pages() {
        Session s(dir());
        ReportView* view = s.open(race_path());
        QVERIFY(view);
        const QString pdf = dir() + "/race.pdf";
        auto printer = pdf_printer(pdf);
        QVERIFY(view->printReport(*printer));

        const ReportPrintJob job = view->printJob(*printer);
        QCOMPARE(job.title, QString::fromLatin1(race_sample));
        const ReportPageLayout layout = lay_out_report(job, printer->pageLayout(), *printer);
        const int pages = pdf_page_count(pdf);
        QCOMPARE(pages, layout.page_count());
        QVERIFY2(pages >= 2, qPrintable(QString::number(pages)));

        // The frame every drawing must stay in: the page less the least
        // margins, in the painter's coordinates.
        const int dpi = printer->resolution();
        const QPageLayout page = printer->pageLayout();
        const qreal margin = min_print_margin_mm / 25.4 * dpi;
        const QRectF frame = QRectF(page.fullRectPixels(dpi))
                                 .adjusted(margin, margin, -margin, -margin)
                                 .translated(-QPointF(page.paintRectPixels(dpi).topLeft()));

        QStringList printed;
        qreal pitch = 0;
        for (int p = 0; p < pages; ++p) {
            const std::vector<DrawnText> drawn = drawn_page(layout, p, job.title, *printer);
            const QStringList all = texts(drawn);
            QVERIFY2(all.contains(QString::fromLatin1(race_sample)), qPrintable(all.join(" | ")));
            QVERIFY2(all.contains(QStringLiteral("page %1 of %2").arg(p + 1).arg(pages)), qPrintable(all.join(" | ")));

            const std::vector<DrawnLine> lines = body_lines(drawn, layout.rule_y);
            QVERIFY(lines.size() >= 2);
            // Page 2 carries on the lap table under its column heading.
            if (p == 1) {
                QVERIFY(layout.repeated[std::size_t(layout.page_starts[1])]);
                QVERIFY2(lines.front().text.startsWith(QStringLiteral("Driver             Car LN RP FP")),
                         qPrintable(lines.front().text));
            }
            const QFontMetricsF metrics(lines.front().font, printer.get());
            for (const DrawnLine& line : lines) {
                if (&line != &lines.front() || !layout.repeated[std::size_t(layout.page_starts[std::size_t(p)])])
                    printed << line.text;
                QVERIFY2(line.x >= frame.left() - 0.5 &&
                             line.x + metrics.horizontalAdvance(line.text) <= frame.right() + 0.5,
                         qPrintable(line.text));
                QVERIFY(line.baseline - metrics.ascent() > layout.rule_y);
                QVERIFY(line.baseline + metrics.descent() <= frame.bottom() + 0.5);
            }
            if (p == 0) pitch = lines[1].baseline - lines[0].baseline;
            // A page ends only where the next line would not fit.
            if (p + 1 < pages) QVERIFY(lines.back().baseline + pitch + metrics.descent() > frame.bottom());
            // Legible type: at least the floor size, and lines at least as
            // far apart as the type is high (2.3 mm for 6.5 pt).
            QVERIFY2(lines.front().font.pointSizeF() >= min_print_point_size,
                     qPrintable(lines.front().font.toString()));
            QVERIFY(pitch / dpi * 72.0 >= lines.front().font.pointSizeF());
        }
        QCOMPARE(printed, printable_lines(view->toPlainText()));
        QVERIFY2(pitch / dpi * 25.4 > 2.3, qPrintable(QString::number(pitch / dpi * 25.4)));

        // The lap table (131 columns) sets the size: the view's 12.75 pt
        // shrunk just enough that its rows stay whole.
        QCOMPARE(print_point_size(job.view_font, job.screen_dpi), 17 * 72.0 / job.screen_dpi);
        QVERIFY(layout.point_size < print_point_size(job.view_font, job.screen_dpi));
        QFont larger = layout.body_font;
        larger.setPointSizeF(layout.point_size * 1.03);
        const QFontMetricsF larger_metrics(larger, printer.get());
        qreal widest = 0;
        for (const QString& line : printed) widest = std::max(widest, larger_metrics.horizontalAdvance(line));
        QVERIFY2(widest > frame.width(), qPrintable(QString::number(layout.point_size)));
        QVERIFY(std::none_of(layout.continuation.begin(), layout.continuation.end(), [](bool c) { return c; }));
    }

    // ------------------------------------------------ size and wrapping

    void font_size_and_wrapping_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QFont>("font");
        QTest::addColumn<double>("points");  // expected size; 0: shrunk between the floor and the view's
        QTest::addColumn<QString>("joint");  // what stood where a wrapped line broke
        QTest::addColumn<int>("parts");      // how many printed lines the line became; 0: more than one

        QFont pixels = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        pixels.setPixelSize(17);
        QFont ten = pixels;
        ten.setPointSizeF(10);
        QFont five = pixels;
        five.setPointSizeF(5);
        QString words;
        for (int i = 0; words.size() < 400; ++i) words += QStringLiteral("word%1 ").arg(i);
        words = words.trimmed();
        const QString table_row = QStringLiteral("Aron Vestergaard   % 1") + QString(109, u'0');

        QTest::newRow("narrow text keeps the view's 12.75 pt") << QString(60, u'x') << pixels << 12.75 << "" << 1;
        QTest::newRow("a point-sized font keeps its points") << QString(60, u'x') << ten << 10.0 << "" << 1;
        QTest::newRow("a 131-column row shrinks to fit whole") << table_row << pixels << 0.0 << "" << 1;
        QTest::newRow("too wide at the floor: wrapped at blanks")
            << words << pixels << min_print_point_size << " " << 0;
        QTest::newRow("no blank to wrap at: cut") << QString(400, u'y') << pixels << min_print_point_size << "" << 0;
        QTest::newRow("tabs expand to columns of 8") << QStringLiteral("a\tb\t\tc") << pixels << 12.75 << "" << 1;
        QTest::newRow("a smaller font than the floor is kept") << words << five << 5.0 << " " << 0;
    }
    void font_size_and_wrapping() {
        QFETCH(QString, line);
        QFETCH(QFont, font);
        QFETCH(double, points);
        QFETCH(QString, joint);
        QFETCH(int, parts);
        auto printer = pdf_printer(dir() + "/unused.pdf");
        const ReportPrintJob job{QStringLiteral("Header line\n") + line + u'\n', font, 96.0, QStringLiteral("t.hla")};
        const ReportPageLayout layout = lay_out_report(job, printer->pageLayout(), *printer);

        if (points > 0) {
            QCOMPARE(layout.point_size, points);
        } else {
            QVERIFY(layout.point_size >= min_print_point_size);
            QVERIFY(layout.point_size < 12.75);
        }
        QCOMPARE(layout.lines.first(), QStringLiteral("Header line"));
        const QStringList printed = layout.lines.mid(1);
        if (parts > 0)
            QCOMPARE(printed.size(), parts);
        else
            QVERIFY(printed.size() > 1);
        QCOMPARE(layout.continuation.front(), false);
        for (qsizetype i = 0; i < printed.size(); ++i) QCOMPARE(bool(layout.continuation[std::size_t(i + 1)]), i > 0);

        const QFontMetricsF metrics(layout.body_font, printer.get());
        for (const QString& part : printed)
            QVERIFY2(metrics.horizontalAdvance(part) <= layout.body.width(), qPrintable(part));
        if (line.contains(u'\t'))
            QCOMPARE(printed.first(), QStringLiteral("a       b               c"));
        else
            QCOMPARE(printed.join(joint), line);
        // Wrapped at a blank, a part ends with a whole word.
        if (joint == " ")
            for (qsizetype i = 0; i + 1 < printed.size(); ++i) QVERIFY(printed[i].section(u' ', -1).startsWith("word"));
    }

    // Pages fill to the bottom; a break swallows blank lines, and blank
    // lines at the end make no page of their own.
    void page_breaks() {
        auto printer = pdf_printer(dir() + "/unused.pdf");
        QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPointSizeF(10);
        ReportPrintJob job{QString(), font, 96.0, QString()};
        job.text = QStringLiteral("x\n");
        const int per_page = lay_out_report(job, printer->pageLayout(), *printer).lines_per_page;
        // 10 pt on A4 less 12 mm margins and the header: some 60 lines.
        QVERIFY2(per_page > 50 && per_page < 75, qPrintable(QString::number(per_page)));

        QStringList lines;
        for (int i = 0; i < per_page; ++i) lines << QStringLiteral("line %1").arg(i);
        lines << ""
              << ""
              << "next page"
              << "";
        for (int i = 0; i < 2 * per_page; ++i) lines << QString();
        job.text = lines.join(u'\n');
        const ReportPageLayout layout = lay_out_report(job, printer->pageLayout(), *printer);
        QCOMPARE(layout.page_count(), 2);
        QCOMPARE(layout.page_end(0), per_page);
        QCOMPARE(layout.lines[layout.page_starts[1]], QStringLiteral("next page"));

        job.text = QString();
        QCOMPARE(lay_out_report(job, printer->pageLayout(), *printer).page_count(), 1);

        // A table over three pages: its heading again on page 2, and not on
        // page 3, where the text after the table goes on.
        const QString heading = QStringLiteral("Driver             Car LN RP FP Fuel");
        lines = QStringList{heading};
        for (int i = 0; i < per_page * 3 / 2; ++i) lines << QStringLiteral("Driver %1").arg(i);
        lines << "";
        for (int i = 0; i < per_page; ++i) lines << QStringLiteral("after %1").arg(i);
        job.text = lines.join(u'\n');
        const ReportPageLayout table = lay_out_report(job, printer->pageLayout(), *printer);
        QCOMPARE(table.page_count(), 3);
        const int second = table.page_starts[1], third = table.page_starts[2];
        QCOMPARE(table.lines[second], heading);
        QVERIFY(table.repeated[std::size_t(second)]);
        QCOMPARE(table.lines[second + 1], QStringLiteral("Driver %1").arg(per_page - 1));
        QVERIFY(table.lines[third].startsWith(QStringLiteral("after ")));
        QCOMPARE(std::count(table.repeated.begin(), table.repeated.end(), true), 1);
    }

    // ----------------------------------------- selection, range, copies

    void print_range_and_copies_data() {
        QTest::addColumn<int>("range");  // QPrinter::PrintRange
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("copies");
        QTest::addColumn<int>("expected");  // pages; -1 for all the report's, -2 for twice that
        QTest::newRow("all pages") << int(QPrinter::AllPages) << 0 << 0 << 1 << -1;
        QTest::newRow("page 2 only") << int(QPrinter::PageRange) << 2 << 2 << 1 << 1;
        QTest::newRow("pages past the end") << int(QPrinter::PageRange) << 9 << 12 << 1 << -3;
        QTest::newRow("two copies") << int(QPrinter::AllPages) << 0 << 0 << 2 << -2;
        QTest::newRow("a three-line selection") << int(QPrinter::Selection) << 0 << 0 << 1 << 1;
    }
    void print_range_and_copies() {
        QFETCH(int, range);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, copies);
        QFETCH(int, expected);
        Session s(dir());
        ReportView* view = s.open(race_path());
        QVERIFY(view);
        QTextCursor cursor = view->textCursor();
        cursor.movePosition(QTextCursor::Down, QTextCursor::MoveAnchor, 2);
        cursor.movePosition(QTextCursor::Down, QTextCursor::KeepAnchor, 3);
        view->setTextCursor(cursor);

        const QString pdf = dir() + "/range.pdf";
        auto printer = pdf_printer(pdf);
        const int all = lay_out_report(view->printJob(*printer), printer->pageLayout(), *printer).page_count();
        printer->setPrintRange(QPrinter::PrintRange(range));
        if (from > 0) printer->setFromTo(from, to);
        printer->setCopyCount(copies);
        QVERIFY(view->printReport(*printer));
        if (expected == -3) {
            QVERIFY(!QFile::exists(pdf));  // nothing asked for, nothing printed
            return;
        }
        QCOMPARE(pdf_page_count(pdf), expected == -1 ? all : expected == -2 ? 2 * all : expected);

        const ReportPrintJob job = view->printJob(*printer);
        if (range == QPrinter::Selection)
            QCOMPARE(job.text.split(u'\n'), view->toPlainText().split(u'\n').mid(2, 3) << QString());
        else
            QCOMPARE(job.text, view->toPlainText());
    }

    // A file name that looks like markup heads the pages as it is.
    void the_header_shows_the_file_name_as_plain_text() {
        Session s(dir());
        const QString path = write_file(dir(), "<b>x&amp;<br>.hlo", hotlap_with_setup(builder::gp3_100, 14).file);
        ReportView* view = s.open(path);
        QVERIFY(view);
        auto printer = pdf_printer(dir() + "/unused.pdf");
        const ReportPrintJob job = view->printJob(*printer);
        QCOMPARE(job.title, QStringLiteral("<b>x&amp;<br>.hlo"));
        const ReportPageLayout layout = lay_out_report(job, printer->pageLayout(), *printer);
        QCOMPARE(layout.page_count(), 1);
        const QStringList drawn = texts(drawn_page(layout, 0, job.title, *printer));
        QVERIFY2(drawn.contains(QStringLiteral("<b>x&amp;<br>.hlo")), qPrintable(drawn.join(" | ")));
        QVERIFY(drawn.contains(QStringLiteral("page 1 of 1")));
    }

    // ----------------------------------------------------------- preview

    void print_preview_shows_the_laid_out_pages() {
        Session s(dir());
        ReportView* view = s.open(race_path());
        QVERIFY(view);
        QPrinter& printer = s.app->printer();
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setPrintRange(QPrinter::PageRange);  // left over from an earlier print
        printer.setFromTo(2, 2);
        const int pages = lay_out_report(view->printJob(printer), printer.pageLayout(), printer).page_count();

        int shown = -1;
        QTimer answer;
        connect(&answer, &QTimer::timeout, this, [&] {
            auto* dialog = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            answer.stop();
            auto* preview = dialog->findChild<QPrintPreviewWidget*>();
            if (preview) shown = preview->pageCount();
            const QString png = qEnvironmentVariable("QUELBIXW_PREVIEW_PNG");
            if (preview && !png.isEmpty()) {
                dialog->resize(1000, 1200);
                preview->setZoomFactor(1.0);
                QTest::qWait(50);
                dialog->grab().save(png);
                preview->setAllPagesViewMode();
                preview->fitInView();
                QTest::qWait(50);
                dialog->grab().save(QString(png).replace(QStringLiteral(".png"), QStringLiteral("-all.png")));
            }
            dialog->reject();
        });
        answer.start(20);
        view->printPreview(printer);
        QCOMPARE(shown, pages);
        QVERIFY(pages >= 2);
    }
};

QTEST_MAIN(PrintTest)
#include "print_test.moc"
