// The application: start-up, the main frame, the open command with its game
// filters, opening a file as a document, About and Print Setup.
#pragma once

#include <QApplication>
#include <QObject>
#include <QStringList>
#include <memory>

#include "open_failures.h"
#include "recent_files.h"

class QPrinter;
class QSettings;

namespace quelbixw {

class MainWindow;
class ReportDocument;
class RoundWindow;
class UserDialogs;

// Creates the application object and pins number formatting to the C
// locale, which the object has just replaced by the user's: the report's
// numbers never get a decimal comma.
std::unique_ptr<QApplication> make_application(int& argc, char** argv);

class Application : public QObject {
    Q_OBJECT
public:
    // `settings` is the per-user store (the view font and recent files).
    Application(QSettings& settings, UserDialogs& dialogs);
    ~Application() override;

    // Builds and shows the main frame and opens the files named on the
    // command line, or with "--check=RULES" first checks them as a league
    // round; after a first "--" every argument is a file. False when files were named and none could be opened: the
    // program then ends.
    bool start(const QStringList& arguments);

    MainWindow* mainWindow() const { return m_mainWindow.get(); }

    // Activates the document already open for `path`, or opens it as a new
    // document with its own window; null when it cannot be opened.
    ReportDocument* openDocument(const QString& path);
    // Opens each file in turn; those that fail are named, with their
    // reasons, in one error box at the end. How many were opened.
    int openDocuments(const QStringList& paths);
    // Opens a file from the recent-file list; one that fails leaves the list.
    void openRecentFile(int index);

    void openGameFiles();
    // File > Check Round...: asks for a rules file and game files.
    void checkRound();
    // Checks the game files of `paths` (files or folders) against the rules
    // file in a new results window; null, with the reason shown, when the
    // rules file is refused or there is no game file.
    RoundWindow* startRound(const QString& rules_path, const QStringList& paths);
    void about();
    void printSetup();

    QSettings& settings() { return m_settings; }
    UserDialogs& dialogs() { return m_dialogs; }
    RecentFileList& recentFiles() { return m_recentFiles; }
    QPrinter& printer();

private:
    ReportDocument* openOne(const QString& path, QList<OpenFailure>& failures);

    QSettings& m_settings;
    UserDialogs& m_dialogs;
    RecentFileList m_recentFiles;
    std::unique_ptr<QPrinter> m_printer;
    std::unique_ptr<MainWindow> m_mainWindow;
};

}  // namespace quelbixw
