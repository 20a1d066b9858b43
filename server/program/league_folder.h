// The league's folder (--data DIR): what makes a folder a league's, the
// refusal of a folder that is not one (a typo in a path must not start an
// empty league), and its permissions: folders 0700, files 0600.
#pragma once

#include <string>

namespace quelbix::server {

// Whether `folder` holds a league: league.sqlite, or (for a league in
// PostgreSQL) its files folder.
bool is_league_folder(const std::string& folder, bool in_postgres);

// Why `folder` cannot be the league's folder, or an empty text. With
// `init`, a missing or empty folder is made one (created 0700, its files
// folder too); without, only a league's folder is taken. An existing
// league's folder, database and files folder are kept to 0700 and 0600.
std::string prepare_league_folder(const std::string& folder, bool in_postgres, bool init);

}  // namespace quelbix::server
