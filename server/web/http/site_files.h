// The analyser that runs in the browser (a folder of static files: its
// page, its script, its WebAssembly module), served at /analyse/. The
// folder is read once when the server starts; each file is answered with
// its type, a strict Content-Security-Policy, "Cache-Control: no-cache" and
// an entity tag (a browser asks again and gets 304 while it is unchanged),
// and gzip-compressed from the FILE.gz beside it to a client that takes
// gzip.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "web/http/router.h"

namespace quelbix::server {

// The policy of the analyser's files: scripts of this site only, which may
// compile WebAssembly; nothing else loaded or framed.
constexpr const char* site_security_policy =
    "default-src 'none'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; img-src 'self'; "
    "connect-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

struct SiteFile {
    std::string bytes;
    std::string gzip;  // the FILE.gz beside it, or empty
    std::string type;  // the Content-Type
    std::string tag;   // the entity tag of `bytes`, quoted
};

class SiteFiles {
public:
    // The files of `folder` (and its sub-folders), by their path inside it
    // ("index.html", "quelbix.wasm"); nullopt, with the reason in `why`,
    // when the folder holds no index.html or cannot be read.
    static std::optional<SiteFiles> read(const std::filesystem::path& folder, std::string& why);

    const SiteFile* find(std::string_view name) const;
    std::size_t size() const { return files_.size(); }

private:
    std::map<std::string, SiteFile, std::less<>> files_;
};

// The Content-Type a file of the site is served with, by its extension.
std::string site_file_type(std::string_view name);

// Whether an Accept-Encoding header accepts gzip (named, or "*", and not
// with q=0).
bool accepts_gzip(std::string_view accept_encoding);

// Serves the site in `folder` at /analyse/ (/analyse redirects there);
// when the folder holds no site, /analyse answers 404 saying the analyser
// is not installed. Says on standard error which it is. Returns whether
// the site is served.
bool mount_site(Router& router, const std::filesystem::path& folder);

}  // namespace quelbix::server
