/*
 * Turns one file's analysis into a JSON object. A JsonSink, plugged into the report in its keyed
 * form, keeps each typed value as a member and gathers text output as warning lines.
 * analyse_as_json then adds the lap log's entries and per-car summary from the same LapLog
 * reading. Members keep the order the report writes them because Json is an ordered_json.
 * file_json puts the file name first, failed_file_json builds the error object, and json_line
 * writes either as one JSON Lines record.
 */
#include "output/json_report.h"

#include "log/lap_log.h"
#include "report/report.h"
#include "values/key_types.h"
#include "values/shown_text.h"

namespace quelbix {
namespace {

// Everything `analyse_as_json` reports at: the keyed values do not depend on
// the verbosity, except that verbosity 0 leaves out the summary.
constexpr int json_verbosity = 4;

// Collects the keyed report as JSON members. A marked car's statistics
// belong to its summary entry, which carries them itself.
class JsonSink : public ReportSink {
public:
    explicit JsonSink(JsonAnalysis& out) : out_(out) {}

    // Text output is only gathered here; warnings() splits it on line feeds afterwards.
    void text(std::string_view text) override { warnings_.append(text); }
    // Untyped values have no JSON form and are dropped.
    void value(std::string_view, std::string_view) override {}
    void typed_value(std::string_view key, ValueType type, const Value& value) override {
        const KeyDeclaration* declared = find_key(key);
        // An undeclared key is recorded and is still written below, with the type its caller gave.
        if (!declared) out_.undeclared_keys.emplace_back(key);
        // Car-scoped keys are left out because summary_entry_json carries them per car.
        if (declared && declared->scope == KeyScope::car) return;
        // A repeated key overwrites the earlier value and keeps the first one's position.
        out_.members[std::string(key)] = json_value(type, value);
    }

