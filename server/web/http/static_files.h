// The files served as they are (server/web/static/, compiled in): each at
// a path that holds the first 16 hex digits of its SHA-256
// ("/static/leaderboard.1f2e3d4c5b6a7988.js"), so that browsers may keep it
// for a year: a changed file is a new path.
#pragma once

#include <string>
#include <string_view>

#include "web/http/router.h"

namespace quelbix::server {

// The path `name` ("leaderboard.js") is served at.
std::string static_path(std::string_view name);
// The bytes of the compiled-in file `name`.
std::string_view static_file(std::string_view name);

// Registers every static file at its path, and the leaderboard's script
// also at its old path without a hash (for a page from before, with an
// hour's cache life as it had).
void mount_static_files(Router& router);

}  // namespace quelbix::server
