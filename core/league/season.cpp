/*
 * Reads a season plan from TOML into a Season. The text is screened by find_toml_fault, parsed
 * with toml++, and then every top-level key and event field is checked. Checks throw a Refusal
 * carrying the offending node's position. parse_season catches it, and toml++ parse errors too,
 * and turns both into "season NAME:LINE:COLUMN: reason". The result therefore holds either a
 * season or an error.
 */
#include "league/season.h"

#include <ctime>

#include <toml++/toml.h>

#include "league/small_file.h"
#include "league/toml_guard.h"

namespace quelbix {
namespace {

struct Refusal {
    toml::source_position at;
    std::string reason;
};

// Throwing ends the whole parse at the first refusal, however deep in read_event. Only
// parse_season catches it.
[[noreturn]] void refuse(const toml::node& node, std::string reason) {
    throw Refusal{node.source().begin, std::move(reason)};
}

std::string text_field(const toml::table& table, const char* field, bool required = true) {
    const toml::node* node = table.get(field);
    // A missing optional field yields an empty string. One that is present must still be a
    // non-empty string.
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
    // The offset is required so the time can be turned into UTC. A local date-time without one is
    // refused.
    if (!value || !value->get().offset)
        refuse(*node, std::string("'") + field + "' must be a date and time with its offset, like 2027-01-05T18:00:00Z");
    const toml::date_time& t = value->get();
    std::tm parts{};
    parts.tm_year = t.date.year - 1900;
    parts.tm_mon = t.date.month - 1;
    parts.tm_mday = t.date.day;
    parts.tm_hour = t.time.hour;
    // The offset is subtracted in minutes and timegm normalises the out-of-range field. For
    // example, 18:00 at +01:00 gives tm_min -60, which becomes 17:00Z.
    parts.tm_min = t.time.minute - t.offset->minutes;
    parts.tm_sec = t.time.second;
    const std::time_t utc = timegm(&parts);
    std::tm out{};
    // Formatting the normalised time back out gives one form, so the same instant written with
    // different offsets yields the same string.
    gmtime_r(&utc, &out);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &out);
    return text;
}

SeasonEvent read_event(const toml::node& node) {
    const auto* table = node.as_table();
    if (!table) refuse(node, "each [[event]] must be a table");
    SeasonEvent e;
    e.line = static_cast<int>(table->source().begin.line);
    for (const auto& [key, value] : *table) {
        const std::string field(key.str());
        // Unknown keys are refused before any value is read, so a misspelt field is reported where
        // it stands, not as a missing one.
        if (field != "name" && field != "track" && field != "opens" && field != "closes" && field != "rules" &&
            field != "match_driver_name")
            refuse(value, "unknown field '" + field + "' in an event");
    }
    e.name = text_field(*table, "name");
    e.track = text_field(*table, "track");
    e.opens_at = utc_field(*table, "opens");
    e.closes_at = utc_field(*table, "closes");
    e.rules_path = text_field(*table, "rules");
    // When absent, match_driver_name keeps its default of true.
    if (const toml::node* match = table->get("match_driver_name")) {
        const auto* b = match->as_boolean();
        if (!b) refuse(*match, "'match_driver_name' must be true or false");
        e.match_driver_name = b->get();
    }
    // Strings in this one form sort as text in time order, so comparing them orders the instants.
    // Equal times are refused too.
    if (e.opens_at >= e.closes_at) refuse(*table->get("closes"), "the event closes before it opens");
    return e;
}

std::string located(const std::string& name, int64_t line, int64_t column, std::string_view reason) {
    return "season " + name + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + std::string(reason);
}

}  // namespace

SeasonReading parse_season(std::string_view text, const std::string& name) {
    SeasonReading reading;
    // The screening runs before the parser sees the text, and its fault is located the same way as
    // a parse error.
    if (const auto fault = find_toml_fault(text)) {
        reading.error = located(name, fault->line, fault->column, fault->reason);
        return reading;
    }
    try {
        const toml::table top = toml::parse(text, name);
        Season season;
        for (const auto& [key, value] : top) {
            const std::string field(key.str());
            if (field == "season") {
                const auto* s = value.as_string();
                if (!s || s->get().empty()) refuse(value, "'season' must be a non-empty string");
                season.name = s->get();
            } else if (field == "event") {
                const auto* events = value.as_array();
                if (!events) refuse(value, "'event' must be written as [[event]] tables");
                for (const toml::node& e : *events) season.events.push_back(read_event(e));
            } else {
                refuse(value, "unknown field '" + field + "'");
            }
        }
        // Checked after the loop, because a file without a season key still parses and arrives
        // here with an empty name.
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
    if (const std::string error = read_small_regular_file(path, "season file", text); !error.empty())
        return {std::nullopt, "season " + path + ": " + error};
    return parse_season(text, path);
}

}  // namespace quelbix
