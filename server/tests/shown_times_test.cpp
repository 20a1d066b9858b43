// Times as the pages show them, and where an event's window stands.
#include <gtest/gtest.h>

#include "league/event_window.h"
#include "web/pages/shown_times.h"

namespace quelbix::server {
namespace {

// Each case pairs an ISO string and a form with the exact HTML expected. A valid UTC string
// becomes a time element that keeps the string verbatim in datetime and shows a readable text.
// with_year adds the year and "UTC"; short_form drops both.
TEST(ShownTimes, UtcTimesAreReadableAndKeepTheirExactValue) {
    struct Case {
        std::string iso;
        TimeForm form;
        std::string html;
    };
    const Case cases[] = {
        {"2026-12-03T09:05:26Z", TimeForm::with_year,
         "<time datetime=\"2026-12-03T09:05:26Z\">3 Dec 2026, 09:05 UTC</time>"},
        {"2027-01-15T18:00:00Z", TimeForm::short_form, "<time datetime=\"2027-01-15T18:00:00Z\">15 Jan, 18:00</time>"},
        // Anything else is shown as it is, escaped: never a broken element.
        {"2027-13-15T18:00:00Z", TimeForm::with_year, "2027-13-15T18:00:00Z"},
        {"2027-01-15 18:00", TimeForm::with_year, "2027-01-15 18:00"},
        {"<b>\"x\"</b>", TimeForm::with_year, "&lt;b&gt;&quot;x&quot;&lt;/b&gt;"},
        {"", TimeForm::with_year, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(time_html(c.iso, c.form).str(), c.html) << c.iso;
}

// The window includes its opening second and excludes its closing second: 17:59:59 on the opening
// day is not_yet_open, 18:00:00 is open, and 18:00:00 on the closing day is already closed. While
// open, window_html names the closing time in the with_year form.
TEST(ShownTimes, TheWindowOpensAtItsOpeningAndClosesAtItsClosing) {
    Event e;
    e.opens_at = "2027-01-08T18:00:00Z";
    e.closes_at = "2027-01-15T18:00:00Z";
    EXPECT_EQ(window_state(e, "2027-01-08T17:59:59Z"), WindowState::not_yet_open);
    EXPECT_EQ(window_state(e, "2027-01-08T18:00:00Z"), WindowState::open);
    EXPECT_EQ(window_state(e, "2027-01-15T17:59:59Z"), WindowState::open);
    EXPECT_EQ(window_state(e, "2027-01-15T18:00:00Z"), WindowState::closed);
    EXPECT_EQ(window_html(e, "2027-01-10T00:00:00Z").str(),
              "Open until <time datetime=\"2027-01-15T18:00:00Z\">15 Jan 2027, 18:00 UTC</time>");
}

}  // namespace
}  // namespace quelbix::server
