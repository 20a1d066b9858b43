/*
 * Reads a season plan from TOML text into a Season, refusing the whole file at the first problem.
 * parse_season has find_toml_fault check the raw text, then parses it and walks the top-level
 * keys, handing each [[event]] to read_event and [standings] to read_standings. Those helpers
 * throw a Refusal carrying the node's position. parse_season catches it, as it catches the
 * parser's own error, and turns either into one "season FILE:LINE:COLUMN: reason" message, so the
 * helpers may only be called inside that try.
 */
#include "season/season.h"

#include <algorithm>
#include <ctime>
#include <utility>

#include <toml++/toml.h>

#include "config_files/small_file.h"
#include "config_files/toml_guard.h"
#include "values/shown_text.h"

namespace quelbix {
namespace {

// Thrown by refuse and caught only in parse_season; it holds the start of the node at fault.
struct Refusal {
    toml::source_position at;
    std::string reason;
};

// It never returns, so a caller may dereference a pointer right after refusing when that pointer
// is null, as text_field does with s.
[[noreturn]] void refuse(const toml::node& node, std::string reason) {
    throw Refusal{node.source().begin, std::move(reason)};
}

// A missing optional field gives an empty string, but a field that is present must still be a
// non-empty string.
std::string text_field(const toml::table& table, const char* field, bool required = true) {
    const toml::node* node = table.get(field);
    if (!node) {
        if (required) refuse(table, std::string("the event has no '") + field + "'");
        return {};
    }
    const auto* s = node->as_string();
    if (!s || s->get().empty()) refuse(*node, std::string("'") + field + "' must be a non-empty string");
    return s->get();
}

// A date and time with its offset, as UTC "YYYY-MM-DDTHH:MM:SSZ".
std::string utc_field(const toml::table& table, const char* field) {
    const toml::node* node = table.get(field);
    if (!node) refuse(table, std::string("the event has no '") + field + "'");
    const auto* value = node->as_date_time();
    if (!value || !value->get().offset)
        refuse(*node,
               std::string("'") + field + "' must be a date and time with its offset, like 2027-01-05T18:00:00Z");
    const toml::date_time& t = value->get();
    // The offset is folded into the minutes and timegm normalises the result: 18:00:00+02:00 sets
    // minute -120, which comes out as 16:00:00Z, crossing into another day or month when needed.
    // Fractions of a second are dropped.
    std::tm calendar{};
    calendar.tm_year = t.date.year - 1900;
    calendar.tm_mon = t.date.month - 1;
    calendar.tm_mday = t.date.day;
    calendar.tm_hour = t.time.hour;
    calendar.tm_min = t.time.minute - t.offset->minutes;
    calendar.tm_sec = t.time.second;
    const std::time_t utc = timegm(&calendar);
    std::tm out{};
    gmtime_r(&utc, &out);
    char text[32];
    // Fixed width makes these strings sort in the same order as the times they name, which
    // read_event relies on.
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &out);
    return text;
}

SeasonEvent read_event(const toml::node& node) {
    const auto* table = node.as_table();
    if (!table) refuse(node, "each [[event]] must be a table");
    SeasonEvent e;
    e.line = static_cast<int>(table->source().begin.line);
    // Unknown fields are refused before any required field is read, so a misspelt key is reported
    // as unknown rather than as missing.
    for (const auto& [key, value] : *table) {
        const std::string field(key.str());
        if (field != "name" && field != "track" && field != "opens" && field != "closes" && field != "rules" &&
            field != "match_driver_name" && field != "any_track" && field != "classes")
            refuse(value, "unknown field '" + field + "' in an event");
    }
    e.name = text_field(*table, "name");
    e.track = text_field(*table, "track");
    e.opens_at = utc_field(*table, "opens");
    e.closes_at = utc_field(*table, "closes");
    e.rules_path = text_field(*table, "rules");
    if (const toml::node* match = table->get("match_driver_name")) {
        const auto* b = match->as_boolean();
        if (!b) refuse(*match, "'match_driver_name' must be true or false");
        e.match_driver_name = b->get();
    }
    if (const toml::node* any = table->get("any_track")) {
        const auto* b = any->as_boolean();
        if (!b) refuse(*any, "'any_track' must be true or false");
        e.any_track = b->get();
    }
    if (const toml::node* classes = table->get("classes")) {
        const auto* named = classes->as_table();
        if (!named) refuse(*classes, "'classes' must be a table of class names and rules files");
        std::vector<toml::source_position> written_at;
        for (const auto& [key, value] : *named) {
            const std::string name(key.str());
            if (const std::string error = class_name_error(name); !error.empty()) refuse(value, error);
            const auto* path = value.as_string();
            if (!path || path->get().empty())
                refuse(value, "the class '" + name + "' must name its rules file as a non-empty string");
            e.classes.push_back({name, path->get()});
            written_at.push_back(value.source().begin);
        }
        // The parser keeps a table's keys sorted; the league lists classes
        // in the order the organiser wrote them.
        std::vector<std::size_t> order(e.classes.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return std::pair(written_at[a].line, written_at[a].column) <
                   std::pair(written_at[b].line, written_at[b].column);
        });
        std::vector<SeasonClass> written;
        for (const std::size_t i : order) written.push_back(std::move(e.classes[i]));
        e.classes = std::move(written);
    }
    // The UTC texts compare as strings in time order, and equal times are refused too. The
    // 'closes' node exists because utc_field has already required it.
    if (e.opens_at >= e.closes_at) refuse(*table->get("closes"), "the event closes before it opens");
    return e;
}

