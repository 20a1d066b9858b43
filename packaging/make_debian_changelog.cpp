// Writes the Debian package's changelog from CHANGELOG.md, so that the
// changes users read and the ones the package carries are one text.
//
//   make_debian_changelog CHANGELOG.md OUTPUT
//
// CHANGELOG.md: "## VERSION (YYYY-MM-DD)" opens a release; within it a
// paragraph or a "- " item (with its indented continuation lines) is one
// entry, and a "### Heading" groups the items that follow it. Backticks and
// link targets are dropped; lines are folded at 78 columns.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Written into each release's trailer line, after " -- " and before two spaces and the date.
constexpr const char* maintainer = "Quelbix developers <quelbix-support@example.org>";
// The widest line that folded() builds; a single word longer than this still gets a line of its
// own rather than being split.
constexpr std::size_t width = 78;

struct Entry {
    std::string heading;  // the "###" group it stands under, or empty
    std::string text;     // one paragraph, joined into one line
};

struct Release {
    std::string version;
    int year = 0, month = 0, day = 0;
    std::vector<Entry> entries;
};

// Turns a Markdown link "[text](target)" into "text", then drops every backtick, so "see
// [`x`](docs/a.md)" becomes "see x". The regex runs first because the backticks may sit inside the
// link text.
std::string plain(std::string text) {
    text = std::regex_replace(text, std::regex(R"(\[([^\]]*)\]\([^)]*\))"), "$1");
    std::string out;
    for (char c : text)
        if (c != '`') out += c;
    return out;
}

// Strips spaces only, not tabs; a line of nothing but spaces becomes empty, which read_releases
// takes as a paragraph break.
std::string trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// Reads line by line and appends to `releases`. A "## " line must match the whole release pattern
// or reading stops with a numbered error. A "### " line sets the group for the items after it. A
// blank line ends the open entry. A "- " line, or any text line while no entry is open, starts a
// new entry. Any other line continues the open entry, joined with one space. `open` is reset or
// re-aimed at the new last entry after every push, so it only ever names the last entry of the
// last release.
bool read_releases(std::istream& in, std::vector<Release>& releases, std::string& error) {
    const std::regex release_line(R"(## (\S+) \((\d{4})-(\d{2})-(\d{2})\))");
    std::string line;
    Entry* open = nullptr;  // the entry continuation lines join
    std::string heading;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        std::smatch m;
        if (line.rfind("## ", 0) == 0) {
            if (!std::regex_match(line, m, release_line)) {
                error = "line " + std::to_string(number) + ": a release is \"## VERSION (YYYY-MM-DD)\"";
                return false;
            }
            // The regex has already matched four digits and two digits twice, so stoi cannot fail
            // here; whether the date exists is checked later by valid_date.
            releases.push_back({m[1], std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4]), {}});
            heading.clear();
            open = nullptr;
        } else if (releases.empty()) {
            continue;  // the file's own title and introduction
        } else if (line.rfind("### ", 0) == 0) {
            heading = plain(trimmed(line.substr(4)));
            open = nullptr;
        } else if (trimmed(line).empty()) {
            open = nullptr;
        } else if (line.rfind("- ", 0) == 0 || !open) {
            const std::string text = line.rfind("- ", 0) == 0 ? line.substr(2) : line;
            releases.back().entries.push_back({heading, plain(trimmed(text))});
            open = &releases.back().entries.back();
        } else {
            open->text += " " + plain(trimmed(line));
        }
    }
    // An empty or title-only file fails here; a file whose releases have no entries still
    // succeeds.
    if (releases.empty()) error = "no release (\"## VERSION (YYYY-MM-DD)\") found";
    return releases.size() > 0;
}

// `text` folded into lines of at most `width` columns, the first behind
// `first`, the rest behind `rest`.
std::string folded(const std::string& text, const std::string& first, const std::string& rest) {
    // A word goes onto a new line when the current line plus a space plus the word would pass
    // `width`. A line holding only its prefix always takes the next word, so no line is left
    // empty.
    std::istringstream words(text);
    std::string word, out, line = first;
    bool empty = true;
    while (words >> word) {
        if (!empty && line.size() + 1 + word.size() > width) {
            out += line + "\n";
            line = rest;
            empty = true;
        }
        line += (empty ? "" : " ") + word;
        empty = false;
    }
    return out + line + "\n";
}

// Example: 2005-03-07 gives "Mon, 07 Mar 2005 12:00:00 +0000". The weekday comes from the calendar
// date; the time is fixed at noon UTC. months[] is indexed by r.month - 1, so valid_date must pass
// first.
std::string trailer_date(const Release& r) {
    using namespace std::chrono;
    const year_month_day date{year{r.year}, month{static_cast<unsigned>(r.month)}, day{static_cast<unsigned>(r.day)}};
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const weekday wd{sys_days{date}};
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d 12:00:00 +0000", days[wd.c_encoding()], r.day,
                  months[r.month - 1], r.year);
    return text;
}

bool valid_date(const Release& r) {
    using namespace std::chrono;
    return year_month_day{year{r.year}, month{static_cast<unsigned>(r.month)}, day{static_cast<unsigned>(r.day)}}.ok();
}

// Entries without a group are written as "  * text". Grouped entries are written as "    - text"
// under a single "  * Heading:" line, and that line is repeated only when the group changes
// between consecutive entries.
std::string debian_changelog(const std::vector<Release>& releases) {
    std::string out;
    for (const Release& r : releases) {
        out += "quelbix (" + r.version + ") bookworm; urgency=medium\n\n";
        std::string heading;
        for (const Entry& e : r.entries) {
            if (e.heading.empty()) {
                out += folded(e.text, "  * ", "    ");
                continue;
            }
            if (e.heading != heading) out += folded(e.heading + ":", "  * ", "    ");
            heading = e.heading;
            out += folded(e.text, "    - ", "      ");
        }
        out += "\n -- " + std::string(maintainer) + "  " + trailer_date(r) + "\n";
        // Releases are separated by blank lines, and none follows the last one; comparing
        // addresses tells which release is the last.
        if (&r != &releases.back()) out += "\n";
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: make_debian_changelog CHANGELOG.md OUTPUT\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::cerr << "make_debian_changelog: cannot read " << argv[1] << "\n";
        return 1;
    }
    std::vector<Release> releases;
    std::string error;
    if (!read_releases(in, releases, error)) {
        std::cerr << argv[1] << ": " << error << "\n";
        return 1;
    }
    // Every date is checked before anything is written, so a bad release leaves no partial output
    // behind.
    for (const Release& r : releases)
        if (!valid_date(r)) {
            std::cerr << argv[1] << ": release " << r.version << " has no such date\n";
            return 1;
        }
    // Binary mode keeps "\n" line ends on every platform.
    std::ofstream out(argv[2], std::ios::binary);
    out << debian_changelog(releases);
    // The stream is closed before it is checked, so an error while flushing the last bytes is
    // still reported.
    out.close();
    if (!out) {
        std::cerr << "make_debian_changelog: cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
