/*
 * Builds a round's results window and drives its check. The constructor lays out the table,
 * details and buttons, then sets a watcher on start_round_check, whose results takeResults appends
 * to the model and whose end clears m_running. The table shows the model through a sort proxy, so
 * each action maps view rows back to model rows before reading entries. The destructor cancels the
 * check and waits for it.
 */
#include "round/round_window.h"

#include <QDir>
#include <QSettings>
#include <algorithm>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QFutureWatcher>
#include <QVBoxLayout>

#include "artwork.h"
#include "container/game_file.h"
#include "round/results.h"
#include "round/round_results_model.h"
#include "print/table_printer.h"
#include "round/round_runner.h"
#include "text/table_text.h"
#include "user_dialogs.h"

namespace quelbixw {
namespace {

// The broken rules are cut at their end (the file's path in its middle):
// their beginning names the rule, and the details show them whole.
class EndElidingDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // The mode is set after the base fills the option, so it overrides the view's ElideMiddle for
    // this column alone.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        option->textElideMode = Qt::ElideRight;
    }
};

// Each path goes through QFile::encodeName, the local 8-bit form, keeping the order.
std::vector<std::string> loader_paths(const QStringList& files) {
    std::vector<std::string> paths;
    paths.reserve(static_cast<std::size_t>(files.size()));
    for (const QString& f : files) paths.push_back(QFile::encodeName(f).toStdString());
    return paths;
}

}  // namespace

// Plain files and paths that do not exist are kept as given; each folder is replaced by its own
// matching files (no subfolders) in name order, so a folder with none adds nothing.
QStringList round_files(const QStringList& paths) {
    QStringList kinds;
    for (const std::string_view kind : quelbix::game_file_kinds)
        kinds << QString::fromLatin1(kind.data(), static_cast<qsizetype>(kind.size()));
    // The pattern is a dot, one of the kinds, exactly one more character and the end, ignoring
    // case: for a kind ab, x.abc and X.ABZ match while x.ab and x.abcd do not.
    const QRegularExpression game_name(QStringLiteral("\\.(%1).$").arg(kinds.join(u'|')),
                                       QRegularExpression::CaseInsensitiveOption);
    QStringList files;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (!info.isDir()) {
            files << path;
            continue;
        }
        QStringList found;
        for (const QFileInfo& entry : QDir(path).entryInfoList(QDir::Files, QDir::Name))
            if (game_name.match(entry.fileName()).hasMatch()) found << entry.filePath();
        files << found;
    }
    return files;
}

