// The filters of the open dialog: GP3 hotlaps and saved games, overall and
// for each of the sixteen tracks (the third letter of the extension names
// the track, a to p), and all files.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace quelbixw {

struct OpenFilter {
    QString name;     // as the dialog lists it
    QString pattern;  // Windows form: "*.hl?;*.up?"
};

constexpr int open_filter_count = 52;

// 1-based number of the filter chosen when the open dialog was last closed
// with OK; 0 until then. Kept for the run of the program only.
extern int open_filter_index;

std::vector<OpenFilter> game_file_filters();

// The filters in the file dialog's form, "name (pattern pattern)". The games
// write extensions in either case, so each pattern matches both ("*.hl?"
// becomes "*.[hH][lL]?"); the dialog shows only the names.
QStringList dialog_name_filters(const std::vector<OpenFilter>& filters);
QString dialog_pattern(const QString& windows_pattern);

}  // namespace quelbixw
