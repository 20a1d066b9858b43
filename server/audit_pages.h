// The league's audit log as its organisers read it: who did what to which
// subject and when, with the values before and after. Pure functions of the
// entries the league reads from its database; every text in them is escaped
// by each writer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "league_db.h"
#include "output/json_values.h"

namespace quelbix::server {

// An entry as the league's database keeps it.
using AuditEntry = AuditRecord;

// The page's body: the entries newest first (by time, then by id), as a
// table on a wide screen and one block per entry on a phone; the values
// before and after as short "key: value" lines.
std::string audit_html(const std::vector<AuditEntry>& entries, std::string_view now);

// {"entries": [...]} newest first; before and after as the JSON values
// they hold, null when empty, the text itself when it is not valid JSON.
Json audit_json(const std::vector<AuditEntry>& entries);

}  // namespace quelbix::server
