// The analyser's static site at /analyse/, the API's description at
// /api/v1/openapi.json, and the upload page's check before sending.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "league/clock.h"
#include "league/secrets.h"
#include "served_league.h"
#include "test_fixtures.h"
#include "web/http/site_files.h"

namespace quelbix::server {
namespace {

namespace fs = std::filesystem;
using testing::ServedLeague;

// Names are matched case-insensitively and x-gzip counts as gzip. Any q above zero accepts, even
// 0.001, while q=0 or 0.000 refuses. "gzipped" is not gzip. A refusal of gzip by name wins over
// "*" whichever comes first.
TEST(SiteFiles, AcceptsGzipAsTheHeaderSays) {
    const std::pair<const char*, bool> cases[] = {
        {"gzip", true},
        {"GZip", true},
        {"x-gzip", true},
        {"br, gzip;q=0.5, deflate", true},
        {"gzip; q=0.001", true},
        {"*", true},
        {"", false},
        {"identity", false},
        {"br", false},
        {"gzipped", false},
        {"gzip;q=0", false},
        {"gzip; q=0.000", false},
        {"*;q=0", false},
        {"*, gzip;q=0", false},  // named outright: refused, whatever "*" says
        {"gzip;q=0, *", false},
    };
    for (const auto& [header, accepted] : cases) EXPECT_EQ(accepts_gzip(header), accepted) << header;
}

// Parent directories are created first so nested names like images/lap.svg can be written. Binary
// mode keeps every byte as given. The temporary stream is closed at the end of the statement, so
// the file is complete before the server reads it.
void write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A league served with a small site of its own beside it, or none.
class SiteTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id in the name keeps test processes that run at once apart, and remove_all
        // clears anything a crashed earlier run left behind.
        site_ = fs::temp_directory_path() / ("quelbix_site_" + std::to_string(::getpid()));
        fs::remove_all(site_);
        write(site_ / "index.html", "<!DOCTYPE html><title>analyser</title>");
        write(site_ / "quelbix.js", "var createQuelbix = 1;");
        // The body begins like gzip but is not a valid stream, so a test can only pass if the
        // server sends this file untouched.
        write(site_ / "quelbix.js.gz", std::string("\x1f\x8b\x08 not really", 15));
        // The explicit length of 8 is needed because the bytes start with a NUL. Built from the
        // pointer alone, the string would be empty.
        write(site_ / "quelbix.wasm", std::string("\0asm\x01\0\0\0", 8));
        write(site_ / "chart.js-LICENSE.txt", "MIT");
        // A dotfile whose content, "secret", lets the outside-the-site test check that it never
        // shows up in any response.
        write(site_ / ".hidden", "secret");
        write(site_ / "images" / "lap.svg", "<svg/>");
    }
    void TearDown() override { fs::remove_all(site_); }

    // Decompression is turned off so responses arrive exactly as sent; the fake .gz body would
    // otherwise fail to inflate.
    httplib::Result get(ServedLeague& served, const std::string& path, const httplib::Headers& headers = {}) {
        served.client->set_decompress(false);
        return served.client->Get(path.c_str(), headers);
    }

    fs::path site_;
};

