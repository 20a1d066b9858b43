/*
 * Starts the windowed program and carries its commands. The Application holds the settings store
 * and dialogs by reference, owns the main window and a printer made on demand, and keeps the
 * recent-file list. start must come first: it builds the main window that every opening and round
 * needs, and openOne returns null without it. Every opening goes through openOne, which collects
 * failures for one error box.
 */
#include "application.h"

#include <QFile>
#include <QFileInfo>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QSettings>
#include <clocale>

#include "about_dialog.h"
#include "artwork.h"
#include "document/document_window.h"
#include "app_texts.h"
#include "main_window.h"
#include "open_failures.h"
#include "open_filters.h"
#include "round/rules.h"
#include "document/report_document.h"
#include "quelbix_version.h"
#include "round/round_window.h"
#include "user_dialogs.h"

namespace quelbixw {

std::unique_ptr<QApplication> make_application(int& argc, char** argv) {
    auto app = std::make_unique<QApplication>(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(QString::fromLatin1(app_title));
    // No display name: Qt would add it to every window's title, the error
    // boxes' included ("quelbixw — QuelbixW").
    QApplication::setApplicationVersion(QString::fromLatin1(quelbix::program_version));
    // Desktops match the window to the installed menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("quelbixw"));
    QApplication::setOrganizationName(QStringLiteral("Quelbix"));
    QApplication::setWindowIcon(application_icon());
    return app;
}

Application::Application(QSettings& settings, UserDialogs& dialogs)
    : m_settings(settings), m_dialogs(dialogs), m_recentFiles(settings, recent_file_count) {}

Application::~Application() = default;

bool Application::start(const QStringList& arguments) {
    m_mainWindow = std::make_unique<MainWindow>(*this);
    // Shown first, so that documents are laid out in the visible area and
    // error boxes have the frame behind them.
    m_mainWindow->show();
    // Only the first argument is tested: {"--check=r.toml", "a", "b"} checks a and b against
    // r.toml, while "--check=x" later on is opened as a file.
    const QString check = QStringLiteral("--check=");
    QStringList files = arguments;
    // "--" first: every later argument is a file, "--check=x" too.
    if (!files.isEmpty() && files.front() == QLatin1String("--"))
        files.removeFirst();
    else if (!files.isEmpty() && files.front().startsWith(check))
        return startRound(files.front().mid(check.size()), files.mid(1)) != nullptr;
    // No files is success; otherwise at least one must open.
    return files.isEmpty() || openDocuments(files) > 0;
}

ReportDocument* Application::openDocument(const QString& path) {
    QList<OpenFailure> failures;
    ReportDocument* opened = openOne(path, failures);
    if (!failures.isEmpty()) m_dialogs.error_box(m_mainWindow.get(), open_failures_text(failures));
    return opened;
}

int Application::openDocuments(const QStringList& paths) {
    QList<OpenFailure> failures;
    int opened = 0;
    for (const QString& path : paths)
        if (openOne(path, failures)) ++opened;
    if (!failures.isEmpty()) m_dialogs.error_box(m_mainWindow.get(), open_failures_text(failures));
    return opened;
}

ReportDocument* Application::openOne(const QString& path, QList<OpenFailure>& failures) {
    if (!m_mainWindow) return nullptr;
    // An open document is brought forward instead of being opened twice, and the recent list is
    // not touched.
    if (DocumentWindow* open = m_mainWindow->findDocumentWindow(path)) {
        m_mainWindow->activateDocumentWindow(open);
        return open->document();
    }
    auto document = std::make_unique<ReportDocument>(m_dialogs);
    QString failure;
    if (!document->open(path, failure)) {
        // A failure without a message adds nothing to the box.
        if (!failure.isEmpty()) failures << OpenFailure{path, failure};
        return nullptr;
    }
    ReportDocument* opened = document.get();
    m_mainWindow->addDocumentWindow(std::move(document));
    // The recent list gets the document's own path name, not path as given.
    m_recentFiles.add(opened->pathName());
    return opened;
}

void Application::openRecentFile(int index) {
    // value() returns an empty string for an index out of range, which is ignored.
    const QString path = m_recentFiles.entries().value(index);
    if (path.isEmpty()) return;
    if (!openDocument(path)) m_recentFiles.remove(path);
}

void Application::openGameFiles() {
    const std::vector<OpenFilter> filters = game_file_filters();
    const auto choice = m_dialogs.open_files(m_mainWindow.get(), QStringLiteral("Open"), dialog_name_filters(filters),
                                             open_filter_index);
    if (!choice) return;
    // The chosen filter becomes the one offered next time.
    open_filter_index = choice->filter_index;
    openDocuments(choice->paths);
}

void Application::checkRound() {
    // A refused rules file is named in the dialog, which stays open.
    const std::optional<RoundRequest> request =
        m_dialogs.check_round(m_mainWindow.get(), [](const QString& rules_path) {
            // The dialog's check reads the rules fully and answers an empty string when they are
            // accepted, the reading's error otherwise.
            const quelbix::RulesReading reading = quelbix::read_rules_file(QFile::encodeName(rules_path).toStdString());
            return reading.rules ? QString() : QString::fromStdString(reading.error);
        });
    if (request) startRound(request->rules_path, request->paths);
}

RoundWindow* Application::startRound(const QString& rules_path, const QStringList& paths) {
    // Read again: the dialog's reading is not kept, and command-line starts come here directly.
    quelbix::RulesReading reading = quelbix::read_rules_file(QFile::encodeName(rules_path).toStdString());
    if (!reading.rules) {
        m_dialogs.error_box(m_mainWindow.get(), QString::fromStdString(reading.error));
        return nullptr;
    }
    // Expands the paths into the game files to check; folders may yield several or none.
    const QStringList files = round_files(paths);
    if (files.isEmpty()) {
        m_dialogs.error_box(m_mainWindow.get(), QStringLiteral("There is no game file to check."));
        return nullptr;
    }
    auto rules = std::make_shared<const quelbix::Rules>(std::move(*reading.rules));
    auto* window = new RoundWindow(std::move(rules), rules_path, files, m_dialogs, &m_settings);
    m_mainWindow->addRoundWindow(window);
    return window;
}

void Application::about() {
    AboutDialog about(m_mainWindow.get());
    about.exec();
}

QPrinter& Application::printer() {
    // Made on first use and then kept, so Print Setup's choices stay with the one printer object.
    if (!m_printer) m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *m_printer;
}

void Application::printSetup() {
    QPageSetupDialog dialog(&printer(), m_mainWindow.get());
    dialog.setWindowTitle(QStringLiteral("Print Setup"));
    dialog.exec();
}

}  // namespace quelbixw
