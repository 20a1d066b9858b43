// The analyser's page at /analyse/: the static site the WebAssembly build
// writes (web/, built into build/web-wasm/site and installed with the
// server's package), where a racer analyses files in the browser without
// sending them anywhere; the league's upload pages load its module too.
// Served as docs/browser.md asks of any server: each file with its type
// (application/wasm for the module), a policy that lets the page compile
// WebAssembly and nothing more, no-cache with an entity tag, and the .gz
// beside a file sent as it is to a browser that takes gzip.
#pragma once

#include <string>

#include "web/http/router.h"

namespace quelbix::server {

// Serves the site in `folder` (read once, now); with no site there (an
// empty `folder`, or no index.html in it) /analyse/ is a page that says so.
void mount_analyse_site(Router& router, const std::string& folder);

}  // namespace quelbix::server
