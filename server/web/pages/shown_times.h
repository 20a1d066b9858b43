// How the pages show times: the database and the JSON keep UTC in ISO 8601
// ("2026-12-13T18:00:00Z"); a reader gets "13 Dec 2026, 18:00 UTC" in a
// <time> element that still carries the exact value.
#pragma once

#include <string_view>

#include "db/records.h"
#include "web/pages/html.h"

namespace quelbix::server {

enum class TimeForm { with_year, short_form };  // "13 Dec 2026, 18:00 UTC" / "13 Dec, 18:00"

// `iso` as a <time> element; text that is not such a time is shown escaped,
// as it is.
SafeHtml time_html(std::string_view iso, TimeForm form = TimeForm::with_year);

// "Open until 20 Dec 2026, 09:25 UTC", "Opens …", "Closed …".
SafeHtml window_html(const Event& event, std::string_view now);

}  // namespace quelbix::server
