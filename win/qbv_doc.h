// One opened game file: loads it, has it reported into its text and exports
// its car setup. Holds no widgets, so tests drive it directly.
#pragma once

#include <QString>

#include "container/game_file.h"
#include "log/lap_log.h"

class QWidget;

namespace quelbixw {

class UserDialogs;

class CQBVDoc {
public:
    explicit CQBVDoc(UserDialogs& dialogs);
    ~CQBVDoc();
    CQBVDoc(const CQBVDoc&) = delete;
    CQBVDoc& operator=(const CQBVDoc&) = delete;

    // Loads and reports `path`. On failure tells the user why (when the
    // loader gave a reason), naming the file, and returns false.
    bool OnOpenDocument(const QString& path, QWidget* dialog_parent = nullptr);
    // The same without a box: the reason is kept in `failure` (it stays
    // empty where the loader gives none), for one box over many files.
    bool Open(const QString& path, QString& failure);

    // Save Car Setup As: enabled with a reported setup and a path.
    bool OnUpdateSaveCarSetupAs() const;
    void OnSaveCarSetupAs(QWidget* dialog_parent = nullptr);

    const QString& GetPathName() const { return m_strPathName; }
    QString GetTitle() const;
    // The report as the view shows it.
    const QString& ReportText() const { return m_reportText; }
    // The records of the file's extended lap log; not present without one.
    const quelbix::LapLog& LapLog() const { return m_lapLog; }
    UserDialogs& Dialogs() const { return m_dialogs; }

    quelbix::GameFilePtr m_pGameFile;

private:
    UserDialogs& m_dialogs;
    QString m_strPathName;
    QString m_reportText;
    quelbix::LapLog m_lapLog;
};

}  // namespace quelbixw
