// A round's files as a set. The names an organiser gives may name one file
// twice (`aron.hlf` and `./aron.hlf`, a symbolic link): that file is judged
// and ranked once. Two different files may hold the same bytes (one
// driver's file sent in again under another name): both stay submissions,
// and the results say which they are.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "round/round.h"

namespace quelbix {

// A name left out because an earlier name of the round is the same file.
struct SameFile {
    std::string name;   // as given, left out
    std::string first;  // the earlier name that is judged
};

struct DistinctFiles {
    std::vector<std::string> names;  // in their order, each file once
    std::vector<SameFile> left_out;  // in the order the names were given
};

// The names in order, each file (the same device and inode, whatever the
// path) kept at its first name. A name that names nothing stays: judging it
// says why.
DistinctFiles distinct_files(std::span<const std::string> names);

// Numbers the loaded entries whose files hold the same bytes: each group of
// two or more gets `same_bytes_group` 1, 2, ... in the order of its first
// member; every other entry keeps 0. `paths[i]` is the path `entries[i]` was
// judged from. The files are read again and compared byte for byte (only
// those whose sizes match another's), one group's files at a time.
void mark_same_bytes(std::vector<RoundEntry>& entries, std::span<const std::string> paths);

}  // namespace quelbix
