// What every answer carries and how failures are answered: the security
// headers of every page; the league's database out of reach as 503 with
// Retry-After, on every route; any other failure of a handler as a plain
// 500 that tells nothing of it (the request log has what went wrong);
// unknown paths and refused requests as a page or a JSON error that says
// so, and which limit a request too large went over.
#pragma once

#include <string>

#include "web/http/http_server.h"

namespace quelbix::server {

// The Content-Security-Policy of the league's pages: scripts of this site
// only (which may compile WebAssembly where `webassembly`, as the upload
// page's check before sending does), their inline style, forms sent here.
std::string page_security_policy(bool webassembly = false);

// `site_path`: the public URL's path the pages' links are put under (see
// site_address.h), or empty.
void answer_failures(HttpServer& http, const std::string& site_path = {});

}  // namespace quelbix::server
