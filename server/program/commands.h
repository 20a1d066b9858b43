// The commands that look after a league and exit: accounts, a season's
// import, backups and their restoring, the league's check and the setting
// aside of files no submission names. Each writes what it did (or why not)
// on standard error and returns the exit status.
#pragma once

#include "db/league_db.h"
#include "league/file_store.h"
#include "league/league_service.h"
#include "program/options.h"

namespace quelbix::server {

// --add-organiser, --add-steward, --set-role, --reset-password.
int account_command(LeagueService& league, const Options& options);
int import_season_command(LeagueService& league, const Options& options);
int backup_command(LeagueDb& db, const FileStore& files, const Options& options);
int restore_command(const Options& options);
int verify_command(LeagueDb& db, const FileStore& files);
int set_aside_command(LeagueDb& db, const FileStore& files, const Options& options);

// What the program says of a schema brought up to date on opening.
void tell_upgrade(const LeagueDb& db);

}  // namespace quelbix::server
