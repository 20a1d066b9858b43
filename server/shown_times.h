// How the pages show times: the database and the JSON keep UTC in ISO 8601
// ("2026-12-13T18:00:00Z"); a reader gets "13 Dec 2026, 18:00 UTC" in a
// <time> element that still carries the exact value. Where an event's
// window stands is worked out here too, so the pages and the upload check
// agree on it.
#pragma once

#include <string>
#include <string_view>

#include "league_db.h"

namespace quelbix::server {

enum class TimeForm { with_year, short_form };  // "13 Dec 2026, 18:00 UTC" / "13 Dec, 18:00"

// `iso` as a <time> element; text that is not such a time is shown escaped,
// as it is.
std::string time_html(std::string_view iso, TimeForm form = TimeForm::with_year);

enum class WindowState { not_yet_open, open, closed };
WindowState window_state(const Event& event, std::string_view now);

// "Open until 20 Dec 2026, 09:25 UTC", "Opens …", "Closed …", as HTML.
std::string window_html(const Event& event, std::string_view now);

}  // namespace quelbix::server
