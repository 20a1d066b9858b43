// quelbix: reports GP3 and GP4 hotlaps and saved games on standard output.
#include <cstdio>
#include <string>
#include <vector>

#include "console_driver.h"
#include "wildcard.h"

int main(int argc, char** argv) {
    // Reports of many files: write them in large blocks.
    static char buffer[1 << 16];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    const std::vector<std::string> args = quelbix::console::expanded_arguments(argc, argv);
    return quelbix::console::run_console(args, stdout, stderr);
}
