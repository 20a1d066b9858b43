// The console's options as --help, the manual's option table, the manual
// page and the bash completion list them must be the options of the table
// in console/option_help.cpp, in the same order and with the same forms. The
// league server's options in the manual must be those of its manual page;
// every option a command of the README or the manual uses must be one of
// them; and the README's quick start must run the project's own scripts.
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

// The first cells of the option table of a page of the manual (the first
// table headed "option"), without their backquotes.
Lines page_forms(const std::string& page) {
    Lines forms;
    bool in_table = false;
    for (const std::string& line : lines_of(page)) {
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

// A roff line as text: a font macro's arguments joined (".B" and ".I" with
// blanks, the alternating ".BI", ".BR" and the like without), font escapes
// dropped, "\-" as "-".
std::string roff_line_text(const std::string& line) {
    std::string text = line;
    if (!line.empty() && line[0] == '.') {
        const std::size_t blank = line.find(' ');
        const std::string macro = line.substr(1, blank == std::string::npos ? std::string::npos : blank - 1);
        const std::string separator = macro.size() == 1 ? " " : "";
        Lines arguments;
        const std::regex argument(R"re("([^"]*)"|(\S+))re");
        const std::string rest = blank == std::string::npos ? "" : line.substr(blank + 1);
        for (std::sregex_iterator it(rest.begin(), rest.end(), argument), end; it != end; ++it)
            arguments.push_back((*it)[1].matched ? (*it)[1].str() : (*it)[2].str());
        text.clear();
        for (std::size_t i = 0; i < arguments.size(); ++i) text += (i ? separator : "") + arguments[i];
    }
    for (const char* font : {"\\fB", "\\fI", "\\fP", "\\fR"}) text = without(text, font);
    return std::regex_replace(text, std::regex(R"(\\-)"), "-");
}

// The tagged paragraphs of the manual page's OPTIONS section, as text.
Lines man_forms(const std::string& man) {
    Lines forms;
    const Lines lines = lines_of(man);
    bool in_options = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind(".SH", 0) == 0) in_options = lines[i] == ".SH OPTIONS";
        if (!in_options || lines[i] != ".TP" || i + 1 == lines.size()) continue;
        forms.push_back(roff_line_text(lines[i + 1]));
    }
    return forms;
}

// Where a form's placeholder begins: "<n>" in "-v<n>", "RULES" in
// "--check=RULES", "N" in "-jN"; the form's size when it has none.
std::size_t placeholder_start(const std::string& form) {
    if (const std::size_t at = form.find('<'); at != std::string::npos) return at;
    std::size_t start = form.size();
    while (start > 1 && std::isupper(static_cast<unsigned char>(form[start - 1]))) --start;
    return start;
}

// Whether an argument of a command line is written in one of the forms
// ("-v4" in "-v<n>", "--check=r.toml" in "--check=RULES", "--data" of
// "--data DIR", whose value is the next argument).
bool written_in(const std::string& argument, const Lines& forms) {
    for (const std::string& all : forms) {
        std::istringstream each(without(all, ","));
        for (std::string form; each >> form;) {
            if (form == argument) return true;
            const std::size_t split = placeholder_start(form);
            if (split < form.size() && argument.size() > split && argument.compare(0, split, form, 0, split) == 0)
                return true;
        }
    }
    return false;
}

struct Command {
    std::string page;
    std::string line;
    Lines arguments;
};

// The lines of fenced code blocks that run `program` (a path before it and
// a "$ " or "# " prompt allowed; an indented line is output, not a command),
// cut at a comment, a pipe or a redirection.
std::vector<Command> commands_of(const std::string& program, const char* page, const std::string& text) {
    std::vector<Command> commands;
    bool in_code = false;
    for (const std::string& line : lines_of(text)) {
        if (line.rfind("```", 0) == 0) {
            in_code = !in_code;
            continue;
        }
        if (!in_code || line.empty() || line[0] == ' ') continue;
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word == "$" || word == "#") words >> word;
        if (word != program && !word.ends_with("/" + program)) continue;
        Command command{page, line, {}};
        while (words >> word && word != "#" && word != "|" && word[0] != '>' && word[0] != '<')
            command.arguments.push_back(word);
        commands.push_back(command);
    }
    return commands;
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
        {"docs/console.md", page_forms(file_text(QUELBIX_DOCS_DIR "/console.md"))},
        {"quelbix.1", man_forms(file_text(QUELBIX_MAN_PAGE))},
    };
    for (const Listing& listing : listings) EXPECT_EQ(listing.forms, table) << listing.name;
}

TEST(OptionList, TheServersPageListsTheOptionsOfItsManualPage) {
    const Lines man = man_forms(file_text(QUELBIX_SERVER_MAN_PAGE));
    ASSERT_FALSE(man.empty());
    EXPECT_EQ(page_forms(file_text(QUELBIX_DOCS_DIR "/server.md")), man);
}

// Every option a documented command line gives is one the program has: a
// renamed option cannot live on in an example.
TEST(OptionList, DocumentedCommandsUseOnlyTheProgramsOptions) {
    const char* pages[] = {"README.md",      "docs/console.md",    "docs/league-round.md", "docs/windowed.md",
                           "docs/server.md", "docs/installing.md", "docs/developing.md"};
    const Lines server_forms = man_forms(file_text(QUELBIX_SERVER_MAN_PAGE));
    const struct {
        const char* program;
        Lines forms;
    } programs[] = {{"quelbix", table_forms()}, {"quelbix-server", server_forms}};
    int checked = 0;
    for (const char* page : pages) {
        const std::string text = file_text((std::string(QUELBIX_SOURCE_DIR) + "/" + page).c_str());
        for (const auto& program : programs) {
            for (const Command& command : commands_of(program.program, page, text)) {
                for (const std::string& argument : command.arguments) {
                    if (argument == "--") break;
                    if (argument[0] != '-') continue;
                    ++checked;
                    EXPECT_TRUE(written_in(argument, program.forms))
                        << command.page << ": " << argument << " is no option of " << program.program
                        << " in: " << command.line;
                }
            }
        }
    }
    EXPECT_GT(checked, 10) << "the commands of the README and the manual were not found";
}

// The quick start's commands run scripts of tools/, and its test command is
// what CI runs.
TEST(OptionList, TheQuickStartRunsTheProjectsScripts) {
    Lines commands;
    bool in_section = false, in_code = false;
    for (const std::string& line : lines_of(file_text(QUELBIX_README))) {
        if (line.rfind("## ", 0) == 0) in_section = line == "## Quick start";
        if (!in_section) continue;
        if (line.rfind("```", 0) == 0) {
            if (in_code) break;
            in_code = true;
            continue;
        }
        const std::string command = line.substr(0, line.find('#'));
        if (in_code && command.find_first_not_of(' ') != std::string::npos)
            commands.push_back(command.substr(0, command.find_last_not_of(' ') + 1));
    }
    ASSERT_EQ(commands.size(), 2u) << "the README's quick start has two commands";
    const std::regex script_run(R"(bash (tools/[a-z_]+\.sh))");
    for (const std::string& command : commands) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(command, match, script_run)) << command;
        std::ifstream script(std::string(QUELBIX_SOURCE_DIR) + "/" + match[1].str());
        EXPECT_TRUE(script) << command << ": no such script";
    }
    EXPECT_NE(file_text(QUELBIX_SOURCE_DIR "/.ci/run").find("\n" + commands[1] + " --all\n"), std::string::npos)
        << "CI does not run the quick start's test command in its full form, " << commands[1] << " --all";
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
