/*
 * Takes text from outside, a command line or a drop, to a picture or folder on the screen.
 * parseCommandLine separates options from paths, pathOfArgument turns a file URI into a path,
 * absolutePath completes it, and OPENPATH checks and shows it. The URI step has to come before
 * absolutePath, which would put the current folder in front of "file:" and hide the scheme.
 * OPENPATH compares paths as text, so it needs the finished form. Its checks come before any
 * folder is opened.
 */
#include "core/OpenFromOutside.h"

#include "core/App.h"
#include "folders/FolderWindow.h"
#include "folders/ImageFormats.h"
#include "folders/WorkFiles.h"
#include "platform/Files.h"
#include "thumbs/OpenFile.h"
#include "ui/Toolkit.h"
#include "viewer/ImageWindow.h"

#include <filesystem>
#include <optional>
#include <string_view>
#include <unistd.h>

namespace {

// The texts passed in begin with a Japanese particle, so they read on from the path on the line
// above.
void tell(App& app, const std::string& title, const std::string& path, const std::string& text) {
    app.tk.messageBox(app.core.WindowHandle[WinFolder], path + "\r" + text, title, ui::Buttons::Ok,
                      ui::Icon::Warning);
}

bool readable(const std::string& path, bool folder) {
    // A folder needs search permission besides read: reading lists the names, searching reaches
    // the files behind them.
    return ::access(path.c_str(), folder ? R_OK | X_OK : R_OK) == 0;
}

// A file the program can show: an image extension whose decoder is present, and some content.
bool checkPicture(App& app, const std::string& path) {
    const int format = CLASSIFY(platform::formatExtension(platform::fileNamePart(path)));
    // Format 0 means no known picture type and is kept away from the loader table. A missing
    // loader is reported before the size is looked at, so an empty file of such a type gets the
    // plugin message.
    if (format != 0 && app.folders.LoaderAvailable[std::size_t(format)] == 0) {
        tell(app, "プラグインの必要", path, "は画像ローダープラグインを必要とします。");
        return false;
    }
    if (format == 0 || platform::fileSize(path) == 0) {
        tell(app, "画像形式の不一致", path, "は処理対象となる画像形式ではありません。");
        return false;
    }
    return true;
}

// The ImageList index of the file, or -1.
int entryOf(const App& app, const std::string& path) {
    const FolderState& st = app.folders;
    for (int i = 0; i < st.ImageCount; ++i) {
        const ImageEntry& e = st.ImageList[std::size_t(i)];
        // The parts are joined without a separator, so a match needs e.folder to end in a slash.
        // The comparison is exact, letter case included.
        if (e.folder + e.fileName == path)
            return i;
    }
    return -1;
}

// The picture first, then its folder's page: the picture shows without waiting for the page.
void openPicture(App& app, const std::string& path) {
    const bool shown = SHOWFILEQUIETLY(app, path);
    const std::string folder = platform::folderPart(path);
    OPENFOLDERAT(app, folder);
    // The list is searched only if the folder could be selected; otherwise the entry counts as not
    // found and OPENFILE takes the path.
    const int entry = SELECTFOLDER(app, folder) ? entryOf(app, path) : -1;
    if (entry >= 0 && shown)
        JOINLIST(app, entry); // with the list's stepping
    else if (entry >= 0)
        SHOWENTRY(app, entry); // says why it cannot be shown
    else
        OPENFILE(app, path);
}

} // namespace

CommandLine parseCommandLine(const std::vector<std::string>& args) {
    CommandLine c;
    bool optionsEnd = false;
    for (const std::string& a : args) {
        // An empty argument and a lone "-" are paths, not options. For example "-h -- -x" sets
        // help and leaves "-x" as a path.
        if (optionsEnd || a.empty() || a[0] != '-' || a == "-") {
            c.paths.push_back(a);
        } else if (a == "--") {
            optionsEnd = true;
        } else if (a == "--help" || a == "-h") {
            c.help = true;
        } else if (a == "--version") {
            // Only the first unknown option is kept; later ones are dropped, and parsing goes on.
            c.version = true;
        } else if (c.unknownOption.empty()) {
            c.unknownOption = a;
        }
    }
    return c;
}

