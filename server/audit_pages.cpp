/*
 * Renders the league's audit entries as an HTML table and as JSON, both newest first. Each entry's
 * before and after values are stored as JSON text; stored_value turns them into values,
 * shown_value turns those into readable text, and value_cell folds long ones. audit_html and
 * audit_json share newest_first, so both list the entries in the same order.
 */
#include "audit_pages.h"

#include <algorithm>

#include "html.h"
#include "shown_times.h"

namespace quelbix::server {
namespace {

std::vector<AuditEntry> newest_first(const std::vector<AuditEntry>& entries) {
    std::vector<AuditEntry> sorted = entries;
    std::stable_sort(sorted.begin(), sorted.end(), [](const AuditEntry& a, const AuditEntry& b) {
        // Entries with the same time are ordered by descending id, so the order holds even when
        // several changes share one timestamp.
        return a.at != b.at ? a.at > b.at : a.id > b.id;
    });
    return sorted;
}

// A stored JSON text as a value: null when empty, the text itself when it
// does not parse.
Json stored_value(const std::string& text) {
    if (text.empty()) return nullptr;
    // Parsing without exceptions marks bad input as discarded instead of throwing, so a damaged
    // stored value is still shown.
    Json value = Json::parse(text, nullptr, false);
    return value.is_discarded() ? Json(text) : value;
}

std::string compact(const Json& value) {
    // One line without indentation; invalid UTF-8 is replaced rather than making the dump throw.
    return value.dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace);
}

// An object as "key: value" lines, texts without their quotes; any other
// value as compact JSON; text that is not JSON as it is.
std::string shown_value(const std::string& text) {
    const Json value = stored_value(text);
    // A stored "null" shows as the word null, while an empty stored text shows nothing.
    if (value.is_null()) return text.empty() ? "" : "null";
    if (value.is_string()) return value.get<std::string>();
    if (!value.is_object()) return compact(value);
    std::string lines;
    // For example {"name":"A","laps":3} becomes the two lines "name: A" and "laps: 3".
    for (const auto& [key, v] : value.items())
        lines += (lines.empty() ? "" : "\n") + key + ": " + (v.is_string() ? v.get<std::string>() : compact(v));
    return lines;
}

// Values longer than this (a final event's frozen results, a rules file)
// stay folded until opened.
constexpr std::size_t folded_above = 400;

std::string value_cell(std::string_view label, const std::string& text) {
    const std::string shown = shown_value(text);
    std::string cell = "<td data-label=\"" + std::string(label) + "\">";
    // The summary gives the shown text's size; a value of 400 or fewer is shown open, and an empty
    // one leaves the cell empty.
    if (shown.size() > folded_above)
        cell += "<details><summary>" + std::to_string(shown.size()) + " characters</summary><pre class=\"value\">" +
                html_escaped(shown) + "</pre></details>";
    else if (!shown.empty())
        cell += "<pre class=\"value\">" + html_escaped(shown) + "</pre>";
    return cell + "</td>";
}

}  // namespace

std::string audit_html(const std::vector<AuditEntry>& entries, std::string_view now) {
    std::string html = "<h1>Audit log</h1>\n<p class=\"meta\">" + std::to_string(entries.size()) +
                       (entries.size() == 1 ? " entry" : " entries") + ", newest first, as of " + time_html(now) +
                       "</p>\n";
    // With no entries, no table is written at all.
    if (entries.empty()) return html + "<p>Nothing has been recorded yet.</p>\n";
    html += "<div class=\"scroll\"><table class=\"cards\">\n<thead><tr><th>When</th><th>Who</th><th>Action</th>"
            "<th>Subject</th><th>Before</th><th>After</th></tr></thead>\n<tbody>\n";
    for (const AuditEntry& e : newest_first(entries)) {
        // The role is added in parentheses only when one was recorded; every recorded text is
        // escaped.
        html += "<tr><td data-label=\"When\">" + time_html(e.at) + "</td><td data-label=\"Who\">" +
                html_escaped(e.actor) +
                (e.role.empty() ? std::string() : " <span class=\"meta\">(" + html_escaped(e.role) + ")</span>") +
                "</td><td data-label=\"Action\">" + html_escaped(e.action) + "</td><td class=\"wrap\" data-label=\"Subject\">" +
                html_escaped(e.subject) + "</td>" + value_cell("Before", e.before) + value_cell("After", e.after) +
                "</tr>\n";
    }
    return html + "</tbody>\n</table></div>\n";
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