RoundWindow::RoundWindow(std::shared_ptr<const quelbix::Rules> rules, const QString& rules_path,
                         const QStringList& files, UserDialogs& dialogs, QSettings* settings, QWidget* parent)
    : QMdiSubWindow(parent),
      m_rules(std::move(rules)),
      m_dialogs(dialogs),
      m_settings(settings),
      m_rulesPath(rules_path),
      m_watcher(new QFutureWatcher<quelbix::RoundEntry>(this)),
      m_fileCount(static_cast<int>(files.size())),
      m_model(new RoundResultsModel(m_rules, this)),
      m_sorted(new QSortFilterProxyModel(this)),
      m_table(new QTableView),
      m_status(new QLabel),
      m_progress(new QProgressBar),
      m_cancel(new QPushButton(QStringLiteral("&Cancel"))),
      m_export(new QPushButton(QStringLiteral("&Export Results..."))),
      m_compare(new QPushButton(QStringLiteral("Compare &With..."))),
      m_details(new QPlainTextEdit) {
    // Closing the window deletes it, which runs the destructor's cancel and wait.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(document_icon());
    setWindowTitle(QStringLiteral("Round: %1").arg(QString::fromStdString(m_rules->title)));

    auto* title = new QLabel(QString::fromStdString(m_rules->title));
    // Plain text, so a title or path holding markup characters is shown literally.
    title->setTextFormat(Qt::PlainText);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    auto* rules_label = new QLabel(QStringLiteral("Rules: %1").arg(QDir::toNativeSeparators(rules_path)));
    rules_label->setTextFormat(Qt::PlainText);
    m_status->setTextFormat(Qt::PlainText);
    m_progress->setRange(0, static_cast<int>(files.size()));
    m_progress->setValue(0);

    m_sorted->setSourceModel(m_model);
    m_sorted->setSortRole(RoundResultsModel::sort_role);
    m_table->setModel(m_sorted);
    m_table->setSortingEnabled(true);
    // The standings: the Gap column sorts by the place in them.
    m_table->sortByColumn(RoundResultsModel::gap, Qt::AscendingOrder);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setAlternatingRowColors(true);
    m_table->setWordWrap(false);
    // Two files of one driver differ at the end of their paths: the middle
    // gives way, and the tool tip holds the whole path.
    m_table->setTextElideMode(Qt::ElideMiddle);
    m_table->setItemDelegateForColumn(RoundResultsModel::broken, new EndElidingDelegate(m_table));
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 6);
    fitColumns();
    connect(m_table, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        // View rows differ from model rows once sorted; the entry is read at the mapped source
        // row.
        const QModelIndex source = m_sorted->mapToSource(index);
        if (!source.isValid()) return;
        const std::string& file = m_model->entries()[static_cast<std::size_t>(source.row())].file;
        emit openFileRequested(QFile::decodeName(QByteArray::fromStdString(file)));
    });
    // Both signals refresh the details and the Compare button, so moving the current row by
    // keyboard updates them too.
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this, &RoundWindow::showDetails);
    connect(m_table->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &RoundWindow::showDetails);

    // The selected file in full: its path, verdict and every broken rule.
    m_details->setReadOnly(true);
    m_details->setPlaceholderText(QStringLiteral("Select a file to see its verdict and the rules it broke in full."));
    m_details->setMinimumHeight(40);

    auto* copy = new QPushButton(QStringLiteral("C&opy"));
    copy->setToolTip(QStringLiteral("Copy the selected rows (or all), tab-separated, to paste into a spreadsheet"));
    connect(copy, &QPushButton::clicked, this, &RoundWindow::copyResults);
    auto* print_button = new QPushButton(QStringLiteral("&Print..."));
    print_button->setToolTip(QStringLiteral("Print the results as the table shows them"));
    connect(print_button, &QPushButton::clicked, this, &RoundWindow::printRequested);
    m_compare->setToolTip(QStringLiteral("Compare the selected laps (a single lap with its track's leader)"));
    m_compare->setEnabled(false);
    connect(m_compare, &QPushButton::clicked, this, [this] { emit compareRequested(compareFiles()); });

    auto* top = new QHBoxLayout;
    top->addWidget(m_status, 1);
    top->addWidget(m_progress, 1);
    top->addWidget(m_cancel);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_compare);
    buttons->addStretch(1);
    buttons->addWidget(copy);
    buttons->addWidget(print_button);
    buttons->addWidget(m_export);
    auto* splitter = new QSplitter(Qt::Vertical);
    splitter->addWidget(m_table);
    splitter->addWidget(m_details);
    splitter->setStretchFactor(0, 4);
    splitter->setStretchFactor(1, 1);
    splitter->setChildrenCollapsible(false);
    splitter->setSizes({400, 90});
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(title);
    layout->addWidget(rules_label);
    layout->addLayout(top);
    layout->addWidget(splitter, 1);
    layout->addLayout(buttons);
    setWidget(page);
    resize(900, 520);

    connect(m_cancel, &QPushButton::clicked, this, &RoundWindow::cancel);
    connect(m_export, &QPushButton::clicked, this, &RoundWindow::exportResults);
    // Each judged file arrives on the interface thread as the watcher
    // reports it; the end (all judged, or cancelled) updates the status.
    connect(m_watcher, &QFutureWatcherBase::resultsReadyAt, this, &RoundWindow::takeResults);
    // Clearing m_running before updateStatus makes it show the final text and disable Cancel and
    // hide the bar.
    connect(m_watcher, &QFutureWatcherBase::finished, this, [this] {
        m_running = false;
        updateStatus();
    });
    // Connected before setFuture, so the watcher reports every result and the end; the first
    // status reads 0 of the total.
    m_watcher->setFuture(start_round_check(m_rules, loader_paths(files)));
    updateStatus();
}

