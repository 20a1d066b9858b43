#include "command_line.h"

#include <climits>
#include <cstdint>

#include "round/results.h"
#include "values/shown_text.h"

namespace quelbix::console {
namespace {

// The character at `i`, or NUL past the end (as a C string would read).
char char_at(const std::string& s, std::size_t i) { return i < s.size() ? s[i] : '\0'; }

bool is_path_separator_char(char c) { return c == '=' || c == ':'; }

// Decimal conversion as atoi does it (white space, sign, digits; no digits
// give 0), held to the range of int instead of overflowing.
int decimal_value(const std::string& s, std::size_t pos) {
    auto is_space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (is_space(char_at(s, pos))) ++pos;
    bool negative = false;
    if (char_at(s, pos) == '+' || char_at(s, pos) == '-') negative = s[pos++] == '-';
    int64_t value = 0;
    for (char c = char_at(s, pos); c >= '0' && c <= '9'; c = char_at(s, ++pos)) {
        value = value * 10 + (c - '0');
        if (value > int64_t(INT_MAX) + 1) value = int64_t(INT_MAX) + 1;
    }
    if (negative) return static_cast<int>(-value);
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

// Only '-' starts an option: on this system absolute paths begin with '/'.
bool is_option(const std::string& arg) { return char_at(arg, 0) == '-'; }

void set_error(ConsoleOptions& options, const std::string& error) {
    if (options.usage_error.empty()) options.usage_error = error;
}

// A thread count: decimal digits only; 0 means one per core. A count beyond
// what an int holds is held there: the run caps it anyway.
void set_jobs(ConsoleOptions& options, const std::string& digits, const std::string& arg) {
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) {
        set_error(options, "invalid number of jobs in '" + arg + "'");
        return;
    }
    options.jobs = decimal_value(digits, 0);
    options.jobs_argument = arg;
}

// A round has one rules file and one results file: a second value would
// silently replace the first (judging by other rules, or leaving last
// round's results to be published).
void set_once(ConsoleOptions& options, std::string& target, const std::string& name, const std::string& value,
              const char* what) {
    if (!target.empty())
        set_error(options, name + " given twice, '" + shown_file_name(target) + "' and '" + shown_file_name(value) +
                               "': " + what);
    else
        target = value;
}

// A long option: "--name" or "--name=value".
void apply_long_option(const std::string& arg, ConsoleOptions& options) {
    const std::string name = arg.substr(0, arg.find('='));
    const bool has_value = name.size() < arg.size();
    const std::string value = has_value ? arg.substr(name.size() + 1) : std::string();
    auto needs_value = [&](std::string& target, const char* once) {
        if (has_value && !value.empty())
            set_once(options, target, name, value, once);
        else
            set_error(options, "option '" + name + "' requires an argument: " + name + "=...");
    };
    auto no_value = [&](bool& flag) {
        if (!has_value)
            flag = true;
        else
            set_error(options, "option '" + name + "' doesn't allow an argument");
    };
    if (name == "--json")
        no_value(options.json);
    else if (name == "--check")
        needs_value(options.rules_path, "a round is judged by one rules file");
    else if (name == "--results")
        needs_value(options.results_path, "a round writes one results file");
    else if (name == "--jobs")
        set_jobs(options, value, arg);
    else if (name == "--help")
        no_value(options.help);
    else if (name == "--version")
        no_value(options.version);
    else
        set_error(options, "unrecognized option '" + arg + "'");
}

void apply_option(const std::string& arg, ConsoleOptions& options) {
    switch (char_at(arg, 1)) {
        case '?':
        case 'h': options.usage = true; break;
        case 'a':
            options.keyed = 1;
            if (is_path_separator_char(char_at(arg, 2))) options.config_path = arg.substr(3, config_path_limit);
            break;
        case 'v': options.verbosity = decimal_value(arg, is_path_separator_char(char_at(arg, 2)) ? 3 : 2); break;
        case 'j':
            if (arg.size() == 2) {
                options.jobs = 0;
                options.jobs_argument.clear();
            } else {
                set_jobs(options, arg.substr(2), arg);
            }
            break;
        default:  // unknown options are ignored without a word
            break;
    }
}

}  // namespace

ConsoleOptions parse_command_line(std::span<const std::string> args) {
    ConsoleOptions options;
    if (args.empty()) options.usage = true;
    bool after_options = false;
    for (const std::string& arg : args) {
        if (after_options || !is_option(arg)) {
            options.files.push_back(arg);
            continue;
        }
        if (arg == "--") {
            after_options = true;  // every later argument is a file, as in GNU tools
            continue;
        }
        options.option_arguments.push_back(arg);
        if (arg.size() > 2 && arg.compare(0, 2, "--") == 0)
            apply_long_option(arg, options);
        else
            apply_option(arg, options);
    }
    if (options.json && options.keyed)
        set_error(options, "--json and -a choose different output forms; use one of them");
    if (!options.rules_path.empty() && options.keyed)
        set_error(options, "--check writes verdicts as text or --json, not with -a");
    // A round with no file would publish an empty table over the real one.
    if (!options.rules_path.empty() && options.files.empty() && !options.usage && !options.help && !options.version)
        set_error(options, "--check needs at least one FILE; nothing was checked");
    if (!options.results_path.empty()) {
        if (options.rules_path.empty())
            set_error(options, "--results needs --check=RULES");
        else if (!results_format_of(options.results_path))
            set_error(options, "--results: '" + options.results_path + "' must end in .csv, .html or .json");
    }
    return options;
}

}  // namespace quelbix::console
