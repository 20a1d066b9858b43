/*
 * Serves the compiled-in files at paths that carry part of each file's SHA-256, so a changed file
 * gets a new path and older copies may stay cached for a year. static_path gives pages the hashed
 * path to link to. mount_static_files registers one route per file, answered at once from the
 * embedded bytes.
 */
#include "web/http/static_files.h"

#include <stdexcept>

#include "web/embedded_files.h"

namespace quelbix::server {
namespace {

const EmbeddedFile& file_named(std::string_view name) {
    for (const EmbeddedFile& f : static_files())
        if (f.name == name) return f;
    throw std::logic_error("no static file " + std::string(name));
}

std::string hashed_name(const EmbeddedFile& f) {
    const std::size_t dot = f.name.rfind('.');
    const std::string_view stem = f.name.substr(0, dot), extension = f.name.substr(dot);
    // The first 16 digits go before the extension: "leaderboard.js" becomes "leaderboard.<16
    // digits>.js".
    return std::string(stem) + "." + std::string(f.sha256.substr(0, 16)) + std::string(extension);
}

const char* type_of(std::string_view name) {
    if (name.ends_with(".js")) return "text/javascript; charset=utf-8";
    if (name.ends_with(".css")) return "text/css; charset=utf-8";
    if (name.ends_with(".json")) return "application/json";
    return "application/octet-stream";
}

// The path as a route's pattern: its dots only dots.
std::string pattern_of(const std::string& path) {
    std::string pattern;
    for (const char c : path) {
        // Left unescaped, a dot would match any character in the route's regular expression.
        if (c == '.') pattern += '\\';
        pattern += c;
    }
    return pattern;
}

}  // namespace

std::string static_path(std::string_view name) { return "/static/" + hashed_name(file_named(name)); }

std::string_view static_file(std::string_view name) { return file_named(name).bytes; }

void mount_static_files(Router& router) {
    auto serve = [&router](const std::string& path, const EmbeddedFile& f, const char* cache) {
        router.add(
            "GET", pattern_of(path),
            [&f, cache](const Request&, Response& res) {
                res.status = 200;
                res.set_header("Cache-Control", cache);
                res.set_content(f.bytes.data(), f.bytes.size(), type_of(f.name));
            },
            {}, Runs::at_once);
    };
    // 31536000 seconds is 365 days.
    for (const EmbeddedFile& f : static_files()) serve(static_path(f.name), f, "public, max-age=31536000, immutable");
    // The unhashed path can change its content, so it keeps only an hour's cache life.
    serve("/static/leaderboard.js", file_named("leaderboard.js"), "max-age=3600");
}

}  // namespace quelbix::server