RoundWindow::~RoundWindow() {
    // The check stops after the file it is judging, before the rules and
    // the window go.
    disconnect(m_watcher, nullptr, this, nullptr);
    m_watcher->cancel();
    m_watcher->waitForFinished();
}

// Not the watcher's own state: it reads finished until the start of the
// check has reached it.
bool RoundWindow::isRunning() const { return m_running; }

void RoundWindow::cancel() {
    // Once the check has ended Cancel does nothing, so m_cancelled marks only a cancel that
    // stopped a running check.
    if (!isRunning()) return;
    m_cancelled = true;
    m_watcher->cancel();
}

void RoundWindow::takeResults(int begin, int end) {
    std::vector<quelbix::RoundEntry> entries;
    const QFuture<quelbix::RoundEntry> future = m_watcher->future();
    // Starting at the model's row count skips results already appended, so a reported range that
    // overlaps adds nothing twice: with 3 rows and a report of 2 to 5, only results 3 and 4 are
    // taken.
    for (int i = std::max(begin, m_model->rowCount()); i < end; ++i) entries.push_back(future.resultAt(i));
    m_model->append(std::move(entries));
    updateStatus();
    fitColumns();
}

void RoundWindow::fitColumns() {
    // Each column as wide as its texts, but the broken rules (in full
    // below) and the path (shortened in its middle) within bounds; the path
    // takes the room that is left.
    constexpr int widest[RoundResultsModel::column_count] = {90, 200, 140, 90, 150, 90, 110, 300, 400};
    m_table->resizeColumnsToContents();
    for (int column = 0; column < RoundResultsModel::column_count; ++column)
        m_table->setColumnWidth(column, std::clamp(m_table->columnWidth(column), 50, widest[column]));
}

QString RoundWindow::title() const { return QStringLiteral("Round: %1").arg(QString::fromStdString(m_rules->title)); }

void RoundWindow::showDetails() {
    // The selected rows' details, each mapped to its model row and joined by a blank line; no
    // selection empties the text and disables Compare.
    const QModelIndexList rows = m_table->selectionModel()->selectedRows();
    QStringList texts;
    for (const QModelIndex& index : rows) texts << m_model->details(m_sorted->mapToSource(index).row());
    m_details->setPlainText(texts.join(QStringLiteral("\n\n")));
    m_compare->setEnabled(!rows.isEmpty());
}

void RoundWindow::copyResults() const { copy_table(*m_table); }

bool RoundWindow::print(QPrinter& printer) const {
    // The heading joins the window title and the rules file's name with a middle dot.
    return print_table(print_table_of(*m_table, 2), printer,
                       title() + QStringLiteral(" \u00B7 ") + QFileInfo(m_rulesPath).fileName());
}

QStringList RoundWindow::compareFiles() const {
    const auto path_of = [this](int row) {
        return QFile::decodeName(QByteArray::fromStdString(m_model->entries()[static_cast<std::size_t>(row)].file));
    };
    QList<int> rows;
    // Rows are mapped to the model and then ordered by standing, so the files follow the standings
    // whatever column the table is sorted by.
    for (const QModelIndex& index : m_table->selectionModel()->selectedRows())
        rows << m_sorted->mapToSource(index).row();
    std::sort(rows.begin(), rows.end(), [this](int a, int b) { return m_model->standing(a) < m_model->standing(b); });
    QStringList files;
    // For a single row, a fresh ranking is searched for its track's leader, added first unless its
    // entry has this very entry's address.
    if (rows.size() == 1) {
        // One lap: against the leader of its track.
        const quelbix::RoundEntry& chosen = m_model->entries()[static_cast<std::size_t>(rows.front())];
        const quelbix::RoundRanking ranking = m_model->ranking();
        for (const quelbix::TrackRanking& t : ranking.tracks)
            if (t.track == chosen.track && !t.ranked.empty() && t.ranked.front().entry != &chosen)
                files << QFile::decodeName(QByteArray::fromStdString(t.ranked.front().entry->file));
    }
    // The selected files follow in standing order, after the leader when one was added.
    for (int row : rows) files << path_of(row);
    return files;
}

