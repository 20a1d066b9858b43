// The records of a file's extended lap log as a table: one row per record
// of the stream, with the fields of the log's typed records. Fed by the
// core's typed records, never by the report text.
#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <vector>

#include "log/lap_log.h"

namespace quelbixw {

class LapsTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        kind,
        car,
        number,
        driver,
        marked,
        lap,
        rp,
        fp,
        fuel,
        weight,
        split1,
        split2,
        lap_time,
        session_time,
        avg_percent,
        slowmo,
        f1,
        f4,
        f7,
        off_track,
        no_kerbs,
        min_speed,
        max_speed,
        wear_lr,
        wear_rr,
        wear_lf,
        wear_rf,
        tyre_set,
        segment,
        column_count
    };
    // The value rows sort by: numbers as numbers (an absent value after
    // every present one), texts as texts.
    static constexpr int sort_role = Qt::UserRole;

    explicit LapsTableModel(std::vector<quelbix::LogEntry> entries, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Whether any row has a value in `column` (the later columns only exist
    // in logs of later versions).
    bool has_values(int column) const;
    const quelbix::LogEntry& entry(int row) const { return m_entries[static_cast<std::size_t>(row)]; }

    // Tints the rows of car `car_id` (-1: none) with `tint`.
    void setHighlight(int car_id, const QColor& tint);
    int highlightedCar() const { return m_highlighted; }
    // The row of the car's lap `lap` (its lap or pit-in record), or -1.
    int rowOf(int car_id, int lap) const;

private:
    std::vector<quelbix::LogEntry> m_entries;
    int m_highlighted = -1;
    QColor m_tint;
};

// "#7 Driver Name", the driver's name decoded from the game's code page.
QString car_label(const quelbix::LogCar& car);

}  // namespace quelbixw
