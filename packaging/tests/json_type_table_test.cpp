// The table of JSON types in docs/console.md is written by hand; the key
// table (core/values/key_types.cpp) decides what the program writes. This
// test holds the one to the other: every key a file's JSON object holds is
// named by exactly one row, that row's type is the key's, and every name in
// the table is a key. A row names keys in backticks, whole or as a pattern
// with `*` (any characters) and `?` (one).
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "values/key_types.h"

namespace {

struct Row {
    std::vector<std::string> patterns;
    std::string type;  // the "JSON type" cell
    int line = 0;
};

std::vector<Row> json_type_table(const std::string& page) {
    std::ifstream in(page);
    std::vector<Row> rows;
    bool in_table = false;
    int number = 0;
    const std::regex code("`([^`]*)`");
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (line == "| members | JSON type |") {
            in_table = true;
            continue;
        }
        if (!in_table || line.rfind("|---", 0) == 0) continue;
        if (line.rfind("| ", 0) != 0) break;
        const std::size_t bar = line.rfind(" | ");
        Row row{{}, line.substr(bar + 3, line.size() - bar - 5), number};
        const std::string members = line.substr(2, bar - 2);
        for (std::sregex_iterator m(members.begin(), members.end(), code), end; m != end; ++m)
            if (std::regex_match((*m)[1].str(), std::regex("[a-z0-9_*?]+"))) row.patterns.push_back((*m)[1]);
        rows.push_back(row);
    }
    return rows;
}

bool matches(const std::string& pattern, const std::string& key) {
    std::string expression;
    for (char c : pattern) expression += c == '*' ? std::string(".*") : c == '?' ? std::string(".") : std::string(1, c);
    return std::regex_match(key, std::regex(expression));
}

// How the table's type cell begins for each type of value.
std::string type_cell_start(quelbix::ValueType type) {
    using T = quelbix::ValueType;
    switch (type) {
        case T::count:
        case T::count_hex: return "number";
        case T::optional_count: return "number, null where keyed writes -1";
        case T::position: return "number, null where keyed writes 0";
        case T::time_ms:
        case T::time_ms_or_zero_absent: return "number of milliseconds, null when";
        case T::decimal0:
        case T::decimal1:
        case T::decimal2:
        case T::decimal3: return "number, rounded as the keyed form shows it";
        case T::flag: return "boolean";
        case T::text: return "string (names converted from Windows-1252)";
        case T::checksum: return "string, 8 lower-case hex digits";
        case T::number_list: return "array of";
        case T::gears: return "array of numbers; GP4's seventh gear is null";
        case T::advanced_setup: return "array of the seven values";
        case T::start_time: return "ISO 8601 text";
        case T::undeclared: break;
    }
    return "?";
}

TEST(JsonTypeTable, NamesEveryKeyOfAFileOnceWithItsType) {
    const std::vector<Row> rows = json_type_table(QUELBIX_DOCS_DIR "/console.md");
    ASSERT_FALSE(rows.empty()) << "docs/console.md has no \"| members | JSON type |\" table";
    for (const quelbix::KeyDeclaration& key : quelbix::declared_keys()) {
        if (key.scope != quelbix::KeyScope::file) continue;
        const std::string name(key.key);
        std::vector<const Row*> naming;
        for (const Row& row : rows)
            for (const std::string& pattern : row.patterns)
                if (matches(pattern, name)) {
                    naming.push_back(&row);
                    break;
                }
        EXPECT_EQ(naming.size(), 1u) << name << " is named by " << naming.size() << " rows of the table";
        if (naming.size() != 1) continue;
        const std::string start = type_cell_start(key.type);
        EXPECT_EQ(naming.front()->type.rfind(start, 0), 0u)
            << name << " (docs/console.md line " << naming.front()->line << "): the type should begin \"" << start
            << "\", the table says \"" << naming.front()->type << "\"";
    }
}

TEST(JsonTypeTable, NamesOnlyKeysOfAFile) {
    for (const Row& row : json_type_table(QUELBIX_DOCS_DIR "/console.md"))
        for (const std::string& pattern : row.patterns) {
            bool names_a_key = false;
            for (const quelbix::KeyDeclaration& key : quelbix::declared_keys())
                names_a_key |= key.scope == quelbix::KeyScope::file && matches(pattern, std::string(key.key));
            EXPECT_TRUE(names_a_key) << "docs/console.md line " << row.line << ": `" << pattern
                                     << "` names no key of a file";
        }
}

}  // namespace
