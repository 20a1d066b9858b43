// Report of the extended lap log: fixed records, record stream, summary.
#include "report_sections.h"

namespace quelbix {

void report_extended_log(const GameFile&, int, uint8_t, int) {}

}  // namespace quelbix
