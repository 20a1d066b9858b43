// make_rules_reference: writes the reference of a league rules file into the
// manual page on league rounds: the tests each kind of value allows and every
// key a rule may name, with its type and an example value. It reads the key
// table and the rules checker's value classes, so the page lists exactly the
// keys the analyser writes; the examples come from the shipped samples.
//
//   make_rules_reference PAGE           rewrites the part of PAGE between the
//                                       markers
//   make_rules_reference --check PAGE   exits 1, saying how to rewrite it,
//                                       when that part is out of date
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "container/game_file.h"
#include "round/rules.h"
#include "output/json_report.h"
#include "values/key_types.h"

namespace {

namespace fs = std::filesystem;
using quelbix::Json;
using quelbix::KeyDeclaration;
using quelbix::KeyScope;
using quelbix::RuleValueClass;
using quelbix::ValueType;

constexpr std::string_view begin_marker =
    "<!-- rules reference: written by make_rules_reference from the key table; do not edit by hand -->";
constexpr std::string_view end_marker = "<!-- end of the rules reference -->";

// What a rule compares a value as.
const char* class_text(RuleValueClass c) {
    switch (c) {
        case RuleValueClass::number: return "number";
        case RuleValueClass::boolean: return "true or false";
        case RuleValueClass::string: return "string";
        case RuleValueClass::array: return "array of numbers";
    }
    return "";
}

// What a type says beyond its class; empty when nothing.
const char* type_detail(ValueType type) {
    switch (type) {
        case ValueType::count: return "whole";
        case ValueType::count_hex: return "whole (hexadecimal in the keyed form)";
        case ValueType::optional_count: return "whole; none where the keyed form writes -1";
        case ValueType::position: return "a position from 1; none where the keyed form writes 0";
        case ValueType::time_ms: return "milliseconds; none when the game marks the time absent";
        case ValueType::time_ms_or_zero_absent: return "milliseconds; none when absent or 0";
        case ValueType::decimal0: return "whole as the report shows it";
        case ValueType::decimal1: return "one decimal";
        case ValueType::decimal2: return "two decimals";
        case ValueType::decimal3: return "three decimals";
        case ValueType::flag: return "";
        case ValueType::text: return "";
        case ValueType::checksum: return "8 lower-case hexadecimal digits";
        case ValueType::number_list: return "";
        case ValueType::gears: return "one per gear; none for a gear the setup lacks";
        case ValueType::advanced_setup: return "the wheel's seven setup values";
        case ValueType::start_time: return "date and time as ISO 8601";
        case ValueType::undeclared: break;
    }
    return "undeclared";
}

std::string value_text(ValueType type) {
    const std::string detail = type_detail(type);
    return class_text(quelbix::rule_value_class(type)) + (detail.empty() ? "" : ", " + detail);
}

// One example of each class.
const char* class_example(RuleValueClass c) {
    switch (c) {
        case RuleValueClass::number: return "`min = 605`, `max = 855`, `one_of = [0, 1]`";
        case RuleValueClass::boolean: return "`equals = true`";
        case RuleValueClass::string: return "`one_of = [\"off\", \"---\"]`";
        case RuleValueClass::array: return "`equals = [0, 0, 0, 0, 0, 0]`";
    }
    return "";
}

std::string tests_text(RuleValueClass c) {
    std::string text;
    for (const std::string_view test : quelbix::rule_tests(c)) {
        if (!text.empty()) text += ", ";
        text += "`" + std::string(test) + "`";
    }
    return text;
}

// The game files of a folder, the newest game version first (the samples'
// names begin with the game and its version).
std::vector<fs::path> game_files(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        const std::string extension = entry.path().extension().string();
        if (!entry.is_regular_file() || extension.size() != 4) continue;
        const std::string kind = extension.substr(1, 2);
        if (std::find(quelbix::game_file_kinds.begin(), quelbix::game_file_kinds.end(), kind) !=
            quelbix::game_file_kinds.end())
            files.push_back(entry.path());
    }
    std::sort(files.rbegin(), files.rend());
    return files;
}

// The shipped samples, then the shipped round's submissions.
std::vector<fs::path> samples(const fs::path& examples) {
    std::vector<fs::path> files = game_files(examples);
    for (const fs::path& file : game_files(examples / "round")) files.push_back(file);
    return files;
}

// A value that shows little of its kind: 0, an empty string or array.
bool plain(const Json& value) {
    return (value.is_number() && value.get<double>() == 0) || (value.is_string() && value.get<std::string>().empty()) ||
           (value.is_array() && value.empty());
}

