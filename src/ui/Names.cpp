// Name rules shared by templates, events and dialogs.
#include "ui/Desk.h"
#include "ui/Toolkit.h"
#include "ui/Types.h"

#include <cctype>

namespace ui {

namespace {

char upperAscii(char c) {
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

std::string trimmed(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && s[b] == ' ')
        ++b;
    while (e > b && s[e - 1] == ' ')
        --e;
    return std::string(s.substr(b, e - b));
}

// "説明(*.BMP,*.DIB)" -> {"*.BMP", "*.DIB"}; the patterns of the last parenthesised group.
std::vector<std::string> patternsOf(std::string_view entry) {
    std::vector<std::string> out;
    std::size_t open = entry.rfind('(');
    std::size_t close = entry.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open)
        return out;
    std::string_view inner = entry.substr(open + 1, close - open - 1);
    std::size_t start = 0;
    while (start <= inner.size()) {
        std::size_t end = inner.find_first_of(", ", start);
        if (end == std::string_view::npos)
            end = inner.size();
        std::string p = trimmed(inner.substr(start, end - start));
        if (!p.empty())
            out.push_back(p);
        start = end + 1;
    }
    return out;
}

} // namespace

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upperAscii(a[i]) != upperAscii(b[i]))
            return false;
    return true;
}

std::string upperName(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        c = upperAscii(c);
    return out;
}

std::string procedureName(EventKind kind, std::string_view source) {
    static constexpr const char* suffixes[] = {"ON",        "CHANGE",  "QUERYCLOSE", "RESIZE",
                                               "DROPFILES", "UPDATED", "START",      "END",
                                               "WAKE",      "KEYDOWN", "WHEEL"};
    return upperName(source) + "_" + suffixes[int(kind)];
}

std::vector<FileFilter> parseFilterList(std::string_view list) {
    std::vector<FileFilter> out;
    int depth = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= list.size(); ++i) {
        char c = i < list.size() ? list[i] : ';';
        if (c == '(')
            ++depth;
        else if (c == ')' && depth > 0)
            --depth;
        else if (c == ';' && depth == 0) {
            std::string_view entry = list.substr(start, i - start);
            if (!trimmed(entry).empty()) {
                FileFilter f{trimmed(entry), patternsOf(entry)};
                if (f.patterns.empty())
                    f.patterns.push_back("*");
                out.push_back(std::move(f));
            }
            start = i + 1;
        }
    }
    return out;
}

} // namespace ui
