/*
 * Compares a test's output byte for byte with its golden file under QUELBIX_GOLDEN_DIR. When
 * QUELBIX_UPDATE_GOLDEN begins with 1, it writes the file afresh instead. On a mismatch it reports
 * the first line that differs.
 */
#include "golden.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace quelbix::testing {

std::string golden_path(const std::string& name) { return std::string(QUELBIX_GOLDEN_DIR) + "/" + name; }

namespace {

std::string first_difference(const std::string& expected, const std::string& actual) {
    std::istringstream e(expected), a(actual);
    std::string el, al;
    for (int line = 1;; ++line) {
        const bool he = static_cast<bool>(std::getline(e, el));
        const bool ha = static_cast<bool>(std::getline(a, al));
        // Both texts ran out with every line equal, so they differ only in a final newline, for
        // example "a\n" against "a".
        if (!he && !ha) return "difference in line endings";
        if (!he || !ha || el != al)
            return "line " + std::to_string(line) + ":\n  expected: " + (he ? el : "<end>") +
                   "\n  actual:   " + (ha ? al : "<end>");
    }
}

}  // namespace

void expect_golden(const std::string& name, const std::string& actual) {
    const std::string path = golden_path(name);
    const char* update = std::getenv("QUELBIX_UPDATE_GOLDEN");
    // Only a value beginning with 1 rewrites; the test then passes unless the write fails.
    if (update && *update == '1') {
        std::ofstream out(path, std::ios::binary);
        out << actual;
        if (!out) ADD_FAILURE() << "could not write golden file " << path;
        return;
    }
    std::ifstream in(path, std::ios::binary);
    // ASSERT_TRUE returns from this function at once when the file cannot be opened, so nothing is
    // compared.
    ASSERT_TRUE(in) << "missing golden file " << path << " (run with QUELBIX_UPDATE_GOLDEN=1)";
    std::stringstream expected;
    expected << in.rdbuf();
    if (expected.str() != actual)
        ADD_FAILURE() << "report differs from " << name << ", " << first_difference(expected.str(), actual);
}

}  // namespace quelbix::testing