// For each key, the first value a sample holds for it (a per-car key: the
// first marked car's), or a later sample's when the first is plain. Keys no
// sample holds are left out.
std::map<std::string, Json, std::less<>> example_values(const fs::path& examples) {
    std::map<std::string, Json, std::less<>> found;
    const auto keep = [&](const std::string& key, const Json& value) {
        if (value.is_null()) return;
        const auto it = found.find(key);
        if (it == found.end())
            found.emplace(key, value);
        else if (plain(it->second) && !plain(value))
            it->second = value;
    };
    for (const fs::path& path : samples(examples)) {
        quelbix::LoadedFile loaded = quelbix::load_game_file(path.string());
        if (!loaded.file) continue;
        const Json members = quelbix::analyse_as_json(*loaded.file).members;
        for (const auto& [key, value] : members.items()) keep(key, value);
        if (!members.contains("summary")) continue;
        for (const Json& car : members["summary"])
            if (car.value("marked", false))
                for (const auto& [key, value] : car.items()) keep(key, value);
    }
    return found;
}

std::string example_text(const Json& value) {
    std::string text = value.dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace);
    // In a table cell a bar would end the cell.
    for (std::size_t at = 0; (at = text.find('|', at)) != std::string::npos; at += 2) text.replace(at, 1, "\\|");
    return "`" + text + "`";
}

std::string reference(const fs::path& examples) {
    std::ostringstream out;
    const RuleValueClass classes[] = {RuleValueClass::number, RuleValueClass::boolean, RuleValueClass::string,
                                      RuleValueClass::array};
    out << "\n### The tests each kind of value allows\n\n"
        << "| a key's value | may be tested by | for example |\n|---|---|---|\n";
    for (const RuleValueClass c : classes)
        out << "| " << class_text(c) << " | " << tests_text(c) << " | " << class_example(c) << " |\n";

    const auto keys = quelbix::declared_keys();
    const auto found = example_values(examples);
    out << "\n### Every key a rule may name\n\n"
        << "The " << keys.size() << " keys the analyser writes, in alphabetical order. A rule on a key of \"each "
        << "marked car\"\nholds for every marked car of the lap log's summary. `[rank] by` may name the keys "
        << "marked \"rank\". The\nexamples are values of the shipped samples and round, as `--json` writes "
        << "them.\n\n"
        << "| key | value | of | rank | example |\n|---|---|---|---|---|\n";
    for (const KeyDeclaration& key : keys) {
        const auto example = found.find(key.key);
        out << "| `" << key.key << "` | " << value_text(key.type) << " | "
            << (key.scope == KeyScope::car ? "each marked car" : "the file") << " | "
            << (quelbix::can_rank_by(key) ? "rank" : "") << " | "
            << (example == found.end() ? "(no sample has one)" : example_text(example->second)) << " |\n";
    }
    out << "\n";
    return out.str();
}

bool read_file(const fs::path& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const bool check = argc == 3 && std::string_view(argv[1]) == "--check";
    if (argc != 2 && !check) {
        std::cerr << "usage: make_rules_reference [--check] PAGE\n";
        return 2;
    }
    const std::string page = argv[argc - 1];
    std::string text;
    if (!read_file(page, text)) {
        std::cerr << "make_rules_reference: cannot read " << page << "\n";
        return 2;
    }
    const std::size_t begin = text.find(begin_marker);
    const std::size_t end = text.find(end_marker);
    if (begin == std::string::npos || end == std::string::npos || end < begin) {
        std::cerr << "make_rules_reference: " << page << " lacks the markers\n  " << begin_marker << "\n  "
                  << end_marker << "\n";
        return 2;
    }
    const std::size_t from = begin + begin_marker.size() + 1;
    const std::string written = reference(QUELBIX_EXAMPLES_DIR);
    if (text.compare(from, end - from, written) == 0) return 0;
    if (check) {
        std::cerr << page << ": the rules reference is out of date; rewrite it with\n"
                  << "  " << argv[0] << " " << page << "\n"
                  << "and commit the page.\n";
        return 1;
    }
    text.replace(from, end - from, written);
    std::ofstream out(page, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) {
        std::cerr << "make_rules_reference: cannot write " << page << "\n";
        return 2;
    }
    std::cout << "rewrote the rules reference in " << page << "\n";
    return 0;
}