// A whole count of 0 to 1000, or 0 when the key is missing.
int count_field(const toml::table& table, const char* field) {
    const toml::node* node = table.get(field);
    if (!node) return 0;
    const auto* value = node->as_integer();
    if (!value || value->get() < 0 || value->get() > 1000)
        refuse(*node, std::string("'") + field + "' must be a whole number from 0 to 1000");
    return static_cast<int>(value->get());
}

// Gathers each field in the form standings_settings takes and leaves the combination to that
// function. Its refusal is placed at the start of [standings], since it names no single node.
StandingsSettings read_standings(const toml::node& node) {
    const auto* table = node.as_table();
    if (!table) refuse(node, "'standings' must be a table: [standings]");
    for (const auto& [key, value] : *table) {
        const std::string field(key.str());
        if (field != "points" && field != "best_of" && field != "drop_worst" && field != "min_starts" &&
            field != "tie_breaks" && field != "team_best_drivers")
            refuse(value, "unknown field '" + field + "' in [standings]");
    }
    std::string points = "f1-2010";
    // A text is passed on as written. A list is first checked as a custom list, then turned into
    // text by points_system_text, so both forms reach standings_settings as one points text.
    if (const toml::node* p = table->get("points")) {
        if (const auto* text = p->as_string()) {
            points = text->get();
        } else if (const auto* list = p->as_array()) {
            std::vector<double> values;
            for (const toml::node& v : *list) {
                const std::optional<double> number = v.value<double>();
                // Both the conversion and the node's type are checked, so only integer and
                // floating-point entries pass.
                if (!number || !(v.is_integer() || v.is_floating_point()))
                    refuse(v, "a list of points holds numbers only");
                values.push_back(*number);
            }
            const PointsSystemReading system = points_system_of("custom", values);
            if (!system.system) refuse(*p, system.error);
            points = points_system_text(*system.system);
        } else {
            refuse(*p, "'points' must be a points system's name, \"spread FIRST LAST\", or a list of points");
        }
    }
    std::vector<std::string> names = {"count_back", "latest_best_result"};
    // A tie_breaks list replaces the defaults rather than adding to them; its names are judged by
    // standings_settings.
    if (const toml::node* t = table->get("tie_breaks")) {
        const auto* list = t->as_array();
        if (!list) refuse(*t, "'tie_breaks' must be a list of tie-break names");
        names.clear();
        for (const toml::node& v : *list) {
            const auto* name = v.as_string();
            if (!name) refuse(v, "a tie-break is named by a string: \"count_back\" or \"latest_best_result\"");
            names.push_back(name->get());
        }
    }
    const std::vector<std::string_view> steps(names.begin(), names.end());
    StandingsSettingsReading reading =
        standings_settings(points, count_field(*table, "best_of"), count_field(*table, "drop_worst"),
                           count_field(*table, "min_starts"), steps, count_field(*table, "team_best_drivers"));
    if (!reading.settings) refuse(*table, "[standings]: " + reading.error);
    return std::move(*reading.settings);
}

std::string located(const std::string& name, int64_t line, int64_t column, std::string_view reason) {
    return "season " + name + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + std::string(reason);
}

}  // namespace

std::string class_name_error(std::string_view name) {
    // Length counts bytes, so fourteen three-byte characters make 42 bytes and are refused. The
    // name must also come back from valid_utf8 unchanged.
    if (name.empty() || name.size() > 40) return "a class's name is 1 to 40 bytes long";
    for (const unsigned char c : name)
        if (c < 0x20 || c == 0x7F) return "a class's name holds no control characters";
    if (valid_utf8(name) != name) return "a class's name must be UTF-8";
    if (name.front() == ' ' || name.back() == ' ') return "a class's name neither begins nor ends with a space";
    return {};
}

SeasonReading parse_season(std::string_view text, const std::string& name) {
    SeasonReading reading;
    if (const auto fault = find_toml_fault(text)) {
        reading.error = located(name, fault->line, fault->column, fault->reason);
        return reading;
    }
    try {
        const toml::table top = toml::parse(text, name);
        Season season;
        // Any top-level key other than season, standings and event is refused. Without
        // [standings], the Season keeps its default settings.
        for (const auto& [key, value] : top) {
            const std::string field(key.str());
            if (field == "season") {
                const auto* s = value.as_string();
                if (!s || s->get().empty()) refuse(value, "'season' must be a non-empty string");
                season.name = s->get();
            } else if (field == "standings") {
                season.standings = read_standings(value);
            } else if (field == "event") {
                const auto* events = value.as_array();
                if (!events) refuse(value, "'event' must be written as [[event]] tables");
                for (const toml::node& e : *events) season.events.push_back(read_event(e));
            } else {
                refuse(value, "unknown field '" + field + "'");
            }
        }
        // No node holds a missing name, so this message carries no line or column.
        if (season.name.empty()) {
            reading.error = "season " + name + ": the file names no season (season = \"...\")";
            return reading;
        }
        reading.season = std::move(season);
    } catch (const toml::parse_error& e) {
        reading.error = located(name, e.source().begin.line, e.source().begin.column, e.description());
    } catch (const Refusal& r) {
        reading.error = located(name, r.at.line, r.at.column, r.reason);
    }
    return reading;
}

SeasonReading read_season_file(const std::string& path) {
    std::string text;
    // A read failure is reported with the path alone, since no text was parsed.
    if (const std::string error = read_small_regular_file(path, "season file", text); !error.empty())
        return {std::nullopt, "season " + path + ": " + error};
    return parse_season(text, path);
}

}  // namespace quelbix
