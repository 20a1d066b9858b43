// The results window of a league round: checks the chosen game files
// against a rules file off the interface thread (with a progress bar and
// Cancel), one row per file in standings order (sortable by any column),
// the selected file's verdict and broken rules in full under the table,
// double-click to open the file as a document, Copy (tab-separated, for a
// spreadsheet), Print, Compare With... (the selected files' laps, with the
// track's leader) and Export Results... through the console's writers.
#pragma once

#include <QMdiSubWindow>
#include <QStringList>
#include <memory>

#include "round/round.h"
#include "round/rules.h"

class QLabel;
class QPlainTextEdit;
class QPrinter;
class QSettings;
class QProgressBar;
class QPushButton;
class QSortFilterProxyModel;
class QTableView;
template <typename T>
class QFutureWatcher;

namespace quelbixw {

class RoundResultsModel;
class UserDialogs;

class RoundWindow : public QMdiSubWindow {
    Q_OBJECT
public:
    // Starts checking `files` at once.
    // `settings`, when given, keeps the folder and format of the last
    // export, where the next one starts.
    RoundWindow(std::shared_ptr<const quelbix::Rules> rules, const QString& rules_path, const QStringList& files,
                UserDialogs& dialogs, QSettings* settings = nullptr, QWidget* parent = nullptr);
    static constexpr char export_folder_key[] = "Round/ExportFolder";
    static constexpr char export_format_key[] = "Round/ExportFormat";
    ~RoundWindow() override;

    RoundResultsModel* model() const { return m_model; }
    QSortFilterProxyModel* sortedModel() const { return m_sorted; }
    QTableView* table() const { return m_table; }
    QString statusText() const;
    bool isRunning() const;
    void cancel();

    // Export Results...: asks for a file and writes the results there.
    void exportResults();
    // The selected rows (or all), in the table's order, tab-separated onto
    // the clipboard with the column headings first.
    void copyResults() const;
    // Prints the results as the table shows them, every broken rule in full.
    bool print(QPrinter& printer) const;
    // The files the selected rows name, and when a single file is selected
    // that is not its track's leader, the leader's file first.
    QStringList compareFiles() const;
    // The selected file's details, as shown under the table.
    QPlainTextEdit* details() const { return m_details; }
    QString title() const;
    // Writes the results (CSV, HTML or JSON by the extension) to `path`;
    // the reason of a failure, or an empty text.
    QString writeResults(const QString& path) const;

signals:
    void openFileRequested(const QString& path);
    // Print... and Compare With...: the main window asks for the printer and
    // opens the Compare view.
    void printRequested();
    void compareRequested(const QStringList& paths);

private:
    void takeResults(int begin, int end);
    void updateStatus();
    void showDetails();
    void fitColumns();

    std::shared_ptr<const quelbix::Rules> m_rules;
    UserDialogs& m_dialogs;
    QSettings* m_settings;
    QString m_rulesPath;
    QFutureWatcher<quelbix::RoundEntry>* m_watcher;
    int m_fileCount = 0;
    bool m_cancelled = false;
    bool m_running = true;
    RoundResultsModel* m_model;
    QSortFilterProxyModel* m_sorted;
    QTableView* m_table;
    QLabel* m_status;
    QProgressBar* m_progress;
    QPushButton* m_cancel;
    QPushButton* m_export;
    QPushButton* m_compare;
    QPlainTextEdit* m_details;
};

// The game files of `paths`: files as they are, folders by the games'
// file names (*.hl?, *.up?, *.ra?, *.qr?, *.ch?, any letter case), sorted.
QStringList round_files(const QStringList& paths);

}  // namespace quelbixw
