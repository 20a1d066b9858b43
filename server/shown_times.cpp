/*
 * Turns stored ISO 8601 UTC times into reader-facing <time> elements and places a moment against
 * an event's opening and closing times. time_html checks the exact 20-character form before it
 * slices fixed offsets, so any other text comes back escaped instead. window_html takes its
 * wording from window_state, which compares the timestamps as plain strings.
 */
#include "shown_times.h"

#include "html.h"

namespace quelbix::server {
namespace {

// The caller must keep at + count within text; is_utc_time checks the size before it calls this.
bool digits(std::string_view text, std::size_t at, std::size_t count) {
    for (std::size_t i = at; i < at + count; ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

// "YYYY-MM-DDTHH:MM:SSZ", the one form the league keeps.
bool is_utc_time(std::string_view t) {
    return t.size() == 20 && digits(t, 0, 4) && t[4] == '-' && digits(t, 5, 2) && t[7] == '-' && digits(t, 8, 2) &&
           t[10] == 'T' && digits(t, 11, 2) && t[13] == ':' && digits(t, 14, 2) && t[16] == ':' && digits(t, 17, 2) &&
           t[19] == 'Z';
}

}  // namespace

std::string time_html(std::string_view iso, TimeForm form) {
    static constexpr const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    if (!is_utc_time(iso)) return html_escaped(iso);
    const int month = (iso[5] - '0') * 10 + (iso[6] - '0');
    // Only the digits are checked above, so a month such as "13" passes is_utc_time and falls back
    // to escaped text here.
    if (month < 1 || month > 12) return html_escaped(iso);
    // The day's leading zero is dropped. Example: "2026-12-03T18:00:00Z" becomes "3 Dec 2026,
    // 18:00 UTC", or "3 Dec, 18:00" in the short form.
    std::string shown(iso[8] == '0' ? iso.substr(9, 1) : iso.substr(8, 2));
    shown += ' ';
    shown += months[month - 1];
    if (form == TimeForm::with_year) {
        shown += ' ';
        shown += iso.substr(0, 4);
    }
    shown += ", ";
    shown += iso.substr(11, 5);
    if (form == TimeForm::with_year) shown += " UTC";
    return "<time datetime=\"" + std::string(iso) + "\">" + shown + "</time>";
}

WindowState window_state(const Event& event, std::string_view now) {
    // String order matches time order because both sides use the same fixed-width form with the
    // most significant field first; at exactly closes_at the window counts as closed.
    if (now < event.opens_at) return WindowState::not_yet_open;
    if (now < event.closes_at) return WindowState::open;
    return WindowState::closed;
}

std::string window_html(const Event& event, std::string_view now) {
    switch (window_state(event, now)) {
        case WindowState::not_yet_open: return "Opens " + time_html(event.opens_at) + ", closes " + time_html(event.closes_at);
        case WindowState::open: return "Open until " + time_html(event.closes_at);
        case WindowState::closed: return "Closed " + time_html(event.closes_at);
    }
    return {};
}

}  // namespace quelbix::server
