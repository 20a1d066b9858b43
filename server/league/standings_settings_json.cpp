/*
 * Turns a season's standings settings into the JSON object the league stores, and reads that
 * object back. Writing spells out each tie-break step by name. Reading demands a points string but
 * is lenient about the counts and steps. It passes every part to standings_settings, so stored
 * text goes through the same checks as a season file.
 */
#include "league/standings_settings_json.h"

#include <vector>

namespace quelbix::server {

Json standings_settings_json(const StandingsSettings& settings) {
    const StandingsOptions& o = settings.options;
    Json steps = Json::array();
    for (const TieBreak step : o.tie_breaks) steps.push_back(std::string(tie_break_name(step)));
    return Json{{"points", settings.points},      {"best_of", o.best_of},
                {"drop_worst", o.drop_worst},     {"min_starts", o.min_starts},
                {"tie_breaks", std::move(steps)}, {"team_best_drivers", o.team_best_drivers}};
}

StandingsSettingsReading standings_settings_from_json(std::string_view text) {
    // Empty text means the settings were never set: it yields the defaults with no error.
    if (text.empty()) return {default_standings_settings(), {}};
    // With exceptions off, bad text parses to a discarded value that is not an object, so it is
    // refused just below.
    const Json doc = Json::parse(text, nullptr, false);
    StandingsSettingsReading refused;
    if (!doc.is_object() || !doc.contains("points") || !doc["points"].is_string()) {
        refused.error = "the stored standings settings cannot be read";
        return refused;
    }
    auto count = [&](const char* name) {
        const auto it = doc.find(name);
        // A missing or non-integer count reads as 0; "best_of": 3.5 gives 0.
        return it != doc.end() && it->is_number_integer() ? it->get<int>() : 0;
    };
    std::vector<std::string> names;
    if (const auto it = doc.find("tie_breaks"); it != doc.end() && it->is_array())
        for (const Json& step : *it)
            if (step.is_string()) names.push_back(step.get<std::string>());
    // These views point into `names`, which must outlive the call below.
    const std::vector<std::string_view> steps(names.begin(), names.end());
    return standings_settings(doc["points"].get<std::string>(), count("best_of"), count("drop_worst"),
                              count("min_starts"), steps, count("team_best_drivers"));
}

}  // namespace quelbix::server
