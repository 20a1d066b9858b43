#include "command_line.h"

#include <climits>
#include <cstdint>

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

// A long option: "--name" or "--name=value".
void apply_long_option(const std::string& arg, ConsoleOptions& options) {
    const std::string name = arg.substr(0, arg.find('='));
    const bool has_value = name.size() < arg.size();
    auto no_value = [&](bool& flag) {
        if (!has_value)
            flag = true;
        else if (options.usage_error.empty())
            options.usage_error = "option '" + name + "' doesn't allow an argument";
    };
    if (name == "--json")
        no_value(options.json);
    else if (name == "--help")
        no_value(options.help);
    else if (name == "--version")
        no_value(options.version);
    else if (options.usage_error.empty())
        options.usage_error = "unrecognized option '" + arg + "'";
}

void apply_option(const std::string& arg, ConsoleOptions& options) {
    switch (char_at(arg, 1)) {
        case '?':
        case 'h':
            options.usage = true;
            break;
        case 'a':
            options.keyed = 1;
            if (is_path_separator_char(char_at(arg, 2))) options.config_path = arg.substr(3, config_path_limit);
            break;
        case 'v':
            options.verbosity = decimal_value(arg, is_path_separator_char(char_at(arg, 2)) ? 3 : 2);
            break;
        default:  // unknown options are ignored without a word
            break;
    }
}

}  // namespace

ConsoleOptions parse_command_line(std::span<const std::string> args) {
    ConsoleOptions options;
    if (args.empty()) options.usage = true;
    for (const std::string& arg : args) {
        if (arg.size() > 2 && arg.compare(0, 2, "--") == 0)
            apply_long_option(arg, options);
        else if (is_option(arg))
            apply_option(arg, options);
        else
            options.files.push_back(arg);
    }
    if (options.usage_error.empty() && options.json && options.keyed)
        options.usage_error = "--json and -a choose different output forms; use one of them";
    return options;
}

}  // namespace quelbix::console