// Every listed path must give 200 with a type chosen by extension, the same security headers,
// no-cache and no Content-Encoding. "/analyse/" serves index.html.
TEST_F(SiteTest, ServesEachFileWithItsTypeAndPolicy) {
    ServedLeague served("site_files");
    served.serve(site_);
    struct Case {
        const char* path;
        const char* type;
        std::string body;
    };
    const Case cases[] = {
        {"/analyse/", "text/html; charset=utf-8", "<!DOCTYPE html><title>analyser</title>"},
        {"/analyse/index.html", "text/html; charset=utf-8", "<!DOCTYPE html><title>analyser</title>"},
        {"/analyse/quelbix.js", "text/javascript; charset=utf-8", "var createQuelbix = 1;"},
        {"/analyse/quelbix.wasm", "application/wasm", std::string("\0asm\x01\0\0\0", 8)},
        {"/analyse/chart.js-LICENSE.txt", "text/plain; charset=utf-8", "MIT"},
        {"/analyse/images/lap.svg", "image/svg+xml", "<svg/>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto res = get(served, c.path);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        EXPECT_EQ(res->get_header_value("Content-Type"), c.type);
        EXPECT_EQ(res->body, c.body);
        EXPECT_EQ(res->get_header_value("Content-Security-Policy"), site_security_policy);
        EXPECT_EQ(res->get_header_value("X-Content-Type-Options"), "nosniff");
        EXPECT_EQ(res->get_header_value("Referrer-Policy"), "no-referrer");
        // no-cache makes clients revalidate on every use, which is why each file must also answer
        // the ETag round trip below.
        EXPECT_EQ(res->get_header_value("Cache-Control"), "no-cache");
        EXPECT_FALSE(res->has_header("Content-Encoding"));

        // Asked again with its tag: 304 without a body; another tag: the file.
        const std::string tag = res->get_header_value("ETag");
        ASSERT_FALSE(tag.empty());
        const auto again = get(served, c.path, {{"If-None-Match", tag}});
        ASSERT_TRUE(again);
        EXPECT_EQ(again->status, 304);
        EXPECT_EQ(again->body, "");
        // A tag that matches no served file, so the full file must come back.
        const auto changed = get(served, c.path, {{"If-None-Match", "\"0-0\""}});
        ASSERT_TRUE(changed);
        EXPECT_EQ(changed->status, 200);
    }

    // The bare prefix without a slash is answered with a permanent redirect to the directory form.
    const auto bare = get(served, "/analyse");
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->status, 301);
    EXPECT_EQ(bare->get_header_value("Location"), "/analyse/");
}

// With gzip accepted, the stored .gz beside the file is sent as it is, with the original file's
// type.
TEST_F(SiteTest, SendsTheCompressedFileToAClientThatTakesGzip) {
    ServedLeague served("site_gzip");
    served.serve(site_);
    const auto plain = get(served, "/analyse/quelbix.js", {{"Accept-Encoding", "identity"}});
    const auto packed = get(served, "/analyse/quelbix.js", {{"Accept-Encoding", "gzip, deflate, br"}});
    ASSERT_TRUE(plain && packed);
    EXPECT_EQ(plain->body, "var createQuelbix = 1;");
    // Vary is set on the plain response too, because the answer for this path depends on
    // Accept-Encoding.
    EXPECT_EQ(plain->get_header_value("Vary"), "Accept-Encoding");
    // The .gz beside the file as it is: not compressed once more.
    EXPECT_EQ(packed->status, 200);
    EXPECT_EQ(packed->get_header_value("Content-Encoding"), "gzip");
    EXPECT_EQ(packed->get_header_value("Content-Type"), "text/javascript; charset=utf-8");
    EXPECT_EQ(packed->get_header_value("Vary"), "Accept-Encoding");
    EXPECT_EQ(packed->body, std::string("\x1f\x8b\x08 not really", 15));
    // The two encodings carry different ETags, so one is never confirmed as fresh in place of the
    // other.
    EXPECT_NE(packed->get_header_value("ETag"), plain->get_header_value("ETag"));
    // A file without a .gz beside it says nothing of encodings.
    const auto wasm = get(served, "/analyse/quelbix.wasm", {{"Accept-Encoding", "gzip"}});
    ASSERT_TRUE(wasm);
    EXPECT_FALSE(wasm->has_header("Content-Encoding"));
    EXPECT_FALSE(wasm->has_header("Vary"));
}

// Every path here must give 404 and never leak the dotfile's content. The list covers dotfiles, a
// missing file, a direct request for a .gz, raw and percent-encoded "..", doubled slashes and a
// directory listing.
TEST_F(SiteTest, ServesNothingOutsideTheSiteNorHidden) {
    ServedLeague served("site_outside");
    served.serve(site_);
    for (const char* path : {"/analyse/.hidden", "/analyse/missing.js", "/analyse/quelbix.js.gz",
                             "/analyse/%2e%2e/league.sqlite", "/analyse/../league.sqlite", "/analyse//etc/passwd",
                             "/analyse/images/", "/analyse/images//lap.svg", "/analyse/images/%2e%2e/index.html"}) {
        SCOPED_TRACE(path);
        const auto res = get(served, path);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 404);
        EXPECT_EQ(res->body.find("secret"), std::string::npos);
    }
}

// With no site directory, every analyser path gives 404 with an explanatory body, including the
// bare prefix that otherwise redirects.
TEST_F(SiteTest, WithoutASiteTheAnalyserIsSaidToBeMissing) {
    ServedLeague served("site_missing");
    served.serve(site_ / "nowhere");
    for (const char* path : {"/analyse", "/analyse/", "/analyse/quelbix.js"}) {
        SCOPED_TRACE(path);
        const auto res = get(served, path);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 404);
        EXPECT_NE(res->body.find("not installed on this server"), std::string::npos);
    }
}

