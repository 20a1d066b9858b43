/*
 * Holds the help and version texts and decides, from the raw arguments, whether the program prints
 * one of them instead of opening windows. command_line_answer walks the arguments left to right,
 * passing over Qt options together with their values, and stops at the first file or "--".
 */
#include "command_line_texts.h"

#include "quelbix_version.h"

namespace quelbixw {

std::string help_text() {
    return "Usage: quelbixw [Qt option...] [file...]\n"
           "       quelbixw [Qt option...] --check=RULES file-or-folder...\n"
           "Analyses GP3 and GP4 hotlaps and saved games in a window: each file opens as a\n"
           "document with its report and, for a file with an extended lap log, its Laps page.\n"
           "\n"
           "  --check=RULES  given first: judge the game files, and the game files in the\n"
           "                 folders, by the league's rules file RULES in a results window\n"
           "  --help         this text\n"
           "  --version      the version\n"
           "  --             given first: every later argument is a file\n"
           "\n"
           "Every other argument is a file to open. Qt's own options (-platform NAME,\n"
           "-style NAME, ...) are read by Qt. 'man quelbixw' tells more.\n";
}

std::string version_text() {
    return std::string("quelbixw (Quelbix) ") + quelbix::program_version +
           "\nThe windowed analyser of GP3 and GP4 hotlaps and saved games.\n"
           "Copyright (c) The Quelbix developers.\n"
           "Free software under the MIT licence: there is NO WARRANTY.\n";
}

namespace {

// Qt's options that take the next argument as their value.
bool takes_value(std::string option) {
    // A double-dash Qt option such as "--style" is cut to "-style", so one list of names serves
    // both spellings; "--" alone becomes "-" and matches nothing.
    if (option.rfind("--", 0) == 0) option.erase(0, 1);
    for (const char* name :
         {"-platform", "-platformpluginpath", "-platformtheme", "-plugin", "-qwindowgeometry", "-qwindowicon",
          "-qwindowtitle", "-style", "-stylesheet", "-display", "-geometry", "-title", "-name", "-session"})
        if (option == name) return true;
    return false;
}

}  // namespace

// For {"-style", "fusion", "--version"} the loop skips "fusion" as the style's value and returns
// the version text. For {"a.gp4", "--help"} it stops at the file and returns none. "--check=RULES"
// matches no Qt name, so it is passed over and a later --help still answers.
std::optional<std::string> command_line_answer(const std::vector<std::string>& arguments) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--help" || argument == "-h") return help_text();
        if (argument == "--version") return version_text();
        // A Qt option, or the round's rules: look further. Anything else is
        // a file, and a file named "--help" after it stays a file.
        if (argument.empty() || argument[0] != '-' || argument == "--") return std::nullopt;
        // A value-taking option consumes the next argument, so a value such as "-h" is not read as
        // a flag; when the option comes last, the extra step just ends the loop.
        if (takes_value(argument)) ++i;
    }
    // Reached when every argument was an option and no answer was asked for, so the windows start.
    return std::nullopt;
}

}  // namespace quelbixw
