#include "document/report_document.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "document/car_setup_export.h"
#include "open_failures.h"
#include "open_filters.h"
#include "report/report.h"
#include "state/player_setup.h"
#include "user_dialogs.h"
#include "document/window_sink.h"
#include "text/game_text.h"

namespace quelbixw {
namespace {

constexpr int window_verbosity = 4;

}  // namespace

ReportDocument::ReportDocument(UserDialogs& dialogs) : m_dialogs(dialogs) {}

ReportDocument::~ReportDocument() = default;

QString ReportDocument::title() const { return QFileInfo(m_pathName).fileName(); }

bool ReportDocument::openDocument(const QString& path, QWidget* dialog_parent) {
    QString failure;
    const bool opened = open(path, failure);
    if (!failure.isEmpty()) m_dialogs.error_box(dialog_parent, open_failures_text({{path, failure}}));
    return opened;
}

bool ReportDocument::open(const QString& path, QString& failure) {
    failure.clear();
    m_gameFile.reset();
    m_reportText.clear();
    m_lapLog = {};

    {
        QFile probe(path);
        if (!probe.open(QIODevice::ReadOnly)) {
            failure = QStringLiteral("Cannot open the file: ") + probe.errorString();
            return false;
        }
    }

    quelbix::LoadedFile loaded = quelbix::load_game_file(QFile::encodeName(path).toStdString());
    m_gameFile = std::move(loaded.file);
    if (m_gameFile) {
        // One reading of the lap log serves the report and the Laps page.
        m_lapLog = quelbix::read_lap_log(*m_gameFile);
        WindowSink sink;
        quelbix::Report report(sink, quelbix::ReportForm::text, window_verbosity);
        quelbix::run_report(*m_gameFile, m_lapLog, report);
        m_reportText = report_display_text(sink.report());
    }
    if (!loaded.error.empty())
        failure = QStringLiteral("Error: ") + QString::fromLocal8Bit(loaded.error.c_str()).trimmed();
    if (!m_gameFile) return false;
    m_pathName = QFileInfo(path).absoluteFilePath();
    return true;
}

bool ReportDocument::canSaveCarSetup() const {
    return m_gameFile && reported_car_setup(*m_gameFile) && !m_pathName.isEmpty();
}

void ReportDocument::saveCarSetupAs(QWidget* dialog_parent) {
    if (!canSaveCarSetup()) return;
    const QString extension = car_setup_extension(quelbix::player_setup(*m_gameFile)->track_index);
    const QString proposed = proposed_car_setup_path(m_pathName, extension);
    // The dialog lists the filter by its name; the pattern takes both cases.
    const QString filter = QStringLiteral("Car Setup Files (*.CS?) (%1)").arg(dialog_pattern(QStringLiteral("*.CS?")));
    const QString chosen = m_dialogs.save_file(dialog_parent, proposed, extension, filter);
    if (chosen.isEmpty()) return;

    const auto bytes = car_setup_file_bytes(*m_gameFile);
    QString error;
    if (!write_car_setup_file(chosen, bytes, error)) m_dialogs.message_box(dialog_parent, error);
}

}  // namespace quelbixw
