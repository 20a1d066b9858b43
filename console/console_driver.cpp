#include "console_driver.h"

#include "command_line.h"
#include "file_report.h"
#include "keyed_framing.h"
#include "option_help.h"
#include "quelbix_version.h"

namespace quelbix::console {
namespace {

// The build date as "Mmm dd yyyy", day right-aligned.
std::string banner() {
    return std::string("Quelbix ") + program_version + " " __DATE__ " by the Quelbix developers, https://quelbix.example.org\n";
}
constexpr const char* usage = "Usage: Quelbix [-a[<alt_cfgfile>]] [-v<verbosity>] <file> [<file> ...]\n";

void write(std::FILE* stream, const std::string& text) { std::fwrite(text.data(), 1, text.size(), stream); }

// Writes one file's output; its error line follows its header even when
// both streams go to one terminal or file.
void write_file_output(const FileOutput& file, std::FILE* out, std::FILE* err) {
    write(out, file.out);
    if (!file.err.empty()) {
        std::fflush(out);
        write(err, file.err);
    }
}

}  // namespace

int run_console(std::span<const std::string> args, std::FILE* out, std::FILE* err) {
    const ConsoleOptions options = parse_command_line(args);
    if (!options.usage_error.empty()) {
        write(err, usage_error_text(options.usage_error));
        return 2;
    }
    if (options.help || options.version) {
        write(out, options.help ? help_text() : version_text());
        std::fflush(out);
        return 0;
    }
    write(err, banner());
    if (options.usage) {
        std::fputs(usage, err);
        return 0;
    }

    // The framing is read only for keyed output; plain text never uses it.
    const KeyedFraming framing = options.keyed ? read_keyed_framing(options.config_path) : KeyedFraming{};
    if (options.keyed) write(out, framing.output_start);
    bool all_loaded = true;
    for (const std::string& name : options.files) {
        const FileOutput file = report_file(name, options, framing);
        write_file_output(file, out, err);
        all_loaded &= file.loaded;
    }
    if (options.keyed) write(out, framing.output_end);
    std::fflush(out);
    // A batch script must see that a file failed.
    return all_loaded ? 0 : 1;
}

}  // namespace quelbix::console
