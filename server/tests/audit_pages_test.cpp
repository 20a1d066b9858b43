// The audit log's page and JSON: newest first whatever order the entries
// come in, hostile texts escaped, the stored values before and after shown
// as short lines and given back as JSON values, text that is not JSON kept.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "web/pages/audit_pages.h"

namespace quelbix::server {
namespace {

using nlohmann::json;

const std::vector<AuditEntry> entries = {
    {1, "2027-01-10T08:00:00Z", "ada", "organiser", "event.create", "event 4", "",
     R"({"name":"Round 1: <b>Monza</b>","closes_at":"2027-01-17T18:00:00Z","laps":[3,5]})"},
    {3, "2027-01-12T09:00:00Z", "<script>x</script>", "steward\x1b", "deduction.add", "entrant \"7\"", "{not json <i>",
     "null"},
    {2, "2027-01-12T09:00:00Z", "bo", "steward", "event.final", "event 4", R"({"final":false})", R"({"final":true})"},
};

TEST(AuditPages, NewestFirstEscapedWithValuesAsLines) {
    const std::string html = audit_html(entries, "2027-01-13T00:00:00Z").str();
    // Newest first; of the same second, the later entry first.
    const std::size_t third = html.find("deduction.add"), second = html.find("event.final"),
                      first = html.find("event.create");
    EXPECT_LT(third, second);
    EXPECT_LT(second, first);
    for (const std::string raw : {"<script>", "<b>", "<i>", "\x1b", "\"7\""})
        EXPECT_EQ(html.find(raw), std::string::npos) << raw;
    for (const std::string shown : {
             "&lt;script&gt;x&lt;/script&gt; <span class=\"meta\">(steward?)</span>",
             "entrant &quot;7&quot;",
             "<td data-label=\"Before\"><pre class=\"value\">{not json &lt;i&gt;</pre></td>",
             "<td data-label=\"After\"><pre class=\"value\">null</pre></td>",
             "<td data-label=\"Before\"></td>",
             "<pre class=\"value\">name: Round 1: &lt;b&gt;Monza&lt;/b&gt;\ncloses_at: 2027-01-17T18:00:00Z\nlaps: "
             "[3,5]</pre>",
             "<pre class=\"value\">final: true</pre>",
             "<time datetime=\"2027-01-12T09:00:00Z\">12 Jan 2027, 09:00 UTC</time>",
         })
        EXPECT_NE(html.find(shown), std::string::npos) << shown;
    EXPECT_NE(audit_html({}, "2027-01-13T00:00:00Z").str().find("Nothing has been recorded yet."), std::string::npos);
}

TEST(AuditPages, JsonGivesTheStoredValuesBackNewestFirst) {
    const json doc = json::parse(audit_json(entries).dump());
    ASSERT_EQ(doc["entries"].size(), 3u);
    EXPECT_EQ(doc["entries"][0]["id"], 3);
    EXPECT_EQ(doc["entries"][0]["actor"], "<script>x</script>");
    EXPECT_EQ(doc["entries"][0]["before"], "{not json <i>");
    EXPECT_TRUE(doc["entries"][0]["after"].is_null());
    EXPECT_EQ(doc["entries"][1]["after"], json::parse(R"({"final":true})"));
    EXPECT_TRUE(doc["entries"][2]["before"].is_null());
    EXPECT_EQ(doc["entries"][2]["after"]["laps"], json::parse("[3,5]"));
}

}  // namespace
}  // namespace quelbix::server