    // The damage lines written between the values, one array element each.
    Json warnings() const {
        Json lines = Json::array();
        std::size_t pos = 0;
        while (pos < warnings_.size()) {
            std::size_t end = warnings_.find('\n', pos);
            if (end == std::string::npos) end = warnings_.size();
            // Empty lines are skipped, and a last line without a line feed still counts: "a\n\nb"
            // gives two elements, a and b.
            if (end > pos) lines.push_back(json_text(std::string_view(warnings_).substr(pos, end - pos)));
            pos = end + 1;
        }
        return lines;
    }

private:
    JsonAnalysis& out_;
    std::string warnings_;
};

void add_car(Json& object, const LogCar& car) {
    object["car_id"] = car.car_id();
    object["car_nr"] = car.car_number;
    object["driver"] = json_text(car.driver);
    object["marked"] = car.marked();
}

void add_marked_columns(Json& object, const std::optional<MarkedCarColumns>& m, bool summary_row) {
    if (!m) return;
    object["avgpo"] = m->avg_percent;
    // mxpo is written only for summary rows; sdur is written for both kinds of row.
    if (summary_row) object["mxpo"] = m->max_percent;
    object["sdur"] = json_decimal(m->slowmo_duration, 1);
    object["f1"] = m->f1;
    object["f4"] = m->f4;
    object["f7"] = m->f7;
    object["offtrack_wheels"] = m->off_track_wheels;
}

void add_later_columns(Json& object, const LaterColumns& later) {
    // Each later column becomes a member only when the entry holds it, so its key is otherwise
    // absent rather than null.
    if (later.off_track_no_kerbs) object["offtrack_nokerbs"] = *later.off_track_no_kerbs;
    if (later.min_speed) object["min_speed"] = json_decimal(later.min_speed, 2);
    if (later.max_speed) object["max_speed"] = json_decimal(later.max_speed, 2);
    if (later.tyre_wear) {
        static constexpr const char* keys[4] = {"tyrewear_lr", "tyrewear_rr", "tyrewear_lf", "tyrewear_rf"};
        for (int i = 0; i < 4; ++i) object[keys[i]] = json_decimal((*later.tyre_wear)[i], 2);
    }
}

Json lap_entry_json(const LogEntry& e) {
    Json o = Json::object();
    o["kind"] = log_entry_kind_name(e.kind);
    add_car(o, e);
    o["lap"] = e.lap;
    o["rp"] = e.rp;
    o["fp"] = e.fp;
    // Fields that the entry's kind lacks are left out rather than written as null.
    if (e.fuel) o["fuel"] = json_decimal(e.fuel, 1);
    if (e.weight) o["weight"] = json_decimal(e.weight, 0);
    if (e.split1) o["split1"] = json_time(*e.split1);
    if (e.split2) o["split2"] = json_time(*e.split2);
    if (e.lap_time) o["lap_time"] = json_time(*e.lap_time);
    o["session_time"] = json_time(e.session_time);
    add_marked_columns(o, e.marked_columns, false);
    add_later_columns(o, e.later);
    if (e.tyre_set) o["tyre_set"] = *e.tyre_set;
    if (e.segment) o["segment"] = *e.segment;
    return o;
}

Json summary_entry_json(const SummaryEntry& e) {
    Json o = Json::object();
    add_car(o, e);
    o["lap"] = e.lap;
    o["rp"] = e.rp;
    o["fp"] = e.fp;
    o["fuel"] = json_decimal(e.fuel, 1);
    o["weight"] = json_decimal(e.weight, 0);
    o["fast_split1"] = json_time(e.fast_split1);
    o["fast_split2"] = json_time(e.fast_split2);
    o["fast_laptime"] = json_time(e.fast_lap_time);
    o["session_time"] = json_time(e.session_time);
    add_marked_columns(o, e.marked_columns, true);
    add_later_columns(o, e.later);
    o["pit_stops"] = e.pit_stops;
    for (const SummaryEntry::Statistic& s : e.statistics)
        o[std::string(s.key)] = json_value(key_type(s.key), s.value.view());
    return o;
}

}  // namespace

JsonAnalysis analyse_as_json(const GameFile& file) {
    JsonAnalysis analysis;
    JsonSink sink(analysis);
    // One reading of the log serves the keyed values and the records.
    const LapLog log = read_lap_log(file);
    // The report runs in keyed form at a fixed verbosity, so the members do not depend on the
    // caller's verbosity.
    Report report(sink, ReportForm::keyed, json_verbosity);
    run_report(file, log, report);
    Json warnings = sink.warnings();
    // Added only when the report wrote damage lines, and placed after the keyed values.
    if (!warnings.empty()) analysis.members["warnings"] = std::move(warnings);

    // Files without an extended lap log get neither laps nor summary.
    if (log.present) {
        Json laps = Json::array();
        for (const LogEntry& e : log.entries) laps.push_back(lap_entry_json(e));
        Json summary = Json::array();
        for (const SummaryEntry& e : log.summary) summary.push_back(summary_entry_json(e));
        analysis.members["laps"] = std::move(laps);
        analysis.members["summary"] = std::move(summary);
    }
    return analysis;
}

Json file_json(std::string_view name, JsonAnalysis&& analysis) {
    Json object = Json::object();
    object["file"] = valid_utf8(name);
    // emplace never replaces, so "file" stays first and wins over any member of the same name.
    for (auto& [key, value] : analysis.members.items()) object.emplace(key, std::move(value));
    return object;
}

Json failed_file_json(std::string_view name, std::string_view message) {
    while (!message.empty() && message.back() == '\n') message.remove_suffix(1);
    Json object = Json::object();
    object["file"] = valid_utf8(name);
    object["error"] = valid_utf8(message);
    return object;
}

std::string json_line(const Json& object) {
    // A compact one-line dump; invalid UTF-8 bytes are replaced instead of raising an error.
    return object.dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace) + "\n";
}

}  // namespace quelbix
