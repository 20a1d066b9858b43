// The pages' templates and static files as they are compiled in: raw output
// only of values typed as HTML, texts escaped (characters of direction and
// controls shown as '?'), the one check of a UTC time, and the leaderboard's
// script served under its hash with a long cache life.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <stdexcept>
#include <string>

#include "league/clock.h"
#include "served_league.h"
#include "web/embedded_files.h"
#include "web/http/static_files.h"
#include "web/pages/html.h"

namespace quelbix::server {
namespace {

// Every tag of every template: `{{{name}}}` and `{{&name}}` write their
// value raw, so their names must end in "_html" (View::html, SafeHtml
// only); `{{name}}` escapes, so its name must not; and no template changes
// its delimiters or pulls in another (what the scan could not follow).
TEST(Templates, RawOutputIsOnlyOfHtmlValues) {
    const std::regex tag(R"(\{\{(\{?)([^}]*)\}\}(\}?))");
    std::size_t raw = 0, escaped_tags = 0;
    ASSERT_FALSE(template_files().empty());
    for (const EmbeddedFile& file : template_files()) {
        SCOPED_TRACE(std::string(file.name));
        const std::string text(file.bytes);
        for (auto it = std::sregex_iterator(text.begin(), text.end(), tag); it != std::sregex_iterator(); ++it) {
            const std::smatch& m = *it;
            std::string name = m[2].str();
            const bool triple = !m[1].str().empty();
            EXPECT_EQ(triple, !m[3].str().empty()) << m.str();
            ASSERT_FALSE(name.empty()) << m.str();
            const char sigil = name[0];
            EXPECT_NE(sigil, '=') << "delimiters changed: " << m.str();
            EXPECT_NE(sigil, '>') << "a partial: " << m.str();
            if (sigil == '#' || sigil == '^' || sigil == '/' || sigil == '!') continue;
            const bool ampersand = sigil == '&';
            if (ampersand) name = name.substr(1);
            while (!name.empty() && name.front() == ' ') name.erase(0, 1);
            const bool html_name = name.size() > 5 && name.compare(name.size() - 5, 5, "_html") == 0;
            if (triple || ampersand) {
                EXPECT_TRUE(html_name) << "raw output of a text: " << m.str();
                ++raw;
            } else {
                EXPECT_FALSE(html_name) << "HTML escaped again: " << m.str();
                ++escaped_tags;
            }
        }
    }
    EXPECT_GT(raw, 0u);
    EXPECT_GT(escaped_tags, raw);
}

TEST(Templates, ATextCannotPoseAsHtmlNorHtmlAsAText) {
    EXPECT_THROW(View().text("body_html", "<b>"), std::logic_error);
    EXPECT_THROW(View().html("body", escaped("x")), std::logic_error);
    EXPECT_NO_THROW(View().html("body_html", escaped("<b>")));
}

TEST(Templates, TextsAreEscapedWithControlsAndCharactersOfDirectionShownAsQuestionMarks) {
    const struct {
        std::string text, html;
    } cases[] = {
        {"<b>\"O'Neil\" & co</b>", "&lt;b&gt;&quot;O&#39;Neil&quot; &amp; co&lt;/b&gt;"},
        {"tab\there\nline", "tab\there\nline"},
        {std::string("nul\0bell\x07"
                     "esc\x1b",
                     13),
         "nul?bell?esc?"},
        {"a\u202Eb\u202Ac\u202Cd\u2066e\u2067f\u2068g\u2069h", "a?b?c?d?e?f?g?h"},
        // Marks that change no direction of what follows stay, as do other
        // characters of the same block.
        {"\u200F\u200E\u2026\u2122\u20AC", "\u200F\u200E\u2026\u2122\u20AC"},
        {"\xE2", "\xE2"},
    };
    for (const auto& c : cases) EXPECT_EQ(escaped(c.text).str(), c.html) << c.text;
    EXPECT_EQ(url_encoded("a&b=c d/#?\u00dc-_.!~*'()"), "a%26b%3Dc%20d%2F%23%3F%C3%9C-_.!~*'()");
}

TEST(Clock, AUtcTimeIsTheOneFormTheLeagueKeeps) {
    for (const char* good : {"2026-12-13T18:00:00Z", "2027-01-31T23:59:60Z", "0001-01-01T00:00:00Z"})
        EXPECT_TRUE(is_utc_time(good)) << good;
    for (const char* bad :
         {"", "2026-12-13T18:00:00", "2026-12-13 18:00:00Z", "2026-13-13T18:00:00Z", "2026-00-13T18:00:00Z",
          "2026-12-00T18:00:00Z", "2026-12-32T18:00:00Z", "2026-12-13T24:00:00Z", "2026-12-13T18:60:00Z",
          "2026-12-13T18:00:61Z", "-001-12-13T18:00:00Z", "+026-12-13T18:00:00Z", " 2026-12-13T18:00:00Z",
          "2026-12-13T18:00:00+00:00", "2026-1-13T18:00:00ZZ"})
        EXPECT_FALSE(is_utc_time(bad)) << bad;
    EXPECT_TRUE(is_utc_time(utc_now()));
    EXPECT_LT(utc_in(-1), utc_now());
}

// The page names the script by its content's hash; that path is kept for a
// year, and the old path without a hash still answers for pages from
// before.
TEST(StaticFiles, TheLeaderboardScriptIsServedUnderItsHashWithALongCacheLife) {
    testing::ServedLeague served("static_files");
    served.db->add_event(Event{0, served.db->add_season("S"), "R", "T", utc_in(-60), utc_in(60), "", true, "", false});
    served.serve();
    const std::string path = static_path("leaderboard.js");
    EXPECT_TRUE(std::regex_match(path, std::regex(R"(/static/leaderboard\.[0-9a-f]{16}\.js)"))) << path;
    const auto page = served.client->Get("/events/1");
    ASSERT_TRUE(page);
    EXPECT_NE(page->body.find("<script src=\"" + path + "\"></script>"), std::string::npos);

    const auto script = served.client->Get(path.c_str());
    ASSERT_TRUE(script);
    EXPECT_EQ(script->status, 200);
    EXPECT_EQ(script->get_header_value("Cache-Control"), "public, max-age=31536000, immutable");
    EXPECT_EQ(script->get_header_value("Content-Type"), "text/javascript; charset=utf-8");
    EXPECT_NE(script->body.find("If-None-Match"), std::string::npos);
    const auto old = served.client->Get("/static/leaderboard.js");
    EXPECT_EQ(old->status, 200);
    EXPECT_EQ(old->body, script->body);
    EXPECT_EQ(old->get_header_value("Cache-Control"), "max-age=3600");
    EXPECT_EQ(served.client->Get("/static/leaderboard.0000000000000000.js")->status, 404);
}

}  // namespace
}  // namespace quelbix::server
