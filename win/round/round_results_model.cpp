/*
 * A table model of the files checked in a round: one row per entry, in the order they were
 * appended, and nine columns. Each append ranks the whole round again and stores for every row a
 * position, a gap and a standing. The display, sort and tool-tip roles all read from the entries
 * and these ranks. Sorting the gap column orders rows by standing: ranked files track by track,
 * then allowed files left out of the ranking, then failed files. details puts the texts a row
 * shows into a summary over several lines.
 */
#include "round/round_results_model.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <cmath>
#include <limits>
#include <map>

#include "text/plain_text.h"
#include "text/table_text.h"
#include "state/time_text.h"

namespace quelbixw {
namespace {

// The sort value of a missing lap time, so that in ascending order those rows come after every
// real time.
constexpr double absent = std::numeric_limits<double>::infinity();

// The order follows the column numbers, because headerData indexes this array by column.
const char* const headers[RoundResultsModel::column_count] = {"Verdict", "Driver",  "Track",        "Lap time", "Gap",
                                                              "Version", "Aids on", "Broken rules", "File"};

QString utf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QString lap_time_of(double ms) {
    // The time is rounded to a whole millisecond before it is formatted. For example, 83456.6
    // becomes 83457.
    return QString::fromLatin1(quelbix::lap_time_text(static_cast<uint32_t>(std::llround(ms))).c_str());
}

// Why the file is not allowed: the loader's reason or the broken rules,
// one per line.
QString broken_text(const quelbix::RoundEntry& e) {
    if (!e.loaded) return utf8(e.error);
    QStringList lines;
    // trimmed removes whitespace around each rule's line, such as a trailing newline.
    for (const quelbix::BrokenRule& b : e.verdict.broken) lines << utf8(quelbix::broken_rule_line(b)).trimmed();
    return lines.join(u'\n');
}

}  // namespace

RoundResultsModel::RoundResultsModel(std::shared_ptr<const quelbix::Rules> rules, QObject* parent)
    : QAbstractTableModel(parent), m_rules(std::move(rules)) {}

quelbix::RoundRanking RoundResultsModel::ranking() const { return quelbix::rank_round(*m_rules, m_entries); }

void RoundResultsModel::append(std::vector<quelbix::RoundEntry> entries) {
    if (entries.empty()) return;
    const int first = rowCount();
    // For example, with 3 rows already present and 2 new entries, the rows inserted are 3 to 4.
    beginInsertRows({}, first, first + static_cast<int>(entries.size()) - 1);
    for (quelbix::RoundEntry& e : entries) m_entries.push_back(std::move(e));
    // The ranks are resized before endInsertRows, so a view that reads the new rows at once finds
    // a default rank for each of them.
    m_ranks.assign(m_entries.size(), Rank{});
    endInsertRows();

    // Every new file may change the positions and gaps of the others.
    std::map<const quelbix::RoundEntry*, Rank> ranked;
    const quelbix::RoundRanking round = ranking();
    int standing = 0;
    for (const quelbix::TrackRanking& t : round.tracks)
        for (const quelbix::RankedEntry& r : t.ranked) ranked[r.entry] = {r.position, r.gap, standing++};
    // Then the allowed files left out of the ranking, then the failed ones.
    for (const bool allowed : {true, false})
        for (const quelbix::RoundEntry& e : m_entries)
            if (e.allowed() == allowed && !ranked.count(&e)) ranked[&e].standing = standing++;
    for (std::size_t i = 0; i < m_entries.size(); ++i) m_ranks[i] = ranked[&m_entries[i]];
    // The new rows were announced by the insertion. Earlier rows are refreshed over the lap-time
    // to gap columns, whose positions and gaps may have moved.
    if (first > 0) emit dataChanged(index(0, lap_time), index(first - 1, gap));
}

int RoundResultsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_entries.size());
}

int RoundResultsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : column_count; }

