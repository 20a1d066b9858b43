// The rows of a round's results window: one per judged file, with its
// verdict, driver, track, lap time, gap to the track's leader, game
// version, aids and the rules it broke.
#pragma once

#include <QAbstractTableModel>
#include <memory>
#include <vector>

#include "round/round.h"
#include "round/rules.h"

namespace quelbixw {

class RoundResultsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { verdict, driver, track, lap_time, gap, version, aids, broken, file, column_count };
    static constexpr int sort_role = Qt::UserRole;

    explicit RoundResultsModel(std::shared_ptr<const quelbix::Rules> rules, QObject* parent = nullptr);

    // Adds judged files at the end and ranks the round again.
    void append(std::vector<quelbix::RoundEntry> entries);
    const std::vector<quelbix::RoundEntry>& entries() const { return m_entries; }
    // The round's ranking over every file judged so far.
    quelbix::RoundRanking ranking() const;
    // The row's place in the standings: track by track in the order of the
    // ranking, each by position; then the allowed files not ranked, then
    // the failed ones, in the order judged. The Gap column sorts by it.
    int standing(int row) const { return m_ranks[static_cast<std::size_t>(row)].standing; }
    // The file's whole text: its verdict, driver, track, time and every
    // broken rule, one a line, for the details under the table.
    QString details(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    struct Rank {
        int position = 0;  // 0: not ranked
        double gap = 0;
        int standing = 0;
    };
    std::shared_ptr<const quelbix::Rules> m_rules;
    std::vector<quelbix::RoundEntry> m_entries;
    std::vector<Rank> m_ranks;  // by row
};

}  // namespace quelbixw
