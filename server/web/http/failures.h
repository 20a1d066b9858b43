// What every answer carries and how failures are answered: the security
// headers of every page; the league's database out of reach as 503 with
// Retry-After, on every route; any other failure of a handler as a plain
// 500 that tells nothing of it (the request log has what went wrong);
// unknown paths and refused requests as a page or a JSON error that says
// so, and which limit a request too large went over.
#pragma once

#include "web/http/http_server.h"

namespace quelbix::server {

void answer_failures(HttpServer& http);

}  // namespace quelbix::server
