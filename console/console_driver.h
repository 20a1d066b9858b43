// The console program's run: banner, options, keyed framing and the loop
// that loads and reports every named file.
#pragma once

#include <cstdio>
#include <span>
#include <string>

namespace quelbix::console {

// `args` are the arguments after the program name, wildcards expanded. The
// report and the keyed framing go to `out`; banner, usage and the loader's
// messages to `err`. Returns the exit status: 1 when any named file could
// not be loaded, else 0 (also after the usage text).
int run_console(std::span<const std::string> args, std::FILE* out, std::FILE* err);

}  // namespace quelbix::console
