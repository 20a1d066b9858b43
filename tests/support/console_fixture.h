// The console program run as a user runs it, in a scratch directory of its
// own: arguments passed quoted (so the program's own wildcard expansion is
// what runs), standard output and standard error captured apart.
#pragma once

#ifdef QUELBIX_CONSOLE_BINARY

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace quelbix::testing {

namespace fs = std::filesystem;

struct ConsoleRun {
    int status = -1;
    std::string out;
    std::string err;  // without the banner line
    std::string banner;
};

// "Quelbix 3.15 ", the build date as "Mmm dd yyyy" with the day
// right-aligned, then the credit, on one line.
inline bool is_banner(const std::string& line) {
    const std::string head = "Quelbix 3.15 ";
    if (line.size() < head.size() + 14 || line.compare(0, head.size(), head) != 0 || line.back() != '\n' ||
        line.find('\n') != line.size() - 1)
        return false;
    const std::string date = line.substr(head.size(), 12);
    const std::string months = "JanFebMarAprMayJunJulAugSepOctNovDec";
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    const std::size_t month = months.find(date.substr(0, 3));
    return month != std::string::npos && month % 3 == 0 && date[3] == ' ' && (date[4] == ' ' || digit(date[4])) &&
           digit(date[5]) && date[6] == ' ' && digit(date[7]) && digit(date[8]) && digit(date[9]) && digit(date[10]) &&
           date[11] == ' ' && line.size() > head.size() + 13;
}

inline std::string quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

inline std::string read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Each test gets a scratch directory: `work/` is the program's working
// directory, the captured streams lie beside it.
class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("quelbix_console_") + info->name() + "_" + std::to_string(getpid());
        for (char& c : name)
            if (c == '/') c = '_';
        root_ = fs::temp_directory_path() / name;
        fs::remove_all(root_);
        fs::create_directories(root_ / "work");
    }
    void TearDown() override { fs::remove_all(root_); }

    fs::path work() const { return root_ / "work"; }

    void write(const std::string& name, const std::string& text) {
        const fs::path path = work() / name;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    void write(const std::string& name, const std::vector<uint8_t>& bytes) {
        write(name, std::string(bytes.begin(), bytes.end()));
    }

    // Runs the program; unless `banner` is false, its banner must come
    // first on standard error. Standard output goes to `out_path` when one
    // is given (/dev/full). A run that hangs is ended after a minute (status
    // 124) rather than holding up the suite.
    ConsoleRun run(const std::vector<std::string>& args, bool banner = true, const std::string& out_path = "") {
        std::string command = "cd " + quoted(work().string()) + " && timeout 60 " + quoted(QUELBIX_CONSOLE_BINARY);
        for (const std::string& a : args) command += " " + quoted(a);
        command += " >" + quoted(out_path.empty() ? (root_ / "stdout").string() : out_path) + " 2>" +
                   quoted((root_ / "stderr").string());
        const int status = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status));

        ConsoleRun r;
        r.status = WEXITSTATUS(status);
        if (out_path.empty()) r.out = read_all(root_ / "stdout");
        const std::string err = read_all(root_ / "stderr");
        if (!banner) {
            r.err = err;
            return r;
        }
        const std::size_t eol = err.find('\n');
        r.banner = err.substr(0, eol == std::string::npos ? err.size() : eol + 1);
        r.err = err.substr(r.banner.size());
        EXPECT_TRUE(is_banner(r.banner)) << r.banner;
        return r;
    }

    fs::path root_;
};

}  // namespace quelbix::testing

#endif  // QUELBIX_CONSOLE_BINARY
