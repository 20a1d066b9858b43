/*
 * Reads, checks and describes standings settings. standings_settings parses the points text,
 * range-checks the four counts, reads the tie-break names, builds the options and runs
 * check_standings_options, stopping at the first error. The points text it stores is regenerated
 * from the parsed system. standings_settings_summary turns the result into a single line.
 */
#include "season/standings_settings.h"

#include <vector>

namespace quelbix {
namespace {

constexpr int max_count = 1000;

// Returns the error text for a count outside 0..max_count, otherwise empty text.
std::string count_error(const char* name, int value) {
    if (value < 0 || value > max_count)
        return std::string(name) + " must be a whole number from 0 to " + std::to_string(max_count);
    return {};
}

}  // namespace

StandingsSettings default_standings_settings() {
    StandingsSettings settings;
    settings.points = "f1-2010";
    // The stored text and the parsed system come from the same preset name, so they agree.
    settings.options.points = *parse_points_system(settings.points).system;
    return settings;
}

StandingsSettingsReading standings_settings(std::string_view points, int best_of, int drop_worst, int min_starts,
                                            std::span<const std::string_view> tie_breaks, int team_best_drivers) {
    StandingsSettingsReading reading;
    PointsSystemReading system = parse_points_system(points);
    if (!system.system) {
        reading.error = system.error;
        return reading;
    }
    // The counts are checked in this order, and the first one out of range is the error returned.
    for (const auto& [name, value] :
         {std::pair{"best_of", best_of}, std::pair{"drop_worst", drop_worst}, std::pair{"min_starts", min_starts},
          std::pair{"team_best_drivers", team_best_drivers}})
        if (std::string error = count_error(name, value); !error.empty()) {
            reading.error = std::move(error);
            return reading;
        }
    TieBreakReading steps = parse_tie_breaks(tie_breaks);
    if (!steps.steps) {
        reading.error = steps.error;
        return reading;
    }
    StandingsSettings settings;
    // The text is rebuilt from the parsed system, so the stored form is the one points_system_text
    // produces, not the text as typed.
    settings.points = points_system_text(*system.system);
    settings.options.points = std::move(*system.system);
    settings.options.best_of = best_of;
    settings.options.drop_worst = drop_worst;
    settings.options.min_starts = min_starts;
    settings.options.tie_breaks = std::move(*steps.steps);
    settings.options.team_best_drivers = team_best_drivers;
    // This catches what the separate checks above do not: best_of together with drop_worst, and a
    // spread that runs up.
    if (std::string error = check_standings_options(settings.options); !error.empty()) {
        reading.error = std::move(error);
        return reading;
    }
    reading.settings = std::move(settings);
    return reading;
}

std::string points_system_text(const PointsSystem& system) {
    if (system.kind == PointsSystem::Kind::spread)
        return "spread " + points_text(system.first) + " " + points_text(system.last);
    // A named preset is stored by its name alone; a custom table is written as each value through
    // points_text, joined by single spaces.
    if (system.name != "custom") return system.name;
    std::string text;
    for (const Points points : system.table) {
        if (!text.empty()) text += ' ';
        text += points_text(points);
    }
    return text;
}

std::string standings_settings_summary(const StandingsSettings& settings) {
    const StandingsOptions& o = settings.options;
    std::string text = settings.points;
    // One result gives "best 1 result" and eight give "best 8 results".
    if (o.best_of > 0) text += "; best " + std::to_string(o.best_of) + (o.best_of == 1 ? " result" : " results");
    if (o.drop_worst > 0)
        text +=
            "; worst " + std::to_string(o.drop_worst) + (o.drop_worst == 1 ? " result dropped" : " results dropped");
    if (o.min_starts > 0)
        text += "; at least " + std::to_string(o.min_starts) + (o.min_starts == 1 ? " start" : " starts");
    // An empty step list means every tie is shared.
    if (o.tie_breaks.empty()) {
        text += "; ties shared";
    } else {
        text += "; ties: ";
        for (std::size_t i = 0; i < o.tie_breaks.size(); ++i) {
            if (i > 0) text += ", then ";
            text += tie_break_name(o.tie_breaks[i]);
        }
    }
    if (o.team_best_drivers > 0)
        text += "; best " + std::to_string(o.team_best_drivers) +
                (o.team_best_drivers == 1 ? " driver of a team per event" : " drivers of a team per event");
    return text;
}

}  // namespace quelbix
