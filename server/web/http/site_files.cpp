/*
 * Reads the analyser's folder into memory once, keyed by each file's path inside the folder. It
 * pairs every FILE.gz with its FILE and gives each file an entity tag computed over its plain
 * bytes. mount_site then registers the /analyse routes, which answer from that map alone. They
 * pick the gzip bytes when the client takes them, answer 304 when the client's tag matches, and
 * otherwise send the bytes with their type; the map is never changed after reading.
 */
#include "web/http/site_files.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "web/http/answers.h"
#include "web/http/request.h"

namespace quelbix::server {
namespace {

// A file of the site larger than this is left out: the site is a page, a
// script and a module of a few hundred KiB.
constexpr std::uintmax_t largest_site_file = 64u << 20;

std::optional<std::string> whole_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

// FNV-1a over the bytes: the entity tag only tells one version of a file
// from another.
std::string entity_tag(std::string_view bytes) {
    // The hash starts at FNV-1a's 64-bit offset basis and is multiplied by its prime after each
    // byte. Each byte is taken unsigned, so bytes above 127 hash the same whether char is signed
    // or not.
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    char tag[40];
    // The tag is the hash in 16 hex digits, a dash and the size in hex, all quoted: a 5120-byte
    // file ends in -1400". That is at most 36 bytes with the terminator, within the 40.
    std::snprintf(tag, sizeof tag, "\"%016llx-%zx\"", static_cast<unsigned long long>(hash), bytes.size());
    return tag;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

bool same_letters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Only `a` is lowered: `b` must already be lower case, as the literals passed in are.
        const char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] + 32) : a[i];
        if (x != b[i]) return false;
    }
    return true;
}

// "0", "0.", "0.0", "0.00", "0.000": a quality of zero, which refuses.
bool zero_quality(std::string_view q) {
    if (q.empty() || q.front() != '0') return false;
    q.remove_prefix(1);
    if (q.empty()) return true;
    if (q.front() != '.') return false;
    q.remove_prefix(1);
    // After "0." only zeros may follow, so "0.001" still accepts.
    return q.find_first_not_of('0') == std::string_view::npos;
}

// Whether a request's path below /analyse/ names a file the site may hold:
// segments of letters, digits, '-', '_' and '.', none starting with a dot.
bool plain_name(std::string_view name) {
    if (name.empty()) return false;
    bool segment_start = true;
    for (const char c : name) {
        if (c == '/') {
            if (segment_start) return false;
            segment_start = true;
            continue;
        }
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                             c == '_' || c == '.';
        // A dot may not start a segment, which rejects ".", ".." and hidden names; "js/app.js"
        // passes.
        if (!allowed || (segment_start && c == '.')) return false;
        segment_start = false;
    }
    // A name ending in "/" ends in an empty segment and is refused.
    return !segment_start;
}

}  // namespace

std::string site_file_type(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    // The extension is whatever follows the last dot, compared as written: "index.html" gives
    // "html", while "README" has none and gets the octet-stream type.
    const std::string_view extension = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
    if (extension == "html") return "text/html; charset=utf-8";
    if (extension == "js") return "text/javascript; charset=utf-8";
    if (extension == "css") return "text/css; charset=utf-8";
    if (extension == "wasm") return "application/wasm";
    if (extension == "svg") return "image/svg+xml";
    if (extension == "txt") return "text/plain; charset=utf-8";
    if (extension == "json") return "application/json";
    if (extension == "png") return "image/png";
    return "application/octet-stream";
}

bool accepts_gzip(std::string_view accept_encoding) {
    bool any = false;
    while (!accept_encoding.empty()) {
        const std::size_t comma = accept_encoding.find(',');
        std::string_view item = accept_encoding.substr(0, comma);
        // The last item has no comma after it; emptying the view ends the loop.
        accept_encoding = comma == std::string_view::npos ? std::string_view() : accept_encoding.substr(comma + 1);
        const std::size_t semicolon = item.find(';');
        const std::string_view coding = trimmed(item.substr(0, semicolon));
        bool refused = false;
        if (semicolon != std::string_view::npos) {
            const std::string_view parameter = trimmed(item.substr(semicolon + 1));
            // Only a "q=" parameter directly after the semicolon is read, so "gzip;q=0" and "gzip;
            // Q=0.000" both refuse.
            if (parameter.size() > 2 && (parameter[0] == 'q' || parameter[0] == 'Q') && parameter[1] == '=')
                refused = zero_quality(trimmed(parameter.substr(2)));
        }
        // A coding named outright decides over "*".
        if (same_letters(coding, "gzip") || same_letters(coding, "x-gzip")) return !refused;
        // A "*" is only remembered, so "*, gzip;q=0" refuses, "gzip;q=0, *" refuses at its first
        // item, and "*;q=0.5" on its own accepts.
        if (coding == "*") any = !refused;
    }
    return any;
}

