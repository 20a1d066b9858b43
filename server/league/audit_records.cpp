/*
 * Makes audit records stamped with the current time and the acting session, and compact JSON text
 * for stored values.
 */
#include "league/audit_records.h"

#include "league/clock.h"

namespace quelbix::server {

AuditRecord audit_by(const Session& session, const std::string& action, const std::string& subject) {
    AuditRecord record;
    record.at = utc_now();
    record.actor = session.organiser;
    record.role = std::string(role_name(session.role));
    record.action = action;
    record.subject = subject;
    return record;
}

std::string compact_json(const Json& value) {
    // Indent -1 writes one line; invalid UTF-8 is replaced rather than thrown.
    return value.dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace);
}

}  // namespace quelbix::server
