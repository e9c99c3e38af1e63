/*
 * Turns file extensions into image format codes. CLASSIFY lower-cases the extension, finds its
 * position in ExtensionTable and maps that position to the FormatTable row owning it; 0 passes
 * through as "not an image".
 */
#include "folders/ImageFormats.h"

namespace {

// 1-based position of the extension in ExtensionTable, 0 when it stops at "END".
int positionOf(std::string_view lowerExtension) {
    // The upper-case end mark cannot equal a lower-cased extension, so ".end" gives 0.
    for (std::size_t i = 0; ExtensionTable[i] != "END"; ++i) {
        if (ExtensionTable[i] == lowerExtension)
            return int(i) + 1;
    }
    return 0;
}

} // namespace

const FormatRecord* formatRecord(int code) {
    return code >= 1 && code <= LastImageFormat ? &FormatTable[std::size_t(code - 1)] : nullptr;
}

int formatAtPosition(int position) {
    int last = 0; // the last position of the formats so far
    for (const FormatRecord& f : FormatTable) {
        // With 3 extensions in row 1 and 4 in row 2, last becomes 3, then 7, so position 6 gives
        // code 2.
        last += int(formats_detail::wordCount(f.extensions));
        if (position >= 1 && position <= last)
            return f.code;
    }
    return 0;
}

std::string lowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        // Other bytes stay as they are, so UTF-8 text keeps its length.
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return out;
}

std::string upperAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    }
    return out;
}

int extensionPosition(std::string_view extension) {
    if (!extension.empty() && extension.front() == '.')
        extension.remove_prefix(1);
    return positionOf(lowerAscii(extension));
}

int CLASSIFY(std::string_view extension) {
    const int p = extensionPosition(extension);
    return formatAtPosition(p);
}

bool isWorkFileBaseName(std::string_view baseName) {
    return baseName == "WK@IN_F1" || baseName == "WK@OT_F1" || baseName == "icbmp1" ||
           baseName == "icjpg1" || baseName == "icoth1" || baseName == "plugin1";
}
