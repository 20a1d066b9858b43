// The recently used files, newest first, kept in the settings store.
#pragma once

#include <QString>
#include <QStringList>

class QSettings;

namespace quelbixw {

class RecentFileList {
public:
    RecentFileList(QSettings& settings, int capacity);

    const QStringList& entries() const { return m_entries; }
    void add(const QString& path);
    void remove(const QString& path);

    // The menu text of entry `index` (0-based): "&1 /path/name.hla".
    static QString menu_text(int index, const QString& path);

private:
    void save();

    QSettings& m_settings;
    int m_capacity;
    QStringList m_entries;
};

}  // namespace quelbixw
