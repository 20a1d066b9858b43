#include "console_driver.h"

#include <array>

#include "command_line.h"
#include "console_sink.h"
#include "container/game_file.h"
#include "keyed_framing.h"
#include "report/report.h"

namespace quelbix::console {
namespace {

// The build date as "Mmm dd yyyy", day right-aligned.
constexpr const char* banner = "Quelbix 3.15 " __DATE__ " by the Quelbix developers, https://quelbix.example.org\n";
constexpr const char* usage = "Usage: Quelbix [-a[<alt_cfgfile>]] [-v<verbosity>] <file> [<file> ...]\n";

void write_file_header(std::FILE* out, const std::string& name, int keyed, const KeyedFraming& framing) {
    if (keyed)
        std::fprintf(out, "%s%sfile%s%s%s", framing.file_start.c_str(), framing.value_prefix.c_str(),
                     framing.value_separator.c_str(), name.c_str(), framing.value_suffix.c_str());
    else
        std::fprintf(out, "\n*** %s:\n", name.c_str());
}

// Reports one file; false when it could not be loaded.
bool report_file(const std::string& name, const ConsoleOptions& options, const KeyedFraming& framing,
                 ConsoleSink& sink, std::FILE* out, std::FILE* err) {
    std::array<char, loader_message_size> message{};
    write_file_header(out, name, options.keyed, framing);
    GameFilePtr file = load_game_file(name.c_str(), message.data());
    if (file) run_report(file.get(), options.verbosity, options.keyed, sink);
    if (options.keyed) std::fputs(framing.file_end.c_str(), out);
    if (message[0] != '\0') {
        // Keep the error line after the file's header when both streams
        // go to one terminal or file.
        std::fflush(out);
        std::fprintf(err, "*** %s\n", message.data());
    }
    return file != nullptr;
}

}  // namespace

int run_console(std::span<const std::string> args, std::FILE* out, std::FILE* err) {
    const ConsoleOptions options = parse_command_line(args);
    std::fputs(banner, err);
    if (options.usage) {
        std::fputs(usage, err);
        return 0;
    }

    // The framing is read only for keyed output; plain text never uses it.
    const KeyedFraming framing = options.keyed ? read_keyed_framing(options.config_path) : KeyedFraming{};
    if (options.keyed) std::fputs(framing.output_start.c_str(), out);
    ConsoleSink sink(out, framing);
    bool all_loaded = true;
    for (const std::string& name : options.files) all_loaded &= report_file(name, options, framing, sink, out, err);
    if (options.keyed) std::fputs(framing.output_end.c_str(), out);
    std::fflush(out);
    // A batch script must see that a file failed.
    return all_loaded ? 0 : 1;
}

}  // namespace quelbix::console
