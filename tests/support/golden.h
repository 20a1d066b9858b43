// Golden outputs: expected report texts kept as readable files in
// tests/golden/, compared byte for byte. Run the tests with
// QUELBIX_UPDATE_GOLDEN=1 to write the files afresh (then read the diff).
#pragma once

#include <string>

namespace quelbix::testing {

std::string golden_path(const std::string& name);
// Adds a test failure naming the first differing line when `actual` differs
// from the golden file `name`.
void expect_golden(const std::string& name, const std::string& actual);

}  // namespace quelbix::testing
