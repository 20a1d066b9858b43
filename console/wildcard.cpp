/*
 * Expands wildcard arguments the shell left unexpanded with the system's glob, and passes every
 * other argument through as it is. expanded_arguments walks argv and stops expansion for each
 * argument after the first "--".
 */
#include "wildcard.h"

#include <glob.h>
#include <sys/stat.h>

#include <string_view>

namespace quelbix::console {

std::vector<std::string> expand_wildcard(const std::string& arg, bool after_options) {
    if (after_options || arg.empty() || arg[0] == '-' || arg.find_first_of("*?") == std::string::npos) return {arg};
    struct stat info;
    // lstat, so a dangling symbolic link counts as an existing name and is kept.
    if (::lstat(arg.c_str(), &info) == 0) return {arg};
    glob_t matches{};
    std::vector<std::string> names;
    // GLOB_NOCHECK keeps a pattern that matches nothing as the only name.
    if (glob(arg.c_str(), GLOB_NOCHECK, nullptr, &matches) == 0) {
        for (std::size_t i = 0; i < matches.gl_pathc; ++i) names.emplace_back(matches.gl_pathv[i]);
    }
    globfree(&matches);
    // A glob error other than no match leaves no names, and the argument is kept.
    if (names.empty()) names.push_back(arg);
    return names;
}

std::vector<std::string> expanded_arguments(int argc, char** argv) {
    std::vector<std::string> args;
    bool after_options = false;
    for (int i = 1; i < argc; ++i) {
        std::vector<std::string> names = expand_wildcard(argv[i], after_options);
        // Set after "--" itself is passed on, which keeps it in the list.
        if (!after_options && std::string_view(argv[i]) == "--") after_options = true;
        args.insert(args.end(), names.begin(), names.end());
    }
    return args;
}

}  // namespace quelbix::console
