// The league's audit log as its organisers read it: who did what to which
// subject and when, with the values before and after. Pure functions of the
// entries the league reads from its database; the page is a template that
// escapes every text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "db/records.h"
#include "output/json_values.h"
#include "web/pages/html.h"

namespace quelbix::server {

// An entry as the league's database keeps it.
using AuditEntry = AuditRecord;

// The page's body: the entries newest first (by time, then by id), as a
// table on a wide screen and one block per entry on a phone; the values
// before and after as short "key: value" lines. With a `limit`, a note that
// the page shows that many at most and the JSON all of them.
SafeHtml audit_html(const std::vector<AuditEntry>& entries, std::string_view now, int64_t limit = 0);

// {"entries": [...]} newest first; before and after as the JSON values
// they hold, null when empty, the text itself when it is not valid JSON.
Json audit_json(const std::vector<AuditEntry>& entries);

}  // namespace quelbix::server
