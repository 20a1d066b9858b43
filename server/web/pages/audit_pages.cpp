/*
 * Turns audit entries into the organisers' page and into JSON, both in the order newest_first
 * gives, so the two agree. Each stored before or after text goes through stored_value. The page
 * then flattens it with shown_value and wraps it in value_cell, which sets whether the template
 * shows it folded, plain or not at all. The JSON keeps the parsed value. Nothing here reads or
 * changes shared state.
 */
#include "web/pages/audit_pages.h"

#include <algorithm>

#include "web/pages/shown_times.h"

namespace quelbix::server {
namespace {

// Sorts a copy by time descending and breaks a tie by id descending, so two entries at the same
// time with ids 3 and 7 come out as 7, then 3. The caller's vector keeps its order.
std::vector<AuditEntry> newest_first(const std::vector<AuditEntry>& entries) {
    std::vector<AuditEntry> sorted = entries;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const AuditEntry& a, const AuditEntry& b) { return a.at != b.at ? a.at > b.at : a.id > b.id; });
    return sorted;
}

// A stored JSON text as a value: null when empty, the text itself when it
// does not parse.
Json stored_value(const std::string& text) {
    if (text.empty()) return nullptr;
    // With exceptions turned off, a text that does not parse comes back as a discarded value
    // instead of throwing, and the next line turns it into a JSON string.
    Json value = Json::parse(text, nullptr, false);
    return value.is_discarded() ? Json(text) : value;
}

std::string compact(const Json& value) {
    // Writes one line with no indentation and keeps non-ASCII as it is. Invalid UTF-8 is replaced
    // rather than thrown on, so a stored text with broken bytes still shows.
    return value.dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace);
}

// An object as "key: value" lines, texts without their quotes; any other
// value as compact JSON; text that is not JSON as it is.
std::string shown_value(const std::string& text) {
    const Json value = stored_value(text);
    // An empty text stays empty, while a stored text "null" is shown as the word null.
    if (value.is_null()) return text.empty() ? "" : "null";
    if (value.is_string()) return value.get<std::string>();
    if (!value.is_object()) return compact(value);
    std::string lines;
    for (const auto& [key, v] : value.items())
        lines += (lines.empty() ? "" : "\n") + key + ": " + (v.is_string() ? v.get<std::string>() : compact(v));
    return lines;
}

// Values longer than this (a final event's frozen results, a rules file)
// stay folded until opened.
constexpr std::size_t folded_above = 400;

View value_cell(const std::string& text) {
    const std::string shown = shown_value(text);
    // An empty value sets neither flag. A value of 400 characters is still plain, and one of 401
    // folds.
    return View()
        .flag("folded", shown.size() > folded_above)
        .flag("plain", !shown.empty() && shown.size() <= folded_above)
        .number("size", static_cast<int64_t>(shown.size()))
        .text("shown", shown);
}

}  // namespace

SafeHtml audit_html(const std::vector<AuditEntry>& entries, std::string_view now, int64_t limit) {
    std::vector<View> rows;
    for (const AuditEntry& e : newest_first(entries))
        rows.push_back(View()
                           .html("at_html", time_html(e.at))
                           .text("actor", e.actor)
                           .flag("has_role", !e.role.empty())
                           .text("role", e.role)
                           .text("action", e.action)
                           .text("subject", e.subject)
                           .object("before", value_cell(e.before))
                           .object("after", value_cell(e.after)));
    return render(Template::audit,
                  View()
                      .text("count", std::to_string(entries.size()) + (entries.size() == 1 ? " entry" : " entries"))
                      .html("now_html", time_html(now))
                      .flag("any", !entries.empty())
                      .list("entries", rows)
                      .flag("limited", limit > 0)
                      .number("limit", limit));
}

Json audit_json(const std::vector<AuditEntry>& entries) {
    Json list = Json::array();
    for (const AuditEntry& e : newest_first(entries))
        list.push_back({{"id", e.id},
                        {"at", e.at},
                        {"actor", e.actor},
                        {"role", e.role},
                        {"action", e.action},
                        {"subject", e.subject},
                        {"before", stored_value(e.before)},
                        {"after", stored_value(e.after)}});
    return Json{{"entries", std::move(list)}};
}

}  // namespace quelbix::server
