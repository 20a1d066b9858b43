// One opened game file: loads it, has it reported into its text and exports
// its car setup. Holds no widgets, so tests drive it directly.
#pragma once

#include <QString>

#include "container/game_file.h"
#include "log/lap_log.h"

class QWidget;

namespace quelbixw {

class UserDialogs;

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
    UserDialogs& dialogs() const { return m_dialogs; }
    // The loaded file, kept for car-setup export; null after a failed open.
    quelbix::GameFile* gameFile() const { return m_gameFile.get(); }

private:
    quelbix::GameFilePtr m_gameFile;
    UserDialogs& m_dialogs;
    QString m_pathName;
    QString m_reportText;
    quelbix::LapLog m_lapLog;
};

}  // namespace quelbixw
