// The league check of a round, run off the interface thread: each file is
// loaded, analysed and judged by the rules on a thread of Qt's pool, and
// handed to the future as soon as it is judged. The window watches the
// future (QFutureWatcher) and can cancel it at any time.
#pragma once

#include <QFuture>
#include <memory>
#include <string>
#include <vector>

#include "round/round.h"
#include "round/rules.h"

namespace quelbixw {

// Starts judging `files` (paths as the loader takes them) one after the
// other; each entry is a result of the future, in file order. Cancelling
// stops after the file being judged.
QFuture<quelbix::RoundEntry> start_round_check(std::shared_ptr<const quelbix::Rules> rules,
                                               std::vector<std::string> files);

}  // namespace quelbixw
