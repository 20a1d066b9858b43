/*
 * Turns each log record into table cells: `cell` maps a record and a column to its display text
 * and its sort value, and `data` serves both from it through DisplayRole and sort_role, so what a
 * row shows and what it sorts by come from one place. A missing value sorts as infinity, after
 * every number in an ascending sort. The highlighted car id and its tint give the background of
 * that car's rows, and `setHighlight` reports a background change for the whole table. `rowOf` and
 * `has_values` scan every row, and `cell` is worked out anew on each call, with nothing cached.
 */
#include "laps/laps_model.h"

#include <cmath>
#include <limits>

#include "state/time_text.h"
#include "text/game_text.h"

namespace quelbixw {
namespace {

using quelbix::LogEntry;
using quelbix::LogEntryKind;

// The sort value of an empty cell; as a double it compares with the numeric sort values of the
// cells that have one.
constexpr double absent = std::numeric_limits<double>::infinity();

// Indexed by the Column enum, so the order of the texts must follow the enum's order.
const char* const headers[LapsTableModel::column_count] = {
    "Kind",    "Car",       "Nr",        "Driver",       "Marked", "LN",    "RP",    "FP",       "Fuel",   "Weight",
    "Split 1", "Split 2",   "Lap time",  "Session time", "AvPO",   "SDur",  "F1",    "F4",       "F7",     "OT",
    "OTNK",    "Min speed", "Max speed", "TW LR",        "TW RR",  "TW LF", "TW RF", "Tyre set", "Segment"};

// Header tool tips, in the same order as the headers above.
const char* const tooltips[LapsTableModel::column_count] = {
    "Lap, pit in, pit out or crash",
    "Car id",
    "Car number",
    "Driver",
    "The car carries a player flag",
    "The lap the record is about, numbered as on the chart's lap axis",
    "Byte 3 of the record (RP)",
    "Byte 4 of the record (FP)",
    "Fuel, laps",
    "Weight, kg",
    "Split 1",
    "Split 2",
    "Lap time",
    "Session time at the end of the lap",
    "Average processor occupancy over the lap, %",
    "Slow-motion duration, s",
    "Aid counter F1",
    "Aid counter F4",
    "Aid counter F7",
    "Wheels off track",
    "Off track without kerbs",
    "Minimum speed, km/h",
    "Maximum speed, km/h",
    "Tyre wear, left rear",
    "Tyre wear, right rear",
    "Tyre wear, left front",
    "Tyre wear, right front",
    "Tyre set fitted at the pit-out",
    "Track segment of the crash"};

// The switch names each kind; the final return gives an empty text for a value outside the enum.
QString kind_text(LogEntryKind kind) {
    switch (kind) {
        case LogEntryKind::lap: return QStringLiteral("lap");
        case LogEntryKind::pit_in: return QStringLiteral("pit in");
        case LogEntryKind::pit_out: return QStringLiteral("pit out");
        case LogEntryKind::crash: return QStringLiteral("crash");
    }
    return {};
}

// Session times use the race form and other times the lap form; the std::string result is read as
// Latin-1.
QString time_text(uint32_t ms, bool race_form) {
    return QString::fromLatin1((race_form ? quelbix::race_time_text(ms) : quelbix::lap_time_text(ms)).c_str());
}

// A cell: its text and the number (or text) it sorts by.
struct Cell {
    QString text;
    QVariant sort;
};

// A missing or non-finite value gives an empty text that sorts as absent; otherwise the text is
// rounded but the sort value is not, so 12.345 with one decimal reads "12.3" and sorts by 12.345.
Cell number(std::optional<double> v, int decimals) {
    if (!v || !std::isfinite(*v)) return {QString(), absent};
    return {QString::number(*v, 'f', decimals), *v};
}
// Whole numbers sort as doubles so that they compare with the absent value.
Cell count(std::optional<int> v) { return v ? Cell{QString::number(*v), double(*v)} : Cell{QString(), absent}; }
Cell lap_time(std::optional<uint32_t> ms) {
    if (!ms) return {QString(), absent};
    // A present value that is_time rejects still shows lap_time_text's text, but it sorts as
    // absent.
    return {time_text(*ms, false), quelbix::is_time(*ms) ? double(*ms) : absent};
}

// Columns that are read from marked_columns stay empty when the record has none, and the later
// columns stay empty when their optional is unset; an unknown column gives an empty text and an
// invalid sort value.
Cell cell(const LogEntry& e, int column) {
    const auto& m = e.marked_columns;
    const auto& later = e.later;
    // Wheel indices as the columns below use them: 0 left rear, 1 right rear, 2 left front, 3
    // right front.
    auto wear = [&later](int wheel) {
        return later.tyre_wear ? std::optional<double>((*later.tyre_wear)[wheel]) : std::nullopt;
    };
    switch (column) {
        case LapsTableModel::kind: return {kind_text(e.kind), kind_text(e.kind)};
        case LapsTableModel::car: return count(e.car_id());
        case LapsTableModel::number: return count(e.car_number);
        case LapsTableModel::driver: {
            const QString name = game_text(e.driver);
            return {name, name};
        }
        // A flagged car reads "yes" and sorts as 1, an unflagged one is blank and sorts as 0, so
        // ascending puts unflagged rows first.
        case LapsTableModel::marked: return {e.marked() ? QStringLiteral("yes") : QString(), e.marked() ? 1 : 0};
        case LapsTableModel::lap: return count(e.lap_number);
        case LapsTableModel::rp: return count(e.rp);
        case LapsTableModel::fp: return count(e.fp);
        case LapsTableModel::fuel: return number(e.fuel, 1);
        case LapsTableModel::weight: return number(e.weight, 0);
        case LapsTableModel::split1: return lap_time(e.split1);
        case LapsTableModel::split2: return lap_time(e.split2);
        case LapsTableModel::lap_time: return lap_time(e.lap_time);
        case LapsTableModel::session_time:
            return {time_text(e.session_time, true),
                    quelbix::is_time(e.session_time) ? double(e.session_time) : absent};
        case LapsTableModel::avg_percent: return m ? count(m->avg_percent) : Cell{QString(), absent};
        case LapsTableModel::slowmo:
            if (!m) return {QString(), absent};
            return m->slowmo_duration ? number(m->slowmo_duration, 1) : Cell{QStringLiteral("???"), absent};
        case LapsTableModel::f1: return m ? count(m->f1) : Cell{QString(), absent};
        case LapsTableModel::f4: return m ? count(m->f4) : Cell{QString(), absent};
        case LapsTableModel::f7: return m ? count(m->f7) : Cell{QString(), absent};
        case LapsTableModel::off_track: return m ? count(m->off_track_wheels) : Cell{QString(), absent};
        case LapsTableModel::no_kerbs:
            if (!later.off_track_no_kerbs) return {QString(), absent};
            return {*later.off_track_no_kerbs ? QStringLiteral("yes") : QStringLiteral("no"),
                    *later.off_track_no_kerbs ? 1 : 0};
        case LapsTableModel::min_speed: return number(later.min_speed, 2);
        case LapsTableModel::max_speed: return number(later.max_speed, 2);
        case LapsTableModel::wear_lr: return number(wear(0), 2);
        case LapsTableModel::wear_rr: return number(wear(1), 2);
        case LapsTableModel::wear_lf: return number(wear(2), 2);
        case LapsTableModel::wear_rf: return number(wear(3), 2);
        case LapsTableModel::tyre_set: return count(e.tyre_set);
        case LapsTableModel::segment: return count(e.segment);
        default: return {};
    }
}

// These columns are aligned left and the other columns to the right.
bool is_text_column(int column) {
    return column == LapsTableModel::kind || column == LapsTableModel::driver || column == LapsTableModel::marked;
}

}  // namespace

QString car_label(const quelbix::LogCar& car) {
    const QString name = game_text(car.driver);
    // With an empty decoded name the label is only "#7", without a trailing space.
    return name.isEmpty() ? QStringLiteral("#%1").arg(car.car_number)
                          : QStringLiteral("#%1 %2").arg(car.car_number).arg(name);
}

LapsTableModel::LapsTableModel(std::vector<LogEntry> entries, QObject* parent)
    : QAbstractTableModel(parent), m_entries(std::move(entries)) {}

int LapsTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_entries.size());
}

int LapsTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : column_count; }

QVariant LapsTableModel::data(const QModelIndex& index, int role) const {
    // entry() indexes the vector without a check, so an out-of-range row must be turned away here.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const LogEntry& e = entry(index.row());
    switch (role) {
        case Qt::DisplayRole: return cell(e, index.column()).text;
        case sort_role: return cell(e, index.column()).sort;
        case Qt::BackgroundRole:
            // Testing m_highlighted >= 0 makes -1 tint no row, whatever car id a record gives.
            return e.car_id() == m_highlighted && m_highlighted >= 0 ? QVariant(m_tint) : QVariant();
        case Qt::TextAlignmentRole:
            return is_text_column(index.column()) ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                                                  : QVariant(Qt::AlignRight | Qt::AlignVCenter);
        default: return {};
    }
}

QVariant LapsTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Only the column headers have texts; the page hides the row header.
    if (orientation != Qt::Horizontal || section < 0 || section >= column_count) return {};
    if (role == Qt::DisplayRole) return QString::fromLatin1(headers[section]);
    if (role == Qt::ToolTipRole) return QString::fromLatin1(tooltips[section]);
    return {};
}

void LapsTableModel::setHighlight(int car_id, const QColor& tint) {
    // An unchanged highlight returns early, so no repaint of every cell is requested.
    if (car_id == m_highlighted && tint == m_tint) return;
    m_highlighted = car_id;
    m_tint = tint;
    // An empty model sends no signal, because index(-1, ...) would be invalid.
    if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, column_count - 1), {Qt::BackgroundRole});
}

// Returns a source row, the first match in stream order; pit-out and crash records never match.
// Callers map the result through the sort proxy.
int LapsTableModel::rowOf(int car_id, int lap) const {
    for (int row = 0; row < rowCount(); ++row) {
        const LogEntry& e = entry(row);
        if (e.car_id() == car_id && e.lap_number == lap &&
            (e.kind == LogEntryKind::lap || e.kind == LogEntryKind::pit_in))
            return row;
    }
    return -1;
}

bool LapsTableModel::has_values(int column) const {
    for (const LogEntry& e : m_entries)
        if (!cell(e, column).text.isEmpty()) return true;
    return false;
}

}  // namespace quelbixw
