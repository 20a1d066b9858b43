// The Compare view's model, without any widget: the files compared (each
// with its lap log, or for a file without one the lap its report names),
// every car of them, the cars chosen with a lap of each, the reference lap,
// and what is worked out of them: the times at the splits and the gaps to
// the reference there, and per car the best lap, the average and spread of
// its racing laps, its stints between stops and the theoretical best of its
// best sectors.
#pragma once

#include <QList>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

#include "laps/laps_chart_data.h"
#include "log/lap_log.h"

namespace quelbixw {

class ReportDocument;
struct FileFacts;

// A file compared.
struct CompareSource {
    int id = 0;  // given by the model
    QString path, file, track, session;
    // The file's lap log; for a file without one, a single lap record of the
    // lap its report names (the hotlap's lap, a saved game's fastest lap).
    quelbix::LapLog log;
    bool has_log = false;
};

// A document's file as the Compare view takes it.
CompareSource compare_source(const ReportDocument& document);
CompareSource compare_source(const QString& path, const FileFacts& facts, const quelbix::LapLog& log);

// One lap of a car, as the log records it.
struct ComparedLap {
    int lap = 0;  // the lap's number, as the chart numbers it
    // From the lap's start; each absent when the file does not hold it.
    std::optional<uint32_t> split1, split2, time;
    bool racing = false;  // run at racing speed (as the lap chart counts it)
    bool pit_in = false;  // ends in the pits

    // The times at split 1, split 2 and the line.
    std::array<std::optional<uint32_t>, 3> at_splits() const { return {split1, split2, time}; }
    // The sectors: start to split 1, split 1 to split 2, split 2 to the line.
    std::array<std::optional<uint32_t>, 3> sectors() const;
};

struct ComparedCar {
    int key = 0;     // names the car over every file of the model
    int source = 0;  // the file's id
    int car_id = 0;
    QString label;  // "#7 Driver"
    bool marked = false;
    QList<ComparedLap> laps;  // lap by lap

    const ComparedLap* lap(int number) const;
    // The fastest lap that does not end in the pits; null without one.
    const ComparedLap* best() const;
};

// The cars of a log, keyed by car id.
QList<ComparedCar> compared_cars(const quelbix::LapLog& log);

// A stint: the laps from leaving the pits (or the start) to the next stop.
struct Stint {
    int first_lap = 0, last_lap = 0;
    int racing_laps = 0;
    std::optional<double> average_ms;  // of its racing laps
};

struct CarStatistics {
    const ComparedLap* best = nullptr;
    int timed_laps = 0;
    int racing_laps = 0;
    std::optional<double> average_ms;  // of the racing laps
    std::optional<double> spread_ms;   // their standard deviation, with two at least
    QList<Stint> stints;
    // Each sector's best over the car's laps, and their sum when all three
    // are known.
    std::array<std::optional<uint32_t>, 3> best_sectors;
    std::optional<uint32_t> theoretical_best;
};
CarStatistics car_statistics(const ComparedCar& car);

// The gaps of `lap` to `reference` at split 1, split 2 and the line, in
// ms (above 0: slower); absent where either lacks the time.
std::array<std::optional<int64_t>, 3> split_gaps(const ComparedLap& lap, const ComparedLap& reference);

class CompareModel {
public:
    // Adds a file and gives its id; a file already there (by its path) is
    // not added again: its id is given.
    int addSource(CompareSource source);
    void removeSource(int id);
    const QList<CompareSource>& sources() const { return m_sources; }
    const CompareSource* source(int id) const;
    // Every car of every file, file by file.
    const QList<ComparedCar>& cars() const { return m_cars; }
    const ComparedCar* car(int key) const;
    // "#7 Driver", and the file's name after it when several files are
    // compared.
    QString label(int key) const;

    // A car chosen is compared on its best lap until another is set.
    void choose(int key, bool chosen);
    bool isChosen(int key) const;
    // The cars of a file chosen when it is added: those carrying the
    // player's flag, else the first classified.
    void chooseDefault(int source_id);
    void setLap(int key, int lap);

    struct Choice {
        int key = 0;
        int lap = 0;
        int colour = 0;  // a place in the palette, kept while chosen
    };
    // In the order chosen.
    const QList<Choice>& choices() const { return m_choices; }
    const Choice* choice(int key) const;

    // The key whose chosen lap the others are measured against; -1 sets
    // the fastest chosen lap.
    void setReference(int key);
    int reference() const;
    // The reference picked by setReference, or -1 for the fastest lap.
    int pickedReference() const { return isChosen(m_reference) ? m_reference : -1; }
    // The key of car `car_id` of file `source_id`.
    static int key_of(int source_id, int car_id);

    struct LapRow {
        int key = 0;
        ComparedLap lap;
        std::array<std::optional<int64_t>, 3> gaps;
        bool reference = false;
    };
    // The chosen laps with their gaps to the reference, in the order chosen.
    QList<LapRow> lapRows() const;
    // The lap times of the chosen cars as a lap chart: lines keyed by car
    // key, in their chosen colours, labelled as `label` gives.
    LapChartData lapChart() const;

private:
    QList<CompareSource> m_sources;
    QList<ComparedCar> m_cars;
    QList<Choice> m_choices;
    int m_reference = -1;
    int m_nextId = 1;
};

}  // namespace quelbixw
