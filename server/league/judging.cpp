#include "league/judging.h"

#include <cctype>
#include <cstdint>
#include <span>

#include "container/game_file.h"
#include "round/check.h"
#include "output/json_report.h"

namespace quelbix::server {
namespace {

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

}  // namespace

Judgement judge_upload(std::string_view bytes, const std::string& file_name, const Rules& rules) {
    Judgement j;
    const LoadedFile loaded =
        load_game_file_from_memory(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    if (!loaded.file) {
        j.entry = failed_round_entry(file_name, loaded.error.empty() ? "not a game file" : loaded.error);
        return j;
    }
    j.members = analyse_as_json(*loaded.file).members;
    j.entry = stored_entry(file_name, rules, j.members);
    return j;
}

RoundEntry stored_entry(const std::string& file_name, const Rules& rules, const Json& members) {
    return round_entry(file_name, rules, members, check_file(rules, members));
}

bool same_driver(std::string_view in_game, std::string_view entrant) {
    in_game = trimmed(in_game);
    entrant = trimmed(entrant);
    if (in_game.size() != entrant.size()) return false;
    for (std::size_t i = 0; i < in_game.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(in_game[i])) != std::tolower(static_cast<unsigned char>(entrant[i])))
            return false;
    return true;
}

}  // namespace quelbix::server