std::string usageText() {
    return "usage: lumicade [FILE... | FOLDER]\n"
           "  FILE    show the picture in the image window and its folder as thumbnails\n"
           "  FOLDER  show the folder as thumbnails\n"
           "  Without a path the folder shown last is shown again.\n"
           "  --help     print this and end\n"
           "  --version  print the version and end\n";
}

std::string versionText() {
    // Joined by the compiler, so LUMICADE_VERSION has to be a string literal.
    return "Lumicade Studio " LUMICADE_VERSION "\n";
}

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// "%2F" and kin become their bytes; a "%" not followed by two hex digits stays as it is.
std::string percentDecoded(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Both digits must lie inside the text: in "a%4" the test is 3 < 3, so the "%" is copied
        // as it stands.
        const int hi = s[i] == '%' && i + 2 < s.size() ? hexDigit(s[i + 1]) : -1;
        const int lo = hi >= 0 ? hexDigit(s[i + 2]) : -1;
        if (lo >= 0) {
            // For "%2F" this is 2 * 16 + 15 = 47, the slash. Decoding happens once: "%2541"
            // becomes "%41" and stays so.
            out += char(hi * 16 + lo);
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// The path part of a local file URI, or nullopt when the text is none.
std::optional<std::string_view> fileUriPath(std::string_view s) {
    constexpr std::string_view scheme = "file:";
    // Only the scheme is compared without regard to case; the path keeps its own. The returned
    // view points into the caller's text, which must outlive it.
    if (s.size() < scheme.size() || lowerAscii(s.substr(0, scheme.size())) != scheme)
        return std::nullopt;
    s.remove_prefix(scheme.size());
    if (s.starts_with("//")) {
        s.remove_prefix(2);
        const std::size_t slash = s.find('/');
        if (slash == std::string_view::npos)
            return std::nullopt;
        const std::string host = lowerAscii(s.substr(0, slash));
        if (!host.empty() && host != "localhost")
            return std::nullopt; // another machine's file
        s.remove_prefix(slash);
    }
    // A text such as "file:notes.txt" has no absolute path and is treated as an ordinary name.
    if (!s.starts_with('/'))
        return std::nullopt;
    return s;
}

} // namespace

std::string pathOfArgument(const std::string& given) {
    const std::optional<std::string_view> path = fileUriPath(given);
    if (!path || ::access(given.c_str(), F_OK) == 0)
        return given;
    return percentDecoded(*path);
}

std::string absolutePath(const std::string& path) {
    std::filesystem::path p(path);
    if (p.is_relative())
        p = std::filesystem::current_path() / p;
    // Works on the text alone without asking the disk: "/pics/./x/../y/" becomes "/pics/y/", and
    // the next line drops the last slash. The root "/" is spared by the length test.
    std::string out = p.lexically_normal().string();
    return out.size() > 1 ? withoutTrailingSlash(out) : out;
}

bool OPENPATH(App& app, const std::string& given) {
    const std::string path = withoutTrailingSlash(given);
    if (platform::folderExists(path)) {
        if (!readable(path, true)) {
            tell(app, "アクセス拒否", path, "を読み込む権限がありません。");
            return false;
        }
        OPENFOLDERAT(app, path);
        // Also counts as shown when the folder cannot be selected but has become the scan root.
        return SELECTFOLDER(app, path) || app.folders.ScanRoot == path;
    }
    if (!platform::fileExists(path)) {
        // Tells something that exists but is not accepted as a file from a path with nothing
        // behind it.
        const bool there = ::access(path.c_str(), F_OK) == 0;
        if (there)
            tell(app, "画像形式の不一致", path, "は処理対象となる画像形式ではありません。");
        else
            tell(app, "ファイルがありません", path, "が見つかりません。");
        return false;
    }
    // Comes before checkPicture so that a file without read permission is reported as such,
    // whatever its type.
    if (!readable(path, false)) {
        tell(app, "アクセス拒否", path, "を読み込む権限がありません。");
        return false;
    }
    if (!checkPicture(app, path))
        return false;
    openPicture(app, path);
    return true;
}
