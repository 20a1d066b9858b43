// Car setup of the player's car on the file's track.
#include "report_sections.h"

namespace quelbix {

void report_car_setup(GameFile&, CarRecord, int, int) {}

}  // namespace quelbix