void RoundWindow::updateStatus() {
    const int done = m_model->rowCount();
    const int total = m_fileCount;
    m_progress->setValue(done);
    int passed = 0;
    // Allowed entries count as passed; every other entry judged so far counts as failed.
    for (const quelbix::RoundEntry& e : m_model->entries()) passed += e.allowed() ? 1 : 0;
    // Cancelled only when the check has ended, Cancel was pressed and files are missing; a cancel
    // that came after the last file reads as a full check.
    const bool cancelled = !isRunning() && m_cancelled && done < total;
    // For example, running at 4 of 10 with 3 allowed reads Checking: 4 of 10 files: 3 passed, 1
    // failed.
    QString text = isRunning() ? QStringLiteral("Checking: %1 of %2 files").arg(done).arg(total)
                   : cancelled ? QStringLiteral("Cancelled after %1 of %2 files").arg(done).arg(total)
                               : QStringLiteral("%1 files checked").arg(done);
    text += QStringLiteral(": %1 passed, %2 failed").arg(passed).arg(done - passed);
    m_status->setText(text);
    m_cancel->setEnabled(isRunning());
    m_progress->setVisible(isRunning());
}

QString RoundWindow::statusText() const { return m_status->text(); }

QString RoundWindow::writeResults(const QString& path) const {
    const std::string target = QFile::encodeName(path).toStdString();
    // The format comes from the target's extension; an unknown one is refused before anything is
    // written.
    const std::optional<quelbix::ResultsFormat> format = quelbix::results_format_of(target);
    if (!format) return QStringLiteral("Results are written as .csv, .html or .json files.");
    // The text comes from a fresh ranking of the files judged so far, so an export during the
    // check covers only those.
    const std::string text = quelbix::results_in(*format, m_model->ranking());
    return QString::fromStdString(quelbix::write_file_atomically(target, text));
}

void RoundWindow::exportResults() {
    // The folder and format of the last export; the first goes where the
    // last file dialog went, or home, as HTML.
    const auto setting = [this](const char* key) {
        return m_settings ? m_settings->value(QString::fromLatin1(key)).toString() : QString();
    };
    QString folder = setting(export_folder_key);
    // Each fallback applies only while the folder so far is empty or not a folder: the export
    // setting, the dialogs' export folder, the last folder setting, then home.
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = m_dialogs.export_folder();
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = setting(last_folder_key);
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = QDir::homePath();
    QString format = setting(export_format_key);
    // Any saved format other than csv or json, none included, becomes html.
    if (format != QStringLiteral("csv") && format != QStringLiteral("json")) format = QStringLiteral("html");
    const QString proposed =
        QDir(folder).filePath(QFileInfo(m_rulesPath).completeBaseName() + QStringLiteral("_results.") + format);
    // The last format's filter first: the dialog selects it.
    QStringList filters{QStringLiteral("HTML page (*.html)"), QStringLiteral("CSV table (*.csv)"),
                        QStringLiteral("JSON document (*.json)")};
    // stable_partition moves the matching filter to the front and keeps the rest in order: for
    // json the list becomes JSON, HTML, CSV.
    std::stable_partition(filters.begin(), filters.end(),
                          [&format](const QString& f) { return f.contains(QStringLiteral("*.") + format); });
    const QString chosen = m_dialogs.save_file(this, proposed, format, filters.join(QStringLiteral(";;")));
    if (chosen.isEmpty()) return;
    const QString error = writeResults(chosen);
    // A failed write leaves the settings as they were, so the next export starts where the last
    // good one did.
    if (!error.isEmpty()) {
        m_dialogs.error_box(this, error);
        return;
    }
    if (m_settings) {
        m_settings->setValue(QString::fromLatin1(export_folder_key), QFileInfo(chosen).absolutePath());
        m_settings->setValue(QString::fromLatin1(export_format_key), QFileInfo(chosen).suffix().toLower());
    }
}

}  // namespace quelbixw
