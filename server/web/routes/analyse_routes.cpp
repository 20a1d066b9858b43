/*
 * Serves a folder of static files under /analyse/, read into memory once when the routes are
 * mounted. mount_analyse_site keeps each file whose extension type_of knows in a shared map of
 * SiteFile, with its .gz twin and an entity tag, and registers one route per file. serve answers
 * each request from that map with the site's policy: a 304 for a matching tag, otherwise the gzip
 * bytes or the plain ones. With no index.html in the folder, one route answers every /analyse/
 * address with a 404 page.
 */
#include "web/routes/analyse_routes.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>

#include "league/secrets.h"
#include "web/http/answers.h"

namespace quelbix::server {
namespace {

namespace fs = std::filesystem;

// The Content-Security-Policy sent with every file: scripts, styles, images and connections only
// from this origin, WebAssembly compilation allowed through 'wasm-unsafe-eval', and no framing,
// forms or base address.
constexpr const char* site_policy =
    "default-src 'none'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; img-src 'self'; "
    "connect-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

// One file as served: type is its Content-Type, bytes the file itself, and tag the quoted entity
// tag made from those bytes.
struct SiteFile {
    std::string type, bytes, gzip, tag;  // gzip: the .gz beside it, or empty
};

// The type a file of the site is sent as; none for a name the site does
// not serve.
const char* type_of(const std::string& name) {
    static const std::map<std::string, const char*> types = {
        {".html", "text/html; charset=utf-8"},     {".css", "text/css; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"}, {".wasm", "application/wasm"},
        {".svg", "image/svg+xml"},                 {".txt", "text/plain; charset=utf-8"}};
    // Only the last extension counts, so "app.wasm.gz" gives ".gz", which is not in the table; a
    // .gz file never gets a route of its own and is only read beside its twin.
    const auto it = types.find(fs::path(name).extension().string());
    return it == types.end() ? nullptr : it->second;
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void logged(const httplib::Request& req, const httplib::Response& res) {
    std::fprintf(stderr, "%s %s %d 0.0 ms\n", req.method.c_str(), req.path.c_str(), res.status);
}

bool takes_gzip(const httplib::Request& req) {
    // For example, "gzip, deflate" takes gzip, while "gzip;q=0", "gzip; q=0" or a header without
    // gzip does not.
    const std::string accepted = req.get_header_value("Accept-Encoding");
    return accepted.find("gzip") != std::string::npos && accepted.find("gzip;q=0") == std::string::npos &&
           accepted.find("gzip; q=0") == std::string::npos;
}

// Dots of a file name as a route's pattern matches them.
std::string pattern_of(const std::string& name) {
    std::string pattern;
    for (const char c : name) {
        if (c == '.') pattern += '\\';
        pattern += c;
    }
    return pattern;
}

void serve(const httplib::Request& req, httplib::Response& res, const SiteFile& file) {
    res.set_header("Content-Security-Policy", site_policy);
    res.set_header("Cache-Control", "no-cache");
    res.set_header("ETag", file.tag);
    if (!file.gzip.empty()) res.set_header("Vary", "Accept-Encoding");
    // The header is compared as one whole string with the tag, so only a client that sends exactly
    // this tag gets 304 and no body.
    if (req.get_header_value("If-None-Match") == file.tag) {
        res.status = 304;
    } else if (!file.gzip.empty() && takes_gzip(req)) {
        res.status = 200;
        res.set_header("Content-Encoding", "gzip");
        // Sent through a provider of known length: the HTTP library
        // compresses a body set whole once more for a client taking gzip.
        const std::string& gzip = file.gzip;
        res.set_content_provider(gzip.size(), file.type.c_str(),
                                 [&gzip](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                     // The lambda reads the map's string by reference. The routes'
                                     // captured shared pointer keeps the map alive, so the bytes
                                     // outlast this handler.
                                     return sink.write(gzip.data() + offset, length);
                                 });
    } else {
        res.status = 200;
        res.set_content(file.bytes, file.type.c_str());
    }
    logged(req, res);
}

}  // namespace

void mount_analyse_site(Router& router, const std::string& folder) {
    auto files = std::make_shared<std::map<std::string, SiteFile>>();
    std::error_code error;
    // The error_code overloads keep a missing folder or an unreadable entry from throwing: a
    // failed check is false, and a failed iterator yields no entries.
    if (!folder.empty() && fs::is_regular_file(fs::path(folder) / "index.html", error)) {
        for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
            const std::string name = entry.path().filename().string();
            const char* type = type_of(name);
            if (!type || !entry.is_regular_file(error)) continue;
            SiteFile file;
            file.type = type;
            file.bytes = read_file(entry.path());
            const fs::path gz = entry.path().string() + ".gz";
            if (fs::is_regular_file(gz, error)) file.gzip = read_file(gz);
            // The first 32 characters of content_hash over the plain bytes, quoted as HTTP entity
            // tags are written; the gzip answer carries the same tag.
            file.tag = "\"" + content_hash(file.bytes).substr(0, 32) + "\"";
            (*files)[name] = std::move(file);
        }
    }
    router.add("GET", "/analyse", [](const httplib::Request& req, httplib::Response& res) {
        // The page's addresses are relative to its folder.
        res.status = 301;
        res.set_header("Location", "/analyse/");
        logged(req, res);
    });
    if (files->empty()) {
        router.add("GET", "/analyse/(.*)", [](const httplib::Request& req, httplib::Response& res) {
            message_answer(res, 404, "Analyse",
                           {"The analyser's page is not installed on this server (it is built with emscripten; "
                            "see the manual's page on the browser). quelbix analyses the same files on the "
                            "command line.",
                            true, "Analyse"});
            logged(req, res);
        });
        return;
    }
    // index.html had to be in the folder before it was read, so the bare folder address serves
    // that file.
    router.add("GET", "/analyse/", [files](const httplib::Request& req, httplib::Response& res) {
        serve(req, res, files->at("index.html"));
    });
    for (const auto& [name, file] : *files)
        router.add("GET", "/analyse/" + pattern_of(name),
                   [&file = file, files](const httplib::Request& req, httplib::Response& res) { serve(req, res, file); });
}

}  // namespace quelbix::server
