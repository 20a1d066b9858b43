// Every abbreviation and mark the report of a shipped sample shows, at any
// verbosity, is explained in "Reading a report" of docs/console.md: a
// reader who meets `AvPO` or `0w` in a report finds it there in backticks.
// The abbreviations are taken from the reports themselves: every word of a
// lap-log table's header line, every word of two or more capitals, the
// marks before a car number, the off-track counts and the brake balance,
// and the few short lower-case names the car's lines use.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string report_of(const fs::path& file, int verbosity) {
    const std::string command = std::string("'") + QUELBIX_CONSOLE_BINARY + "' -v" + std::to_string(verbosity) + " '" +
                                file.string() + "' 2>&1";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        std::array<char, 4096> buffer;
        for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) out.append(buffer.data(), n);
        pclose(pipe);
    }
    return out;
}

// The prose between "## Reading a report" and the next "## " heading,
// without its fenced examples.
std::string reading_section() {
    std::ifstream in(QUELBIX_DOCS_DIR "/console.md");
    std::string section;
    bool inside = false, in_example = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("## ", 0) == 0) inside = line == "## Reading a report";
        if (line.rfind("```", 0) == 0)
            in_example = !in_example;
        else if (inside && !in_example)
            section += line + "\n";
    }
    return section;
}

// Each code span of the section, its text split at blanks and at the
// punctuation that joins abbreviations in prose (`AvPO`, `MxPO` or `F1 F4`).
std::set<std::string> explained_words(const std::string& section) {
    std::set<std::string> words;
    const std::regex span("`([^`]+)`");
    for (std::sregex_iterator m(section.begin(), section.end(), span), end; m != end; ++m) {
        const std::string code = (*m)[1];
        words.insert(code);
        std::istringstream pieces(std::regex_replace(code, std::regex("[,:()]"), " "));
        for (std::string piece; pieces >> piece;) words.insert(piece);
    }
    return words;
}

std::set<std::string> abbreviations_in(const std::string& report) {
    std::set<std::string> found;
    const std::regex header(R"(^(Driver +)?Car LN RP FP .*)");
    const std::regex capitals(R"(\b[A-Z]{2,}[a-z]*\b)");
    const std::regex row_mark(R"(^(?:.{19})?([%#]) ?\d+ +\d+ )");
    const std::regex off_track(R"( ([0-4]w)(?: |$))");
    const std::regex brake_balance(R"(\bR\d+\.\d{3}:\d+\.\d{3}F\b)");
    const std::regex lower_case_names(R"(\b(lsz|rwcs|seg|cc|dev/mode|max lock|on\?)(?=[: ]|$))");
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("Quelbix ", 0) == 0 || line.rfind("*** ", 0) == 0) continue;  // banner, file names
        std::smatch m;
        if (std::regex_match(line, header)) {
            std::istringstream words(line);
            for (std::string word; words >> word;) found.insert(word);
            continue;
        }
        for (std::sregex_iterator i(line.begin(), line.end(), capitals), end; i != end; ++i) found.insert((*i)[0]);
        if (std::regex_search(line, m, row_mark)) found.insert(m[1]);
        if (std::regex_search(line, m, off_track)) found.insert("0w");  // one entry stands for 0w to 4w
        if (std::regex_search(line, m, brake_balance)) found.insert("R48.500:51.500F");
        for (std::sregex_iterator i(line.begin(), line.end(), lower_case_names), end; i != end; ++i)
            found.insert((*i)[1]);
    }
    return found;
}

TEST(ReportLegend, EveryAbbreviationOfTheSamplesReportsIsExplained) {
    const std::string section = reading_section();
    ASSERT_FALSE(section.empty()) << "docs/console.md has no \"## Reading a report\"";
    const std::set<std::string> explained = explained_words(section);
    std::set<std::string> shown;
    for (const fs::path& folder : {fs::path(QUELBIX_EXAMPLES_DIR), fs::path(QUELBIX_EXAMPLES_DIR) / "round"})
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            static const std::regex game_file(R"(\.(hl|up|ra|qr|ch).)", std::regex::icase);
            if (!entry.is_regular_file() || !std::regex_match(entry.path().extension().string(), game_file)) continue;
            for (int verbosity = 0; verbosity <= 5; ++verbosity)
                for (const std::string& a : abbreviations_in(report_of(entry.path(), verbosity))) shown.insert(a);
        }
    ASSERT_GT(shown.size(), 20u) << "the samples' reports could not be read";
    for (const std::string& a : shown)
        EXPECT_TRUE(explained.count(a)) << "\"" << a << "\" appears in a sample's report but not in backticks in "
                                        << "\"Reading a report\" of docs/console.md";
}

}  // namespace
