/*
 * Turns the ISO 8601 UTC times the records keep into readable <time> elements, and an event's
 * opening and closing times into its window text. time_html always passes the raw value to the
 * template and adds a shown form only when is_utc_time accepts it, so text it rejects is never
 * sliced by position. window_html takes the event's state from window_state and sets exactly one
 * of its three flags, with both times rendered through time_html in the full form.
 */
#include "web/pages/shown_times.h"

#include <string>

#include "league/clock.h"
#include "league/event_window.h"

namespace quelbix::server {

SafeHtml time_html(std::string_view iso, TimeForm form) {
    static constexpr const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    View view;
    view.text("iso", iso);
    const bool valid = is_utc_time(iso);
    view.flag("valid", valid);
    if (valid) {
        // The digits are read at fixed positions, and only after is_utc_time accepted `iso`:
        // "2026-12-13T18:00:00Z" has "12" at 5–6, giving 12 and so months[11], "Dec".
        const int month = (iso[5] - '0') * 10 + (iso[6] - '0');
        // A leading zero in the day is dropped: "03" shows as "3", while "13" stays "13".
        std::string shown(iso[8] == '0' ? iso.substr(9, 1) : iso.substr(8, 2));
        shown += ' ';
        shown += months[month - 1];
        if (form == TimeForm::with_year) {
            shown += ' ';
            shown += iso.substr(0, 4);
        }
        shown += ", ";
        // Characters 11–15 are the hours and minutes, "18:00"; seconds and the zone letter are
        // left out.
        shown += iso.substr(11, 5);
        // The short form carries neither the year nor " UTC": "13 Dec, 18:00".
        if (form == TimeForm::with_year) shown += " UTC";
        view.text("shown", shown);
    }
    return render(Template::time, view);
}

SafeHtml window_html(const Event& event, std::string_view now) {
    const WindowState state = window_state(event, now);
    return render(Template::window, View()
                                        .flag("not_yet_open", state == WindowState::not_yet_open)
                                        .flag("open", state == WindowState::open)
                                        .flag("closed", state == WindowState::closed)
                                        .html("opens_html", time_html(event.opens_at))
                                        .html("closes_html", time_html(event.closes_at)));
}

}  // namespace quelbix::server
