/*
 * Keeps the most-recently-used files in the settings group "Recent File List" under the keys File1
 * to FileN, newest first, and builds their menu labels. Each change rewrites all N keys and
 * removes the ones past the end of the list, so no stale entries stay behind in the store.
 */
#include "recent_files.h"

#include <QDir>
#include <QSettings>

namespace quelbixw {
namespace {

const QString group = QStringLiteral("Recent File List");
constexpr qsizetype shown_path_limit = 64;

QString entry_key(int index) { return QStringLiteral("File%1").arg(index + 1); }

}  // namespace

RecentFileList::RecentFileList(QSettings& settings, int capacity) : m_settings(settings), m_capacity(capacity) {
    m_settings.beginGroup(group);
    for (int i = 0; i < m_capacity; ++i) {
        const QString path = m_settings.value(entry_key(i)).toString();
        // Empty and duplicate stored values are skipped, so a gap among the keys does not leave an
        // empty slot in the list.
        if (!path.isEmpty() && !m_entries.contains(path)) m_entries << path;
    }
    m_settings.endGroup();
}

void RecentFileList::add(const QString& path) {
    // Adding a path that is already in the list moves it to the front instead of adding it twice.
    m_entries.removeAll(path);
    m_entries.prepend(path);
    while (m_entries.size() > m_capacity) m_entries.removeLast();
    save();
}

void RecentFileList::remove(const QString& path) {
    if (m_entries.removeAll(path) > 0) save();
}

void RecentFileList::save() {
    m_settings.beginGroup(group);
    for (int i = 0; i < m_capacity; ++i) {
        if (i < m_entries.size())
            m_settings.setValue(entry_key(i), m_entries[i]);
        else
            m_settings.remove(entry_key(i));
    }
    m_settings.endGroup();
}

QString RecentFileList::menu_text(int index, const QString& path) {
    QString shown = QDir::toNativeSeparators(path);
    if (shown.size() > shown_path_limit) {
        // For example, a path of 100 characters keeps 30 at each end around "...", which is 63
        // characters in all.
        const qsizetype keep = shown_path_limit / 2 - 2;
        shown = shown.left(keep) + QStringLiteral("...") + shown.right(keep);
    }
    // The ampersand is doubled so that it shows literally instead of marking a mnemonic.
    shown.replace(u'&', QStringLiteral("&&"));
    // Entries 1 to 9 get their digit as the mnemonic, the tenth uses "0" as its key, and later
    // entries get none.
    const QString number = index < 9    ? QStringLiteral("&%1").arg(index + 1)
                           : index == 9 ? QStringLiteral("1&0")
                                        : QString::number(index + 1);
    return number + u' ' + shown;
}

}  // namespace quelbixw
