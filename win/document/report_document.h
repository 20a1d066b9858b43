// One opened game file: loads it, has it reported into its text and exports
// its car setup. Holds no widgets, so tests drive it directly.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <string>

#include "container/game_file.h"
#include "log/lap_log.h"

class QWidget;

namespace quelbixw {

class UserDialogs;

// What the report names of a file, for the titles of its charts and for
// files without a lap log in the Compare view.
struct FileFacts {
    QString track, session;
    bool hotlap = false;
    int car_number = 0;  // 0: no player's car
    std::string driver;  // Windows-1252, as the game writes it
    // The player's lap as the report names it: a hotlap's lap, a saved
    // game's fastest lap; each part absent when the file holds none (a split
    // the game had not yet taken, or never recorded).
    std::optional<uint32_t> lap_time, split1, split2;
};

class ReportDocument {
public:
    explicit ReportDocument(UserDialogs& dialogs);
    ~ReportDocument();
    ReportDocument(const ReportDocument&) = delete;
    ReportDocument& operator=(const ReportDocument&) = delete;

    // Loads and reports `path`. On failure tells the user why (when the
    // loader gave a reason), naming the file, and returns false.
    bool openDocument(const QString& path, QWidget* dialog_parent = nullptr);
    // The same without a box: the reason is kept in `failure` (it stays
    // empty where the loader gives none), for one box over many files.
    bool open(const QString& path, QString& failure);

    // Save Car Setup As: enabled with a reported setup and a path.
    bool canSaveCarSetup() const;
    void saveCarSetupAs(QWidget* dialog_parent = nullptr);

    const QString& pathName() const { return m_pathName; }
    QString title() const;
    // The report as the view shows it.
    const QString& reportText() const { return m_reportText; }
    // The records of the file's extended lap log; not present without one.
    const quelbix::LapLog& lapLog() const { return m_lapLog; }
    const FileFacts& facts() const { return m_facts; }
    // "race22.cha · A1-Ring · Race": what heads its exported and printed charts.
    QString chartTitle() const;
    UserDialogs& dialogs() const { return m_dialogs; }
    // The loaded file, kept for car-setup export; null after a failed open.
    quelbix::GameFile* gameFile() const { return m_gameFile.get(); }

private:
    quelbix::GameFilePtr m_gameFile;
    UserDialogs& m_dialogs;
    QString m_pathName;
    QString m_reportText;
    quelbix::LapLog m_lapLog;
    FileFacts m_facts;
};

// The facts the keyed report gives of `file` (whose lap log is `log`).
FileFacts file_facts(const quelbix::GameFile& file, const quelbix::LapLog& log);

}  // namespace quelbixw
