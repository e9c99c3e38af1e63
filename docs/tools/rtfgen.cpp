// Writes the user manual as RTF from its UTF-8 source. The source is plain text with a few marks
// at the start of a line: "# " title, "## " chapter, "### " section, "#### " subsection,
// "- " list item, "1. " numbered step; every other non-empty line is a paragraph.
// Usage: lumicade_rtfgen SOURCE TARGET
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

namespace {

// The code point starting at text[i]; i moves past it. A byte that does not start a valid
// sequence stands for U+FFFD.
char32_t nextCodePoint(std::string_view text, std::size_t& i) {
    // Goes through unsigned char because plain char may be signed, and a byte such as 0xE3 would
    // then compare as negative.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    // extra is the number of continuation bytes the lead announces: 0xE3 gives 2. A lead from 0x80
    // to 0xBF is itself a continuation byte and gives -1.
    int extra = lead < 0x80 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
    // Only one byte is skipped on failure, here and in the loop below, so i always advances and
    // the bytes after a bad lead are decoded afresh.
    if (extra < 0 || i + std::size_t(extra) >= text.size()) {
        ++i;
        return U'\uFFFD';
    }
    // The mask keeps the payload bits of the lead byte: 0x1F for one continuation byte, 0x0F for
    // two, 0x07 for three.
    char32_t cp = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        const unsigned char c = byte(i + std::size_t(k));
        if ((c & 0xC0) != 0x80) {
            ++i;
            return U'\uFFFD';
        }
        cp = cp << 6 | (c & 0x3F);
    }
    i += std::size_t(extra) + 1;
    return cp;
}

void putUnit(std::string& out, std::uint16_t unit) {
    out += "\\u" + std::to_string(static_cast<std::int16_t>(unit)) + "?";
}

// Text for the RTF body: control characters escaped, everything beyond ASCII as \uN.
std::string escaped(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const char32_t cp = nextCodePoint(text, i);
        if (cp == '\\' || cp == '{' || cp == '}') {
            out += '\\';
            out += char(cp);
        } else if (cp == '\t') {
            // The space ends the control word and is swallowed by the reader; without it, letters
            // that follow would join the word.
            out += "\\tab ";
        } else if (cp < 0x80) {
            out += char(cp);
        } else if (cp < 0x10000) {
            putUnit(out, std::uint16_t(cp));
        } else {
            // Code points above U+FFFF become a surrogate pair. For U+1F600, v is 0xF600, which
            // gives 0xD83D and 0xDE00.
            const char32_t v = cp - 0x10000;
            putUnit(out, std::uint16_t(0xD800 + (v >> 10)));
            putUnit(out, std::uint16_t(0xDC00 + (v & 0x3FF)));
        }
    }
    return out;
}

bool startsNumbered(std::string_view line) {
    std::size_t i = 0;
    while (i < line.size() && line[i] >= '0' && line[i] <= '9')
        ++i;
    // At least one digit, then a full stop and a space: "12. Save" counts, "1.5 mm" and ". x" do
    // not.
    return i > 0 && line.substr(i).starts_with(". ");
}

std::string paragraph(std::string_view line) {
    // \pard\plain resets the formatting, so nothing carries over from the paragraph before. The
    // added space ends the last control word of the format.
    const auto body = [](const char* format, std::string_view text) {
        return std::string("\\pard\\plain") + format + " " + escaped(text) + "\\par\n";
    };
    // The order of the heading tests does not matter: each prefix includes its space, so "## "
    // never matches "# ".
    if (line.starts_with("# "))
        return body("\\qc\\sb240\\sa360\\f1\\fs40\\b", line.substr(2));
    if (line.starts_with("## "))
        return body("\\keepn\\sb360\\sa120\\f1\\fs30\\b", line.substr(3));
    if (line.starts_with("### "))
        return body("\\keepn\\sb240\\sa80\\f1\\fs24\\b", line.substr(4));
    if (line.starts_with("#### "))
        return body("\\keepn\\sb160\\sa60\\li240\\f1\\fs22\\b", line.substr(5));
    if (line.starts_with("- "))
        return std::string("\\pard\\plain\\fi-240\\li720\\sa40\\f0\\fs21 ") + escaped("・") +
               escaped(line.substr(2)) + "\\par\n";
    // The number stays in the text, since the whole line is passed on; the negative first-line
    // indent lets it hang to the left of wrapped lines.
    if (startsNumbered(line))
        return body("\\fi-360\\li840\\sa60\\f0\\fs21", line);
    return body("\\fi210\\li240\\sa80\\f0\\fs21", line);
}

// Takes the first title line for the document's properties; toRtf still prints that line in the
// body. Without one the property is empty.
std::string titleOf(const std::string& source) {
    std::istringstream in(source);
    for (std::string line; std::getline(in, line);)
        if (line.starts_with("# "))
            return line.substr(2);
    return "";
}

std::string toRtf(const std::string& source) {
    std::string out = "{\\rtf1\\ansi\\ansicpg932\\deff0\\uc1\n"
                      "{\\fonttbl{\\f0\\fmodern\\fcharset128 IPAGothic;}"
                      "{\\f1\\fswiss\\fcharset128 IPAPGothic;}}\n"
                      "{\\info{\\title " +
                      escaped(titleOf(source)) +
                      "}}\n"
                      "\\paperw11906\\paperh16838\\margl1418\\margr1418\\margt1418\\margb1418\n";
    std::istringstream in(source);
    for (std::string line; std::getline(in, line);) {
        // The source is read in binary, so lines ending in CR LF still carry the CR here. It has
        // to go before the empty test, or a blank line would become a paragraph.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            out += paragraph(line);
    }
    return out + "}\n";
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: lumicade_rtfgen SOURCE TARGET\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << "cannot read " << argv[1] << "\n";
        return 1;
    }
    std::ostringstream source;
    source << in.rdbuf();
    // The output goes to a temporary file beside the target and is renamed once complete, so a
    // failed write leaves an existing manual untouched.
    const std::string target = argv[2];
    const std::string temporary = target + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << toRtf(source.str());
        // Flushing here brings out write errors still held back by buffering. The enclosing block
        // then closes the file before the rename.
        if (!out.flush()) {
            std::cerr << "cannot write " << temporary << "\n";
            return 1;
        }
    }
    if (std::rename(temporary.c_str(), target.c_str()) != 0) {
        std::cerr << "cannot rename " << temporary << " to " << target << "\n";
        return 1;
    }
    return 0;
}
