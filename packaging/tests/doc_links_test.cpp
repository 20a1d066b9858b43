// Every relative link and picture of the README and the manual in docs/
// leads somewhere: to a file or folder of the project, and where it names a
// heading of a Markdown page, to a heading of that page (as the web's
// Markdown viewers name them: lower case, punctuation dropped, blanks as
// dashes).
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened yields empty text, and so no links and no anchors.
std::string file_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// The page's lines outside fenced code blocks, inline code removed.
std::vector<std::string> prose_lines(const std::string& text) {
    // A line that starts with ``` toggles code mode and is dropped itself; an unclosed fence hides
    // every line after it.
    std::vector<std::string> lines;
    std::istringstream in(text);
    bool in_code = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("```", 0) == 0) {
            in_code = !in_code;
            continue;
        }
        if (!in_code) lines.push_back(line);
    }
    return lines;
}

// Skips the leading '#' and space run, lower-cases ASCII letters and digits, keeps '-' and '_',
// turns each space into '-' and drops everything else. Example: "## A: b" gives "a-b".
std::string anchor_of(const std::string& heading) {
    std::string anchor;
    const std::size_t start = heading.find_first_not_of("# ");
    for (const char c : heading.substr(start == std::string::npos ? heading.size() : start)) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || c == '-' || c == '_')
            anchor += static_cast<char>(std::tolower(u));
        else if (c == ' ')
            anchor += '-';
    }
    return anchor;
}

// Only lines outside code fences that start with '#' count as headings, so a shell comment inside
// a fenced block names no anchor.
std::set<std::string> anchors_of(const fs::path& page) {
    std::set<std::string> anchors;
    for (const std::string& line : prose_lines(file_text(page)))
        if (line.rfind('#', 0) == 0) anchors.insert(anchor_of(line));
    return anchors;
}

// Takes the README plus the .md files directly inside docs/; subfolders are not searched.
std::vector<fs::path> pages() {
    const fs::path source = QUELBIX_SOURCE_DIR;
    std::vector<fs::path> pages = {source / "README.md"};
    for (const fs::directory_entry& entry : fs::directory_iterator(source / "docs"))
        if (entry.path().extension() == ".md") pages.push_back(entry.path());
    return pages;
}

TEST(DocLinks, EveryRelativeLinkAndPictureLeadsToItsFileAndHeading) {
    // Matches "](target)" with no space or ')' in the target, which covers both links "[..](..)"
    // and pictures "![..](..)".
    const std::regex link(R"(\]\(([^)\s]+)\))");
    const std::regex inline_code("`[^`]*`");
    int links = 0;
    for (const fs::path& page : pages()) {
        for (const std::string& line : prose_lines(file_text(page))) {
            // Links shown inside inline code are examples, not links, so inline code is removed
            // before matching.
            const std::string text = std::regex_replace(line, inline_code, "");
            for (std::sregex_iterator it(text.begin(), text.end(), link), end; it != end; ++it) {
                const std::string target = (*it)[1].str();
                if (target.rfind("http://", 0) == 0 || target.rfind("https://", 0) == 0 ||
                    target.rfind("mailto:", 0) == 0)
                    continue;
                ++links;
                const std::size_t hash = target.find('#');
                const std::string path = target.substr(0, hash);
                // A target such as "#usage" has an empty path and refers to the same page.
                const fs::path file = path.empty() ? page : page.parent_path() / path;
                if (!fs::exists(file)) {
                    ADD_FAILURE() << page.filename() << ": " << target << " leads to no file";
                    continue;
                }
                // Anchors are checked only on Markdown targets; a '#' in a link to any other file
                // is not tested.
                if (hash == std::string::npos || file.extension() != ".md") continue;
                EXPECT_TRUE(anchors_of(file).contains(target.substr(hash + 1)))
                    << page.filename() << ": " << target << " names no heading of " << file.filename();
            }
        }
    }
    // If the link regex stopped matching, the test would otherwise pass with nothing checked.
    EXPECT_GT(links, 20) << "the links of the README and docs/ were not found";
}

TEST(DocLinks, HeadingsAreNamedAsViewersNameThem) {
    EXPECT_EQ(anchor_of("## The manual's pictures"), "the-manuals-pictures");
    EXPECT_EQ(anchor_of("# The console program: `quelbix`"), "the-console-program-quelbix");
    EXPECT_EQ(anchor_of("## A public address: nginx in front"), "a-public-address-nginx-in-front");
}

}  // namespace
