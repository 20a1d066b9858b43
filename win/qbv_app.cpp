/*
 * Builds the application object and carries out the top-level commands: start-up, opening game
 * files, checking a league round, the about box and print setup. Every kind of opening goes
 * through OpenOne. It brings an already open frame for the same path to the front, or loads a new
 * document, gives it to the main frame and records it in the recent-file list. Callers collect the
 * failures and show them together in one error box. A round check reads the rules file, then turns
 * the requested paths into files, and only then creates a round window. InitInstance must create
 * the main frame first, because OpenOne returns nothing without it.
 */
#include "qbv_app.h"

#include <QFile>
#include <QFileInfo>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QSettings>
#include <clocale>

#include "about_dialog.h"
#include "artwork.h"
#include "child_frame.h"
#include "command_ids.h"
#include "main_frame.h"
#include "open_failures.h"
#include "open_filters.h"
#include "league/rules.h"
#include "qbv_doc.h"
#include "quelbix_version.h"
#include "round_window.h"
#include "user_dialogs.h"

namespace quelbixw {

std::unique_ptr<QApplication> make_application(int& argc, char** argv) {
    auto app = std::make_unique<QApplication>(argc, argv);
    // Number conversions in the C library use a dot as the decimal separator whatever the user's
    // locale is. This is set after the QApplication is constructed, so that it wins over any
    // locale the construction applied.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(QString::fromLatin1(app_title));
    // No display name: Qt would add it to every window's title, the error
    // boxes' included ("quelbixw — QuelbixW").
    QApplication::setApplicationVersion(QString::fromLatin1(quelbix::program_version));
    // Desktops match the window to the installed menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("quelbixw"));
    // Organization and application names together pick where a default-constructed QSettings keeps
    // its values.
    QApplication::setOrganizationName(QStringLiteral("Quelbix"));
    QApplication::setWindowIcon(application_icon());
    return app;
}

CQBVApp::CQBVApp(QSettings& settings, UserDialogs& dialogs)
    : m_settings(settings), m_dialogs(dialogs), m_recentFiles(settings, recent_file_count) {}

CQBVApp::~CQBVApp() = default;

// If the first argument is "--check=<rules>", the remaining arguments are checked as a round
// instead of being opened. Otherwise every argument is a game file. Start-up succeeds with no
// files, or when at least one file opened.
bool CQBVApp::InitInstance(const QStringList& arguments) {
    m_mainFrame = std::make_unique<CMainFrame>(*this);
    // Shown first, so that documents are laid out in the visible area and
    // error boxes have the frame behind them.
    m_mainFrame->show();
    const QString check = QStringLiteral("--check=");
    if (!arguments.isEmpty() && arguments.front().startsWith(check))
        return StartRound(arguments.front().mid(check.size()), arguments.mid(1)) != nullptr;
    const QStringList& files = arguments;
    return files.isEmpty() || OpenDocumentFiles(files) > 0;
}

// A single open shows its own failure at once and returns null when nothing was opened.
CQBVDoc* CQBVApp::OpenDocumentFile(const QString& path) {
    QList<OpenFailure> failures;
    CQBVDoc* opened = OpenOne(path, failures);
    if (!failures.isEmpty()) m_dialogs.error_box(m_mainFrame.get(), open_failures_text(failures));
    return opened;
}

// The count includes paths that were already open and only got activated.
int CQBVApp::OpenDocumentFiles(const QStringList& paths) {
    QList<OpenFailure> failures;
    int opened = 0;
    for (const QString& path : paths)
        if (OpenOne(path, failures)) ++opened;
    if (!failures.isEmpty()) m_dialogs.error_box(m_mainFrame.get(), open_failures_text(failures));
    return opened;
}

// A failure with an empty reason adds no entry to the failure list, so a load that gives no reason
// shows no box at all.
CQBVDoc* CQBVApp::OpenOne(const QString& path, QList<OpenFailure>& failures) {
    if (!m_mainFrame) return nullptr;
    if (CChildFrame* open = m_mainFrame->FindDocumentFrame(path)) {
        m_mainFrame->ActivateFrame(open);
        return open->GetActiveDocument();
    }
    auto document = std::make_unique<CQBVDoc>(m_dialogs);
    QString failure;
    if (!document->Open(path, failure)) {
        if (!failure.isEmpty()) failures << OpenFailure{path, failure};
        return nullptr;
    }
    CQBVDoc* opened = document.get();
    m_mainFrame->AddDocumentFrame(std::move(document));
    // The list records the path the document reports, not the path that was passed in.
    m_recentFiles.add(opened->GetPathName());
    return opened;
}

// An index outside the list gives an empty path from value(), which does nothing. An entry that
// fails to open is dropped, so the menu stops offering it.
void CQBVApp::OpenRecentFile(int index) {
    const QString path = m_recentFiles.entries().value(index);
    if (path.isEmpty()) return;
    if (!OpenDocumentFile(path)) m_recentFiles.remove(path);
}

void CQBVApp::OnOpenGameFiles() {
    const std::vector<OpenFilter> filters = game_file_filters();
    const auto choice =
        m_dialogs.open_files(m_mainFrame.get(), QStringLiteral("Open"), dialog_name_filters(filters), open_filter_index);
    if (!choice) return;
    // The chosen filter is kept so that the next Open dialog starts with it.
    open_filter_index = choice->filter_index;
    OpenDocumentFiles(choice->paths);
}

void CQBVApp::OnCheckRound() {
    // A refused rules file is named in the dialog, which stays open.
    const std::optional<RoundRequest> request =
        m_dialogs.check_round(m_mainFrame.get(), [](const QString& rules_path) {
            const quelbix::RulesReading reading = quelbix::read_rules_file(QFile::encodeName(rules_path).toStdString());
            return reading.rules ? QString() : QString::fromStdString(reading.error);
        });
    if (request) StartRound(request->rules_path, request->paths);
}

RoundWindow* CQBVApp::StartRound(const QString& rules_path, const QStringList& paths) {
    quelbix::RulesReading reading = quelbix::read_rules_file(QFile::encodeName(rules_path).toStdString());
    if (!reading.rules) {
        m_dialogs.error_box(m_mainFrame.get(), QString::fromStdString(reading.error));
        return nullptr;
    }
    const QStringList files = round_files(paths);
    if (files.isEmpty()) {
        m_dialogs.error_box(m_mainFrame.get(), QStringLiteral("There is no game file to check."));
        return nullptr;
    }
    // Moved into one shared immutable object, so the window and everything it passes the rules to
    // use a single copy.
    auto rules = std::make_shared<const quelbix::Rules>(std::move(*reading.rules));
    auto* window = new RoundWindow(std::move(rules), rules_path, files, m_dialogs, &m_settings);
    m_mainFrame->AddRoundWindow(window);
    return window;
}

void CQBVApp::OnAppAbout() {
    CAboutDlg about(m_mainFrame.get());
    about.exec();
}

QPrinter& CQBVApp::Printer() {
    // The printer is made on first use and then kept, so settings from Print Setup carry over to
    // later printing and previews.
    if (!m_printer) m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *m_printer;
}

void CQBVApp::OnFilePrintSetup() {
    QPageSetupDialog dialog(&Printer(), m_mainFrame.get());
    dialog.setWindowTitle(QStringLiteral("Print Setup"));
    dialog.exec();
}

}  // namespace quelbixw
