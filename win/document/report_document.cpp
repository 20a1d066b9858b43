#include "document/report_document.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdlib>
#include <map>

#include "document/car_setup_export.h"
#include "laps/chart_picture.h"
#include "state/time_text.h"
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

// Keeps the keyed values the facts are made of.
class FactsSink : public quelbix::ReportSink {
public:
    void text(std::string_view) override {}
    void value(std::string_view key, std::string_view value) override {
        for (const char* wanted :
             {"file_type", "track", "session", "car_nr", "car_driver", "car_laptime", "car_laptime_s1",
              "car_laptime_s2", "car_fast_laptime", "car_fast_laptime_s1", "car_fast_laptime_s2"})
            if (key == wanted) values[std::string(key)] = value;
    }
    std::map<std::string, std::string, std::less<>> values;

    std::string text_of(std::string_view key) const {
        const auto it = values.find(key);
        return it == values.end() ? std::string() : it->second;
    }
    // A time the report wrote as a signed number; absent when it is not a
    // time (its top bits set) or 0 (never recorded).
    std::optional<uint32_t> time_of(std::string_view key) const {
        const std::string text = text_of(key);
        if (text.empty()) return std::nullopt;
        char* end = nullptr;
        const long long v = std::strtoll(text.c_str(), &end, 10);
        const auto ms = static_cast<uint32_t>(v);
        if (*end != 0 || v == 0 || !quelbix::is_time(ms)) return std::nullopt;
        return ms;
    }
};

}  // namespace

FileFacts file_facts(const quelbix::GameFile& file, const quelbix::LapLog& log) {
    FactsSink sink;
    quelbix::Report report(sink, quelbix::ReportForm::keyed, window_verbosity);
    quelbix::run_report(file, log, report);
    FileFacts facts;
    facts.track = game_text(sink.text_of("track"));
    facts.session = game_text(sink.text_of("session"));
    facts.hotlap = sink.text_of("file_type") == "hotlap";
    facts.car_number = std::atoi(sink.text_of("car_nr").c_str());
    facts.driver = sink.text_of("car_driver");
    const std::string prefix = facts.hotlap ? "car_laptime" : "car_fast_laptime";
    facts.lap_time = sink.time_of(prefix);
    if (facts.lap_time) {
        facts.split1 = sink.time_of(prefix + "_s1");
        facts.split2 = sink.time_of(prefix + "_s2");
    }
    return facts;
}

QString ReportDocument::chartTitle() const { return chart_title(title(), m_facts.track, m_facts.session); }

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
    m_facts = {};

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
        m_facts = file_facts(*m_gameFile, m_lapLog);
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