std::optional<SiteFiles> SiteFiles::read(const std::filesystem::path& folder, std::string& why) {
    namespace fs = std::filesystem;
    std::error_code error;
    if (!fs::is_regular_file(folder / "index.html", error)) {
        why = "no index.html in " + folder.string();
        return std::nullopt;
    }
    SiteFiles site;
    std::map<std::string, std::string> compressed;
    for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        // Anything other than a regular file, and any file over 64 MiB, is left out without a
        // message.
        if (!it->is_regular_file(error) || it->file_size(error) > largest_site_file) continue;
        // The name uses forward slashes on every platform, as request paths do: "js/app.js".
        const std::string name = it->path().lexically_relative(folder).generic_string();
        // Names that no request could ask for, such as dot files, are never read.
        if (!plain_name(name)) continue;
        std::optional<std::string> bytes = whole_file(it->path());
        if (!bytes) {
            why = "cannot read " + it->path().string();
            return std::nullopt;
        }
        // "app.js.gz" is kept aside under "app.js"; a .gz with no plain file beside it is never
        // served.
        if (name.size() > 3 && name.ends_with(".gz"))
            compressed[name.substr(0, name.size() - 3)] = std::move(*bytes);
        else
            site.files_[name] = SiteFile{std::move(*bytes), {}, site_file_type(name), {}};
    }
    if (error) {
        why = "cannot read " + folder.string() + ": " + error.message();
        return std::nullopt;
    }
    // Tags and gzip pairing wait until every file is read, since the walk may reach a FILE.gz
    // before its FILE.
    for (auto& [name, file] : site.files_) {
        file.tag = entity_tag(file.bytes);
        if (auto gz = compressed.find(name); gz != compressed.end()) file.gzip = std::move(gz->second);
    }
    return site;
}

const SiteFile* SiteFiles::find(std::string_view name) const {
    const auto it = files_.find(name);
    return it == files_.end() ? nullptr : &it->second;
}

bool mount_site(Router& router, const std::filesystem::path& folder) {
    std::string why;
    std::optional<SiteFiles> read = SiteFiles::read(folder, why);
    if (!read) {
        std::fprintf(stderr, "quelbix-server: the analyser in the browser is not served at /analyse/ (%s)\n",
                     why.c_str());
        // Both the bare path and everything below it answer with the same 404 page.
        auto absent = [](const Request&, Response& res) {
            message_answer(res, 404, "Not installed",
                           {"The analyser in the browser is not installed on this server.", true});
        };
        router.add("GET", "/analyse", absent, {}, Runs::at_once);
        router.add("GET", "/analyse/.*", absent, {}, Runs::at_once);
        return false;
    }
    std::fprintf(stderr, "quelbix-server: the analyser in the browser is served at /analyse/ from %s (%zu files)\n",
                 folder.c_str(), read->size());
    const auto site = std::make_shared<const SiteFiles>(std::move(*read));
    router.add(
        "GET", "/analyse",
        [](const Request&, Response& res) {
            res.status = 301;
            res.set_header("Location", "/analyse/");
        },
        {}, Runs::at_once);
    // Answered from memory alone: at once, on the thread that read the
    // request.
    router.add(
        "GET", "/analyse/(.*)",
        [site](const Request& req, Response& res) {
            // An empty capture is the folder itself, so "/analyse/" serves index.html.
            const std::string name = req.matches[1].str().empty() ? "index.html" : req.matches[1].str();
            // The request path is checked again because it may hold anything; find only knows the
            // names that passed the check when the folder was read.
            const SiteFile* file = plain_name(name) ? site->find(name) : nullptr;
            if (!file) {
                res.status = 404;  // answered, and logged, by the server's error page
                return;
            }
            const bool gzip = !file->gzip.empty() && accepts_gzip(req.get_header_value("Accept-Encoding"));
            // The compressed answer is another representation: its own tag.
            const std::string tag = gzip ? file->tag.substr(0, file->tag.size() - 1) + "-gzip\"" : file->tag;
            res.set_header("Content-Security-Policy", site_security_policy);
            res.set_header("Cache-Control", "no-cache");
            res.set_header("ETag", tag);
            // Vary is sent whenever a FILE.gz exists, even with the plain answer, because the
            // choice between the two depends on Accept-Encoding.
            if (!file->gzip.empty()) res.set_header("Vary", "Accept-Encoding");
            // The headers above are set first so that a 304 carries the same tag, policy and
            // caching as a 200 would.
            if (req.has_header("If-None-Match") && none_match_holds(req.get_header_value("If-None-Match"), tag)) {
                res.status = 304;
                return;
            }
            res.status = 200;
            if (gzip) {
                // Sent as it is: the server compresses no answer itself.
                res.set_header("Content-Encoding", "gzip");
                res.set_content(file->gzip.data(), file->gzip.size(), file->type);
            } else {
                res.set_content(file->bytes.data(), file->bytes.size(), file->type);
            }
        },
        {}, Runs::at_once);
    return true;
}

}  // namespace quelbix::server
