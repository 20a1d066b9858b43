/*
 * Builds the open dialog's filter list and turns its Windows-style patterns into the file dialog's
 * form. game_file_filters gives three overall filters, then sixteen per-track filters for each of
 * the same three groups, then all files: 3 + 3 × 16 + 1 = 52, which is open_filter_count.
 * dialog_name_filters runs each pattern through dialog_pattern, so the names shown stay as built
 * while the matching ignores case.
 */
#include "open_filters.h"

#include "container/game_file.h"
#include "state/names.h"
#include "text/game_text.h"

namespace quelbixw {

int open_filter_index = 0;

namespace {

// Track i takes the third extension letter u'a' + i, so track 0 ends in a and track 15 in p.
constexpr int gp3_tracks = 16;

// "*.hl?;*.up?" for the kinds from `first` on, with `last_letter` as third
// letter.
QString kind_patterns(std::size_t first, std::size_t count, QChar last_letter) {
    QStringList parts;
    for (std::size_t k = first; k < first + count; ++k) {
        // Each kind string gives the extension's leading letters; the caller's letter, '?' or a
        // track letter, completes it.
        const std::string_view kind = quelbix::game_file_kinds[k];
        parts << QStringLiteral("*.") + QString::fromLatin1(kind.data(), static_cast<qsizetype>(kind.size())) +
                     last_letter;
    }
    return parts.join(u';');
}

}  // namespace

std::vector<OpenFilter> game_file_filters() {
    std::vector<OpenFilter> filters;
    filters.reserve(open_filter_count);
    // Kind 0 alone is the hotlap filter and kinds 1 to 4 the saved games, so the overall filter
    // spans kinds 0 to 4.
    filters.push_back({QStringLiteral("All GP3 Games"), kind_patterns(0, 5, u'?')});
    filters.push_back({QStringLiteral("GP3 Saved Games"), kind_patterns(1, 4, u'?')});
    filters.push_back({QStringLiteral("GP3 Hotlaps"), kind_patterns(0, 1, u'?')});
    struct Group {
        const char* name;
        std::size_t first, count;
    };
    for (const Group& g :
         {Group{"All GP3 Games %1", 0, 5}, Group{"GP3 Saved Games %1", 1, 4}, Group{"GP3 Hotlaps %1", 0, 1}}) {
        for (int i = 0; i < gp3_tracks; ++i) {
            const QString track = game_text(quelbix::gp3_track_name(i));
            filters.push_back(
                {QString::fromLatin1(g.name).arg(track), kind_patterns(g.first, g.count, QChar(u'a' + i))});
        }
    }
    filters.push_back({QStringLiteral("All Files (*.*)"), QStringLiteral("*.*")});
    return filters;
}

QString dialog_pattern(const QString& windows_pattern) {
    QStringList out;
    for (const QString& glob : windows_pattern.split(u';', Qt::SkipEmptyParts)) {
        // The dialog gets a bare *, which matches every name, names without a dot included.
        if (glob == QLatin1String("*.*")) {
            out << QStringLiteral("*");
            continue;
        }
        QString p;
        for (const QChar c : glob) {
            // The test skips characters whose lower and upper forms are the same, since a bracket
            // of one character twice adds nothing.
            if (c.isLetter() && c.toLower() != c.toUpper()) {
                p += u'[';
                p += c.toLower();
                p += c.toUpper();
                p += u']';
            } else {
                p += c;
            }
        }
        out << p;
    }
    // The file dialog separates patterns with blanks, not semicolons.
    return out.join(u' ');
}

QStringList dialog_name_filters(const std::vector<OpenFilter>& filters) {
    QStringList out;
    for (const OpenFilter& f : filters) out << f.name + QStringLiteral(" (") + dialog_pattern(f.pattern) + u')';
    return out;
}

}  // namespace quelbixw
