/*
 * Maps Role and DecisionKind values to the texts the database stores, and those texts back to
 * values. Each direction searches the same small fixed table in order, so a name and its value
 * cannot drift apart. An enum value missing from its table gets an empty name, and a text that
 * names no entry gets no value.
 */
#include "db/records.h"

#include <array>
#include <utility>

namespace quelbix::server {
namespace {

constexpr std::array<std::pair<Role, std::string_view>, 2> role_names = {{
    {Role::steward, "steward"},
    {Role::organiser, "organiser"},
}};

constexpr std::array<std::pair<DecisionKind, std::string_view>, 5> kind_names = {{
    {DecisionKind::time_added, "time_added"},
    {DecisionKind::disqualified, "disqualified"},
    {DecisionKind::verdict_allowed, "verdict_allowed"},
    {DecisionKind::verdict_refused, "verdict_refused"},
    {DecisionKind::points_deducted, "points_deducted"},
}};

template <class Enum, std::size_t N>
std::string_view name_of(const std::array<std::pair<Enum, std::string_view>, N>& names, Enum value) {
    for (const auto& [v, name] : names)
        if (v == value) return name;
    return {};
}

// Matching is exact and case-sensitive, so "Steward" or " steward" names no role.
template <class Enum, std::size_t N>
std::optional<Enum> named(const std::array<std::pair<Enum, std::string_view>, N>& names, std::string_view text) {
    for (const auto& [v, name] : names)
        if (name == text) return v;
    return std::nullopt;
}

}  // namespace

std::string_view role_name(Role role) { return name_of(role_names, role); }
std::optional<Role> role_named(std::string_view text) { return named(role_names, text); }
std::string_view decision_kind_name(DecisionKind kind) { return name_of(kind_names, kind); }
std::optional<DecisionKind> decision_kind_named(std::string_view text) { return named(kind_names, text); }

}  // namespace quelbix::server