// Every page links the analyser; the JSON API's description is the file
// the server was built with.
TEST_F(SiteTest, PagesLinkTheAnalyserAndTheApiDescribesItself) {
    // The pages checked are an ordinary page, the login page and a page that does not exist.
    ServedLeague served("site_links");
    served.serve(site_);
    for (const char* path : {"/", "/seasons", "/login", "/no/such/page"}) {
        const auto res = get(served, path);
        ASSERT_TRUE(res);
        EXPECT_NE(res->body.find("<a href=\"/analyse/\">"), std::string::npos) << path;
    }
    // QUELBIX_OPENAPI_FILE is the description file the server was built with; the API must return
    // it byte for byte and answer its own ETag with 304.
    std::ifstream in(QUELBIX_OPENAPI_FILE, std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto res = get(served, "/api/v1/openapi.json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->get_header_value("Content-Type"), "application/json");
    EXPECT_EQ(res->body, file);
    const auto again = get(served, "/api/v1/openapi.json", {{"If-None-Match", res->get_header_value("ETag")}});
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 304);
}

// The upload page of a valid link loads the analyser's module (and may
// compile it: 'wasm-unsafe-eval' on this page alone) and carries the
// event's rules; without a site, or for a revoked link, neither.
TEST_F(SiteTest, TheUploadPageChecksFilesBeforeSendingWhenTheAnalyserIsThere) {
    // The rules hold quotes, angle brackets and an ampersand so the data-rules attribute's
    // escaping is tested, while the newlines stay as they are.
    const std::string rules = "[[rule]]\nkey = \"car_power\"\nmax = 855 # \"quoted\" <b>&</b>\n";
    // Each pass builds its own league under a distinct name, one with the site and one pointed at
    // a missing directory.
    for (const bool with_site : {true, false}) {
        SCOPED_TRACE(with_site ? "with the site" : "without");
        ServedLeague served(with_site ? "site_upload" : "site_upload_none");
        const int64_t season = served.db->add_season("Season");
        const int64_t event =
            *served.db->add_event({0, season, "Round 1", "A1-Ring", utc_in(-3600), utc_in(3600), rules, true, ""});
        const int64_t entrant = served.db->add_entrant("Ana", "Team");
        const std::string token = new_token();
        // Only the token's hash is stored; the page is asked for with the raw token.
        served.db->add_token(entrant, token_hash(token));
        served.serve(with_site ? site_ : site_ / "nowhere");

        const auto page = get(served, "/events/" + std::to_string(event) + "/upload?token=" + token);
        ASSERT_TRUE(page);
        EXPECT_EQ(page->status, 200);
        const std::string policy = page->get_header_value("Content-Security-Policy");
        // The wasm permission, the analyser script and the upload script appear only when the site
        // exists.
        EXPECT_EQ(policy.find("'wasm-unsafe-eval'") != std::string::npos, with_site) << policy;
        EXPECT_EQ(page->body.find("<script src=\"/analyse/quelbix.js\" defer></script>") != std::string::npos,
                  with_site);
        EXPECT_EQ(page->body.find("/static/upload.") != std::string::npos, with_site);
        if (with_site) {
            EXPECT_NE(page->body.find("data-rules=\"[[rule]]\nkey = &quot;car_power&quot;\nmax = 855 # "
                                      "&quot;quoted&quot; &lt;b&gt;&amp;&lt;/b&gt;\n\""),
                      std::string::npos)
                << page->body;
        }

        // A token that was never issued gives 401. That page has no analyser script and no wasm
        // permission in its policy.
        const auto revoked = get(served, "/events/" + std::to_string(event) + "/upload?token=wrong");
        ASSERT_TRUE(revoked);
        EXPECT_EQ(revoked->status, 401);
        EXPECT_EQ(revoked->body.find("quelbix.js"), std::string::npos);
        EXPECT_EQ(revoked->get_header_value("Content-Security-Policy").find("wasm"), std::string::npos);

        // Other pages never may compile WebAssembly.
        const auto events = get(served, "/");
        ASSERT_TRUE(events);
        EXPECT_EQ(events->get_header_value("Content-Security-Policy").find("wasm"), std::string::npos);
    }
}

}  // namespace
}  // namespace quelbix::server
