#include "folders/ImageFormats.h"

namespace {

// ImageFormat of ExtensionTable position p (1-based).
int formatOfPosition(int p) {
    if (p <= 3)
        return 1;
    if (p <= 7)
        return 2;
    if (p == 8)
        return 3;
    if (p == 9)
        return 4;
    if (p <= 13)
        return p - 5;
    if (p <= 16)
        return 9;
    if (p == 17)
        return 10;
    if (p <= 19)
        return 11;
    if (p <= 23)
        return p - 8;
    if (p <= 26)
        return 16;
    if (p <= 28)
        return p - 10;
    if (p <= 32)
        return 19;
    if (p <= 36)
        return p - 13;
    if (p <= 39)
        return 24; // heic, heif, avif
    if (p <= 41)
        return p - 15; // webp, jxl
    return 27;         // camera raw
}

// 1-based position of the extension in ExtensionTable, 0 when it stops at "END".
int positionOf(std::string_view lowerExtension) {
    for (std::size_t i = 0; ExtensionTable[i] != "END"; ++i) {
        if (ExtensionTable[i] == lowerExtension)
            return int(i) + 1;
    }
    return 0;
}

} // namespace

std::string lowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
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
    return p == 0 ? 0 : formatOfPosition(p);
}

bool isWorkFileBaseName(std::string_view baseName) {
    return baseName == "WK@IN_F1" || baseName == "WK@OT_F1" || baseName == "icbmp1" ||
           baseName == "icjpg1" || baseName == "icoth1" || baseName == "plugin1";
}
