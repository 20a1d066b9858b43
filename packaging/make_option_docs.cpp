// make_option_docs: writes the console program's option list into the manual
// page and the bash completion, from the same table that --help is written
// from, so that none of them can list an option the others lack.
//
//   make_option_docs man TEMPLATE OUTPUT          the line %%OPTIONS%% becomes
//                                                 the OPTIONS section's entries
//   make_option_docs completion TEMPLATE OUTPUT   %%OPTION_WORDS%% becomes the
//                                                 words completed after '-'
#include <cctype>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "option_help.h"

namespace {

using quelbix::console::option_help;
using quelbix::console::OptionHelp;

// "-v<n>, -v=<n>" -> {"-v<n>", "-v=<n>"}
std::vector<std::string> forms_of(const OptionHelp& o) {
    std::vector<std::string> forms;
    const std::string all = o.forms;
    std::size_t pos = 0;
    while (pos <= all.size()) {
        std::size_t end = all.find(", ", pos);
        if (end == std::string::npos) end = all.size();
        forms.push_back(all.substr(pos, end - pos));
        pos = end + 2;
    }
    return forms;
}

// Where a form's placeholder begins: "<n>" in "-v<n>", "RULES" in
// "--check=RULES", "N" in "-jN"; the form's size when it has none.
std::size_t placeholder_start(const std::string& form) {
    if (const std::size_t angle = form.find('<'); angle != std::string::npos) return angle;
    std::size_t start = form.size();
    while (start > 1 && std::isupper(static_cast<unsigned char>(form[start - 1]))) --start;
    return start;
}

// Text for a roff line: backslashes escaped, a dash that begins a word (an
// option name) as the minus sign, so that it can be searched and copied.
std::string roff_text(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\')
            out += "\\e";
        else if (c == '-' && (i == 0 || text[i - 1] == ' ' || text[i - 1] == '(' || text[i - 1] == '-'))
            out += "\\-";
        else
            out += c;
    }
    // A line that begins with a control character would be read as a request.
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
    return out;
}

// One form in bold, its placeholder in italics: \fB\-a=\fP\fI<cfg>\fP.
std::string roff_form(const std::string& form) {
    const std::size_t split = placeholder_start(form);
    std::string out = "\\fB" + roff_text(form.substr(0, split)) + "\\fP";
    if (split < form.size()) out += "\\fI" + roff_text(form.substr(split)) + "\\fP";
    return out;
}

std::string man_options() {
    std::string out;
    for (const OptionHelp& o : option_help()) {
        out += ".TP\n";
        const std::vector<std::string> forms = forms_of(o);
        for (std::size_t i = 0; i < forms.size(); ++i) out += (i ? ", " : "") + roff_form(forms[i]);
        out += "\n" + roff_text(o.explanation) + "\n";
    }
    return out;
}

// The words bash offers after '-': each form without its placeholder
// ("-v=<n>" gives "-v=", "-jN" gives "-j"), each once, in the table's order.
std::string completion_words() {
    std::vector<std::string> words;
    for (const OptionHelp& o : option_help())
        for (const std::string& form : forms_of(o)) {
            const std::string word = form.substr(0, placeholder_start(form));
            bool known = false;
            for (const std::string& w : words) known |= w == word;
            if (!known) words.push_back(word);
        }
    std::string out;
    for (const std::string& w : words) out += (out.empty() ? "" : " ") + w;
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 || (std::string(argv[1]) != "man" && std::string(argv[1]) != "completion")) {
        std::cerr << "usage: make_option_docs man|completion TEMPLATE OUTPUT\n";
        return 2;
    }
    const bool man = std::string(argv[1]) == "man";
    std::ifstream in(argv[2], std::ios::binary);
    if (!in) {
        std::cerr << "make_option_docs: cannot read " << argv[2] << "\n";
        return 1;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    std::string text = buffer.str();

    const std::string marker = man ? "%%OPTIONS%%\n" : "%%OPTION_WORDS%%";
    const std::size_t at = text.find(marker);
    if (at == std::string::npos || text.find(marker, at + 1) != std::string::npos) {
        std::cerr << "make_option_docs: " << argv[2] << " must hold " << marker.substr(0, marker.find('\n'))
                  << " exactly once\n";
        return 1;
    }
    text.replace(at, marker.size(), man ? man_options() : completion_words());

    std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
        std::cerr << "make_option_docs: cannot write " << argv[3] << "\n";
        return 1;
    }
    return 0;
}
