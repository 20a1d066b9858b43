// The league's audit log as its organisers read it: who did what to which
// subject and when, with the values before and after. Pure functions of the
// entries the league reads from its database; every text in them is escaped
// by each writer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "output/json_values.h"

namespace quelbix::server {

struct AuditEntry {
    int64_t id = 0;
    std::string at;              // UTC ISO 8601
    std::string actor, role;     // who, and as what ("organiser", "steward")
    std::string action, subject; // "event.update", "event 4"
    std::string before, after;   // JSON texts; empty where there was nothing
};

// The page's body: the entries newest first (by time, then by id), as a
// table on a wide screen and one block per entry on a phone; the values
// before and after as short "key: value" lines.
std::string audit_html(const std::vector<AuditEntry>& entries, std::string_view now);

// {"entries": [...]} newest first; before and after as the JSON values
// they hold, null when empty, the text itself when it is not valid JSON.
Json audit_json(const std::vector<AuditEntry>& entries);

}  // namespace quelbix::server
