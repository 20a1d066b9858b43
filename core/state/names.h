// Names of the games' numeric codes. Lookups never fail: an index outside a
// table gives its fallback. All texts are Windows-1252.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "container/byte_view.h"
#include "container/game_file.h"

namespace quelbix {

// One lookup serves every name table.
inline const char* name_from(std::span<const char* const> table, int64_t index, const char* fallback) {
    return (index >= 0 && index < static_cast<int64_t>(table.size())) ? table[index] : fallback;
}

const char* level_name(int index);
const char* race_type_name(int index);
const char* session_name(int code);
const char* driver_aid_name(int index);
const char* tyre_name(int index);
const char* failure_name(int index);
const char* failure_long_name(int index);
const char* gp3_track_name(int index);
const char* gp3_2_track_name(int index);
const char* gp4_track_name(int index);

// Every track name the games' tables hold (GP3, GP3 2000 and GP4), in
// UTF-8, each once, in table order.
std::vector<std::string> game_track_names();

// Track name of the file: the extended lap log's recorded name when the log
// has a track record, else the table of the file's game version.
FieldText track_name(const GameFile& file, int32_t track_index);

}  // namespace quelbix
