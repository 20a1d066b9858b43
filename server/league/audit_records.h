// The audit record of a change and the compact JSON its values before and
// after are kept in.
#pragma once

#include <string>

#include "db/records.h"
#include "output/json_values.h"

namespace quelbix::server {

// The record of a change the session's person makes now.
AuditRecord audit_by(const Session& session, const std::string& action, const std::string& subject);

// `value` as one line of JSON, bytes that are not UTF-8 replaced.
std::string compact_json(const Json& value);

}  // namespace quelbix::server
