// Controller configuration and driver aids of the player's car.
#include "report_sections.h"

namespace quelbix {

void controller_report(const GameFile&, CarRecord, int) {}

}  // namespace quelbix
