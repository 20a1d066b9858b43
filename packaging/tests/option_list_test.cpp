// The console's options as --help, the README's option table, the manual
// page and the bash completion list them must be the options of the table
// in console/option_help.cpp, in the same order and with the same forms.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "option_help.h"

namespace {

using Lines = std::vector<std::string>;

Lines lines_of(const std::string& text) {
    Lines lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string file_text(const char* path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << "cannot read " << path;
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

std::string without(std::string text, const std::string& piece) {
    for (std::size_t at; (at = text.find(piece)) != std::string::npos;) text.erase(at, piece.size());
    return text;
}

Lines table_forms() {
    Lines forms;
    for (const quelbix::console::OptionHelp& o : quelbix::console::option_help()) forms.push_back(o.forms);
    return forms;
}

// An option's line in --help begins with two blanks and its forms, which end
// at two blanks (the explanation) or at the end of the line (the explanation
// follows on the next).
Lines help_forms(const std::string& help) {
    Lines forms;
    for (const std::string& line : lines_of(help))
        if (line.rfind("  -", 0) == 0) forms.push_back(line.substr(2, line.find("  ", 2) - 2));
    return forms;
}

// The first cells of the option table in the README's section on the
// console program, without their backquotes.
Lines readme_forms(const std::string& readme) {
    Lines forms;
    bool in_section = false, in_table = false;
    for (const std::string& line : lines_of(readme)) {
        if (line.rfind("## ", 0) == 0) in_section = line == "## The console program";
        if (!in_section) continue;
        if (line.rfind("| option |", 0) == 0) {
            in_table = true;
        } else if (in_table) {
            if (line.empty() || line[0] != '|') break;
            if (line.rfind("|---", 0) == 0) continue;
            const std::size_t end = line.find(" |", 2);
            forms.push_back(without(line.substr(2, end - 2), "`"));
        }
    }
    return forms;
}

// The tagged paragraphs of the manual page's OPTIONS section, as text.
Lines man_forms(const std::string& man) {
    Lines forms;
    const Lines lines = lines_of(man);
    bool in_options = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind(".SH", 0) == 0) in_options = lines[i] == ".SH OPTIONS";
        if (!in_options || lines[i] != ".TP" || i + 1 == lines.size()) continue;
        std::string tag = lines[i + 1];
        for (const char* font : {"\\fB", "\\fI", "\\fP", "\\fR"}) tag = without(tag, font);
        tag = std::regex_replace(tag, std::regex(R"(\\-)"), "-");
        forms.push_back(tag);
    }
    return forms;
}

TEST(OptionList, EveryListingHasTheTablesOptionsInOrder) {
    const Lines table = table_forms();
    ASSERT_FALSE(table.empty());
    struct Listing {
        const char* name;
        Lines forms;
    };
    const Listing listings[] = {
        {"--help", help_forms(quelbix::console::help_text())},
        {"README.md", readme_forms(file_text(QUELBIX_README))},
        {"quelbix.1", man_forms(file_text(QUELBIX_MAN_PAGE))},
    };
    for (const Listing& listing : listings) EXPECT_EQ(listing.forms, table) << listing.name;
}

// The completion offers each form without its placeholder ("-v=" for
// "-v=<n>", "--check=" for "--check=RULES", "-j" for "-jN"), and nothing else.
TEST(OptionList, CompletionOffersEveryFormAndNothingElse) {
    const std::string script = file_text(QUELBIX_COMPLETION);
    std::smatch match;
    ASSERT_TRUE(std::regex_search(script, match, std::regex("compgen -W '([^']*)'"))) << script;
    std::vector<std::string> words;
    std::istringstream in(match[1].str());
    for (std::string w; in >> w;) words.push_back(w);

    const auto placeholder = [](const std::string& rest) {
        if (rest.empty()) return true;
        if (rest.front() == '<') return rest.back() == '>';
        for (const char c : rest)
            if (!std::isupper(static_cast<unsigned char>(c))) return false;
        return true;
    };
    std::vector<bool> used(words.size());
    for (const std::string& forms : table_forms()) {
        std::istringstream each(without(forms, ","));
        for (std::string form; each >> form;) {
            bool offered = false;
            for (std::size_t i = 0; i < words.size(); ++i)
                if (form.rfind(words[i], 0) == 0 && placeholder(form.substr(words[i].size()))) {
                    offered = used[i] = true;
                }
            EXPECT_TRUE(offered) << form << " is not offered by: " << match[1];
        }
    }
    for (std::size_t i = 0; i < words.size(); ++i) EXPECT_TRUE(used[i]) << words[i] << " is no option's form";
}

}  // namespace
