/*
 * Holds the console's option table and builds three texts from it: the --help page, the --version
 * text and the message for a wrong command line. help_text puts each option's forms in a left
 * field 26 columns wide and wraps the explanation beside it to 79 characters with wrapped.
 * option_help hands out the same constant table, so the help page and any other list of options
 * come from one source. Nothing but that table is shared.
 */
#include "option_help.h"

#include "quelbix_version.h"

namespace quelbix::console {
namespace {

// clang-format off
constexpr OptionHelp options[] = {
    {"-v<n>, -v=<n>, -v:<n>",
     "Verbosity, default 3. It changes the car setup (plank values from 4) and the extended lap log (0 to 4 and above)."},
    {"-a",
     "Keyed output: every value as key and value, with the built-in framing."},
    {"-a=<cfg>, -a:<cfg>",
     "Keyed output framed by the seven lines of the configuration file <cfg>."},
    {"--json",
     "One JSON object per file, one per line (JSON Lines), with typed values, the extended lap log's records and its per-car summary. Not with -a."},
    {"--check=RULES",
     "Check each file against a league's rules (a TOML file) and write FILE: passed, or FILE: FAILED with one line per broken rule; with --json each object gains \"check\". A file named twice is judged once. Exit status 1 when any file failed. Given once; not with -a."},
    {"--results=PATH",
     "With --check: write the round's ranked results, by PATH's extension as CSV (.csv), an HTML page (.html) or JSON (.json). Given once; never one of the round's own files."},
    {"-jN, --jobs=N",
     "Analyse files on N threads (default and 0: one per core; at most four per core, a larger N is capped); the output is the same as with -j1. One argument: -j4, not -j 4."},
    {"-h, -?",
     "Banner and usage line only, on standard error."},
    {"--help",
     "Usage and every option explained, on standard output."},
    {"--version",
     "Version and licence, on standard output."},
    {"--",
     "End of the options: every later argument is a file, taken as it is (no option, no pattern), also one that begins with '-' (a file named -kai.hlf that *.hlf expands to). An argument read as an option that also names a file is warned of."},
};
// clang-format on

// `text` broken into lines of at most `width` characters, each line after
// the first indented by `indent` blanks.
std::string wrapped(const std::string& text, std::size_t indent, std::size_t width) {
    // Greedy word wrap: `line` gathers the words of the output line being filled, and `out` holds
    // the lines already finished.
    std::string out, line;
    std::size_t pos = 0;
    while (pos < text.size()) {
        // Words are split at single blanks, so two blanks in a row yield an empty word, which is
        // joined back with one blank.
        std::size_t end = text.find(' ', pos);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(pos, end - pos);
        // The indent counts on the first line too, because help_text starts that line after a
        // forms field of the same width. Example: indent 26, width 79, a line of 50 characters and
        // a 3-character word give 26 + 50 + 1 + 3 = 80 > 79, so the word opens a new line. A word
        // only moves when the line already holds one, so a word longer than the width stands alone
        // rather than being cut.
        if (!line.empty() && indent + line.size() + 1 + word.size() > width) {
            out += line + "\n" + std::string(indent, ' ');
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        // Steps past the blank; after the last word `end` is the size, so `pos` passes it and the
        // loop ends.
        pos = end + 1;
    }
    // Always ends in a line feed, so an empty text still gives one line.
    return out + line + "\n";
}

}  // namespace

// A span over the static table, valid for the whole run.
std::span<const OptionHelp> option_help() { return options; }

std::string help_text() {
    constexpr std::size_t column = 26;
    std::string text =
        "Usage: quelbix [OPTION]... FILE...\n"
        "Analyse GP3 and GP4 hotlaps and saved games: verify and expand each FILE and write\n"
        "its report (session, car, times, driver aids, setup and the extended lap log).\n"
        "A FILE with '*' or '?' that names no file is expanded as a pattern (one the\n"
        "shell left, quoted). Options begin with '-'; every other argument is a file,\n"
        "and so is every argument after '--', taken as it is.\n\n";
    for (const OptionHelp& o : options) {
        std::string forms = std::string("  ") + o.forms;
        // The forms keep the explanation on their line only when at least two blanks remain before
        // column 26. Example: "  -jN, --jobs=N" is 15 characters and is padded with 11 blanks.
        // Longer forms end their line, and the explanation starts on the next one, indented 26
        // blanks.
        forms += forms.size() + 2 <= column ? std::string(column - forms.size(), ' ') : "\n" + std::string(column, ' ');
        text += forms + wrapped(o.explanation, column, 79);
    }
    text +=
        "\nExit status: 0 when every file was loaded (and, with --check, passed), 1 when any\n"
        "could not be (or failed), 2 for a wrong command line, rules file, configuration\n"
        "file or results path (nothing analysed), 3 when the results or standard output\n"
        "could not be written.\n";
    return text;
}

std::string version_text() {
    return std::string("quelbix (Quelbix) ") + program_version +
           "\nAn analyser of GP3 and GP4 hotlaps and saved games.\n"
           "Copyright (c) The Quelbix developers.\n"
           "Free software under the MIT licence: there is NO WARRANTY.\n";
}

std::string usage_error_text(const std::string& error) {
    return "quelbix: " + error + "\nTry 'quelbix --help' for more information.\n";
}

}  // namespace quelbix::console
