// What the log's section writers share. Private to report/.
#pragma once

#include <cstdint>
#include <string_view>

#include "container/byte_view.h"
#include "report/report.h"

namespace quelbix {

// The log's detail level: the verbosity as the add-on's report has always
// taken it, one byte (so -1 gives every detail).
inline int log_verbosity(const Report& r) { return static_cast<uint8_t>(r.verbosity()); }

// The driver column's text: the name cut to 23 characters, then, when still
// 18 or longer, only what follows its first blank, cut to 18; control bytes
// shown as '?'.
FieldText driver_column(std::string_view driver);

}  // namespace quelbix
