// Safer by default, over loopback: logins limited per account and per
// client address; behind --public-url a Secure cookie, whole upload links
// and the pages' links under the URL's path; one upload link per entrant
// whose page lists the events that take files now; the analyser's page at
// /analyse/ with the headers a WebAssembly page needs (or a page saying it
// is not installed); the API's description at /api/v1/openapi.json.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "league/clock.h"
#include "league/limits.h"
#include "league/secrets.h"
#include "served_league.h"
#include "test_fixtures.h"

namespace quelbix::server {
namespace {

namespace fs = std::filesystem;
using testing::Login;
using testing::ServedLeague;

// A one-rule rules text given to every event in the upload test; the upload page must carry it in
// its data-rules attribute with the newline kept and the quotes escaped as &quot;.
const std::string own_rules = "[[rule]]\nkey = \"car_power\"\nmax = 855\n";

// The running test's name goes to each ServedLeague. A test that starts a second league adds a
// suffix to the name so the two leagues are not given the same name.
std::string served_name() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

// Traced with one clock value t0: four failures cost nothing. The fifth costs 2 seconds, for that
// account from any address and for that address with any account. At t0+1.5 s the 0.5 s still left
// is shown as 1. A sixth failure at t0+2 s doubles the wait to 4. Twenty more failures stop at
// 3600. A success clears the wait.
TEST(LoginLimiter, FiveFailuresThenAWaitThatDoublesUntilASuccess) {
    LoginLimiter limiter;
    const auto t0 = LoginLimiter::Clock::now();
    for (int i = 0; i < 4; ++i) limiter.failed("lea", "10.0.0.1", t0);
    EXPECT_EQ(limiter.wait("lea", "10.0.0.1", t0), 0) << "four failures cost nothing";
    limiter.failed("lea", "10.0.0.1", t0);
    EXPECT_EQ(limiter.wait("lea", "10.0.0.1", t0), 2);
    EXPECT_EQ(limiter.wait("lea", "10.0.0.2", t0), 2) << "the account waits from every address";
    EXPECT_EQ(limiter.wait("sam", "10.0.0.1", t0), 2) << "the address waits for every account";
    // This pair shares neither the account nor the address that failed, so it does not wait.
    EXPECT_EQ(limiter.wait("sam", "10.0.0.2", t0), 0);
    EXPECT_EQ(limiter.wait("lea", "10.0.0.1", t0 + std::chrono::milliseconds(1500)), 1) << "rounded up";
    EXPECT_EQ(limiter.wait("lea", "10.0.0.1", t0 + std::chrono::seconds(2)), 0);
    const auto t1 = t0 + std::chrono::seconds(2);
    limiter.failed("lea", "10.0.0.1", t1);
    // The first failure after the 2-second wait ran out doubles it to 4 seconds, not back to 2.
    EXPECT_EQ(limiter.wait("lea", "10.0.0.1", t1), 4);
    for (int i = 0; i < 20; ++i) limiter.failed("lea", "10.0.0.1", t1);
    EXPECT_EQ(limiter.wait("lea", "10.0.0.1", t1), 3600) << "at most an hour";
    // After succeeded() the same account and address wait 0 at once, even though t1 is still the
    // time of the last failures.
    limiter.succeeded("lea", "10.0.0.1");
    EXPECT_EQ(limiter.wait("lea", "10.0.0.1", t1), 0);
}

TEST(SafeLogins, AfterFiveWrongPasswordsALoginWaitsWithRetryAfterEvenWithTheRightOne) {
    ServedLeague served(served_name());
    served.serve();
    const httplib::Params wrong{{"name", "lea"}, {"password", "wrong horse"}};
    // Each wrong password is refused with 403. Only a sixth attempt meets the wait.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(served.client->Post("/login", wrong)->status, 403);
    auto res = served.client->Post("/login", httplib::Params{{"name", "lea"}, {"password", "organiser horse"}});
    EXPECT_EQ(res->status, 429);
    EXPECT_EQ(res->get_header_value("Retry-After"), "2");
    EXPECT_NE(res->body.find("Too many failed logins: try again in 2 seconds."), std::string::npos);
    // No cookie is set: during the wait the right password does not log in.
    EXPECT_TRUE(res->get_header_value("Set-Cookie").empty());
    // From the same address another account waits too.
    EXPECT_EQ(served.client->Post("/login", httplib::Params{{"name", "sam"}, {"password", "steward horse"}})->status,
              429);
}

// The limits per client address count the client the request log names:
// behind the trusted proxy the address it forwarded for, so that clients
// behind it do not wait for each other; from any other peer the peer
// itself, whatever X-Forwarded-For it sends.
TEST(SafeLogins, PerClientAddressTheyCountWhomTheTrustedProxyForwardedFor) {
    // Each attempt uses a different account name, so no account reaches five failures. Only the
    // per-address count can make the later login wait. forwarded_for(i) gives the header value for
    // attempt i.
    auto fail_five_times = [](ServedLeague& served, auto forwarded_for) {
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(served.client
                          ->Post("/login", {{"X-Forwarded-For", forwarded_for(i)}},
                                 httplib::Params{{"name", "nobody" + std::to_string(i)}, {"password", "wrong horse"}})
                          ->status,
                      403);
    };
    // Returns only the status of the steward's login: 303 means it logged in, 429 means it must
    // wait.
    auto steward_login = [](ServedLeague& served, const std::string& forwarded_for) {
        return served.client
            ->Post("/login", {{"X-Forwarded-For", forwarded_for}},
                   httplib::Params{{"name", "sam"}, {"password", "steward horse"}})
            ->status;
    };

    ServedLeague proxied(served_name());
    proxied.http_settings().trusted_proxy = "127.0.0.1";
    proxied.serve();
    fail_five_times(proxied, [](int) { return std::string("198.51.100.7"); });
    EXPECT_EQ(steward_login(proxied, "198.51.100.7"), 429);
    // Neither address in this header is the one that failed five times, so the steward logs in.
    EXPECT_EQ(steward_login(proxied, "203.0.113.5, 198.51.100.8"), 303) << "another client behind the proxy";

    // Not behind a trusted proxy: a forged header changes nothing.
    ServedLeague direct(served_name() + "_direct");
    direct.serve();
    // Each failure claims a different forwarded address. All five still count against the loopback
    // peer, so the next login, claiming yet another address, waits.
    fail_five_times(direct, [](int i) { return "198.51.100." + std::to_string(10 + i); });
    EXPECT_EQ(steward_login(direct, "198.51.100.99"), 429);
}

TEST(PublicUrl, MakesTheCookieSecureTheLinksWholeAndThePagesLinksUnderItsPath) {
    ServedLeague served(served_name());
    Refusal refusal;
    const Session lea{1, "lea", Role::organiser, ""};
    SiteSettings site;
    // An https URL with the path /gp4/. The scheme gives the cookie its Secure flag, and the path
    // is put in front of every link and redirect.
    site.public_url = "https://league.example.org/gp4/";
    served.serve(site);
    auto res = served.client->Post("/login", httplib::Params{{"name", "lea"}, {"password", "organiser horse"}});
    ASSERT_EQ(res->status, 303);
    EXPECT_NE(res->get_header_value("Set-Cookie").find("; Secure"), std::string::npos);
    // The redirect after login carries the URL's path.
    EXPECT_EQ(res->get_header_value("Location"), "/gp4/organise");
    // The Cookie header is the name=value part of Set-Cookie, the text before its first ';'.
    const httplib::Headers cookie{
        {"Cookie", res->get_header_value("Set-Cookie").substr(0, res->get_header_value("Set-Cookie").find(';'))}};
    // The request itself goes to the path without /gp4. Only the links the page writes carry the
    // prefix.
    res = served.client->Get("/organise", cookie);
    EXPECT_NE(res->body.find("<a href=\"/gp4/organise/audit\">"), std::string::npos);
    EXPECT_NE(res->body.find("action=\"/gp4/organise/entrants\""), std::string::npos);
    // No link may be left without the prefix.
    EXPECT_EQ(res->body.find("href=\"/organise"), std::string::npos);
    // The CSRF token is the value of the first hidden csrf field on the organise page. It is
    // needed to post the entrant form.
    const std::string csrf = [&] {
        const std::string mark = "name=\"csrf\" value=\"";
        const std::size_t at = res->body.find(mark) + mark.size();
        return res->body.substr(at, res->body.find('"', at) - at);
    }();
    res = served.client->Post("/organise/entrants", cookie,
                              httplib::Params{{"csrf", csrf}, {"name", "Aron"}, {"team", ""}});
    ASSERT_EQ(res->status, 200);
    // With a public URL, the new entrant's upload link is whole: scheme, host and path all come
    // from that URL.
    EXPECT_NE(res->body.find("<code>https://league.example.org/gp4/upload?token="), std::string::npos) << res->body;

    // Without a public URL the link is whole too, under the host asked for.
    ServedLeague plain(served_name() + "_plain");
    plain.serve();
    const Login login = plain.organiser();
    res = plain.client->Post("/organise/entrants", login.cookie,
                             httplib::Params{{"csrf", login.csrf}, {"name", "Aron"}, {"team", ""}});
    // Without a public URL the link is built from the host the request named, here loopback and
    // the test's port.
    EXPECT_NE(res->body.find("<code>http://127.0.0.1:"), std::string::npos) << res->body;
    // A plain http setup gets no Secure flag on the cookie.
    EXPECT_EQ(plain.client->Post("/login", httplib::Params{{"name", "lea"}, {"password", "organiser horse"}})
                  ->get_header_value("Set-Cookie")
                  .find("Secure"),
              std::string::npos);
}

// A site folder as the WebAssembly build writes it, in small.
fs::path fake_site(const std::string& name) {
    // The folder is named after the test and the process id, and any leftover copy is removed
    // first, so runs do not share files.
    const fs::path site = fs::temp_directory_path() / ("quelbix_site_" + name + "_" + std::to_string(::getpid()));
    fs::remove_all(site);
    fs::create_directories(site);
    std::ofstream(site / "index.html") << "<!DOCTYPE html><title>Analyse</title><script src=\"app.js\"></script>";
    std::ofstream(site / "app.js") << "\"use strict\";";
    std::ofstream(site / "app.js.gz") << "gzipped app";
    // The length 8 is given so the std::string keeps the bytes after the embedded zero byte.
    // Without it the text would end at the first byte.
    std::ofstream(site / "quelbix.wasm") << std::string("\0asm\1\0\0\0", 8);
    std::ofstream(site / "quelbix.wasm.gz") << "gzipped module";
    std::ofstream(site / "quelbix.js") << "var createQuelbix;";
    return site;
}

// Four events with windows relative to now: open a minute ago, closed an hour ago, opening in an
// hour, and open a minute ago closing in a minute. Only the two open now may appear on the link's
// page.
TEST(UploadLinks, OneLinkPerEntrantListsTheEventsThatTakeFilesNow) {
    ServedLeague served(served_name());
    LeagueDb& db = *served.db;
    const int64_t s = db.add_season("2027");
    const int64_t open =
        *db.add_event({0, s, "Open round", "A1-Ring", utc_in(-60), utc_in(3600), own_rules, true, "", false});
    db.add_event({0, s, "Closed round", "A1-Ring", utc_in(-7200), utc_in(-3600), own_rules, true, "", false});
    db.add_event({0, s, "Coming round", "A1-Ring", utc_in(3600), utc_in(7200), own_rules, true, "", false});
    const int64_t later =
        *db.add_event({0, s, "Added later", "A1-Ring", utc_in(-60), utc_in(60), own_rules, true, "", false});
    Refusal refusal;
    // The entrant is added by an organiser session, and its upload token is read straight from the
    // result. The test assumes adding succeeds.
    const std::string token =
        served.league->add_entrant({1, "lea", Role::organiser, ""}, "Aron Vestergaard", "", refusal)->token;
    // Serving with a site folder makes the upload page load the analyser's script from /analyse/.
    // That page then sends a Content-Security-Policy that lets the module compile.
    const fs::path site = fake_site(served_name());
    served.serve(site);
    auto res = served.client->Get(("/upload?token=" + token).c_str());
    ASSERT_EQ(res->status, 200);
    EXPECT_NE(res->body.find("Open round"), std::string::npos);
    EXPECT_NE(res->body.find("Added later"), std::string::npos);
    EXPECT_EQ(res->body.find("Closed round"), std::string::npos);
    EXPECT_EQ(res->body.find("Coming round"), std::string::npos);
    EXPECT_NE(res->body.find("action=\"/events/" + std::to_string(open) + "/upload\""), std::string::npos);
    // The rules text is embedded whole: the newline stays literal and the double quotes are
    // HTML-escaped.
    EXPECT_NE(res->body.find("data-rules=\"[[rule]]\nkey = &quot;car_power&quot;"), std::string::npos) << res->body;
    EXPECT_NE(res->body.find("<script src=\"/analyse/quelbix.js\" defer></script>"), std::string::npos);
    EXPECT_NE(res->get_header_value("Content-Security-Policy").find("script-src 'self' 'wasm-unsafe-eval'"),
              std::string::npos);
    // The form of an event sends with the same token.
    res = served.client->Post(
        ("/events/" + std::to_string(later) + "/upload").c_str(),
        httplib::MultipartFormDataItems{{"token", token, "", ""}, {"file", built_hotlap(1), "lap.hlf", ""}});
    // The multipart form sends the same token beside the file, and the upload is accepted with
    // 201.
    EXPECT_EQ(res->status, 201);
    EXPECT_NE(res->body.find("href=\"/upload?token="), std::string::npos) << "back to the link's page";

    // An unknown token gets 401 and a page without any form.
    res = served.client->Get("/upload?token=nonsense");
    EXPECT_EQ(res->status, 401);
    EXPECT_EQ(res->body.find("<form"), std::string::npos);
    fs::remove_all(site);
}

// Served without a site folder, /analyse/ answers 404 with an explanatory page instead of a bare
// error.
TEST(AnalyseSite, ASiteNotBuiltIsAPageSayingSo) {
    ServedLeague served(served_name());
    served.serve();
    const auto res = served.client->Get("/analyse/");
    EXPECT_EQ(res->status, 404);
    EXPECT_NE(res->body.find("The analyser in the browser is not installed on this server."), std::string::npos)
        << res->body;
}

TEST(OpenApi, TheApisDescriptionIsServedAsTheFileIs) {
    ServedLeague served(served_name());
    served.serve();
    const auto res = served.client->Get("/api/v1/openapi.json");
    ASSERT_EQ(res->status, 200);
    EXPECT_EQ(res->get_header_value("Content-Type"), "application/json");
    // The response must equal the file byte for byte. Reading in binary mode keeps line endings as
    // they are on disk.
    std::ifstream in(QUELBIX_OPENAPI_FILE, std::ios::binary);
    EXPECT_EQ(res->body, std::string(std::istreambuf_iterator<char>(in), {}));
}

}  // namespace
}  // namespace quelbix::server