QVariant RoundResultsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const quelbix::RoundEntry& e = m_entries[static_cast<std::size_t>(index.row())];
    const Rank& rank = m_ranks[static_cast<std::size_t>(index.row())];
    // Only ranked rows get a position from the ranking. Rows left out keep the default position.
    const bool ranked = rank.position > 0;
    if (role == Qt::ForegroundRole && index.column() == verdict)
        return e.allowed() ? QColor(0x1E, 0x7A, 0x34) : QColor(0xB0, 0x1C, 0x1C);
    if (role == Qt::TextAlignmentRole)
        return (index.column() == lap_time || index.column() == gap) ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                                                     : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    if (role == full_text_role) {
        // The whole texts that copying and printing give: every broken rule.
        if (index.column() == broken) return broken_text(e).replace(u'\n', QStringLiteral("; "));
        return {};
    }
    if (role == Qt::ToolTipRole) {
        // The whole text, broken rules included, shown as it is.
        const QString text = index.column() == broken ? broken_text(e) : data(index, Qt::DisplayRole).toString();
        return plain_tool_tip(text);
    }
    if (role != Qt::DisplayRole && role != sort_role) return {};
    const bool sorting = role == sort_role;
    switch (index.column()) {
        case verdict:
            if (sorting) return e.allowed() ? 0 : 1;
            return e.allowed() ? QStringLiteral("passed") : QStringLiteral("FAILED");
        case driver: return utf8(e.driver);
        case track: return utf8(e.track);
        case lap_time:
            // The raw number is returned so that times compare as numbers, not as text.
            if (sorting) return e.rank_value ? *e.rank_value : absent;
            return e.rank_value ? lap_time_of(*e.rank_value) : QString();
        case gap:
            if (sorting) return rank.standing;
            if (!ranked) {
                // An allowed file left out of the ranking says why.
                if (!e.allowed()) return QString();
                return e.rank_value ? QStringLiteral("not the driver's best") : QStringLiteral("nothing to rank by");
            }
            // The gap is divided by 1000 and shown with three decimals. For example, position 3
            // with a gap of 1234 shows "P3  +1.234".
            return rank.position == 1 ? QStringLiteral("P1")
                                      : QStringLiteral("P%1  +%2").arg(rank.position).arg(rank.gap / 1000.0, 0, 'f', 3);
        case version: return utf8(e.gpx_version);
        case aids: return utf8(e.aids);
        case broken: {
            // One line in the cell; the tool tip holds them all.
            const QString text = broken_text(e);
            const qsizetype more = text.count(u'\n');
            // For example, three broken rules show the first one followed by " (and 2 more)". A
            // loader reason on a single line is shown whole.
            return text.section(u'\n', 0, 0) + (more ? QStringLiteral(" (and %1 more)").arg(more) : QString());
        }
        case file: return QDir::toNativeSeparators(QFile::decodeName(QByteArray::fromStdString(e.file)));
        default: return {};
    }
}

QString RoundResultsModel::details(int row) const {
    if (row < 0 || row >= rowCount()) return {};
    const quelbix::RoundEntry& e = m_entries[static_cast<std::size_t>(row)];
    QStringList lines;
    lines << QDir::toNativeSeparators(QFile::decodeName(QByteArray::fromStdString(e.file)));
    const auto shown = [&](int column) { return data(index(row, column), Qt::DisplayRole).toString(); };
    QStringList facts;
    // Empty cells are skipped, so the summary never has two separators in a row.
    for (const int column : {verdict, driver, track, lap_time, gap, version})
        if (!shown(column).isEmpty()) facts << shown(column);
    if (!shown(aids).isEmpty()) facts << QStringLiteral("aids on: ") + shown(aids);
    lines << facts.join(QStringLiteral(" \u00B7 "));
    const QString broken_rules = broken_text(e);
    if (!broken_rules.isEmpty())
        lines << (e.loaded ? QStringLiteral("Broken rules:") : QStringLiteral("Not loaded:")) << broken_rules;
    return lines.join(u'\n');
}

QVariant RoundResultsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < column_count)
        return QString::fromLatin1(headers[section]);
    return {};
}

}  // namespace quelbixw
