/*
 * Picks the program that will edit a bitmap and builds the command line that opens a file in it.
 * The desktop's default applications are tried first and have to pass a category check; the fixed
 * list of paint programs follows and needs no such check. The result carries either a desktop
 * entry or an executable path, and paintCommand chooses its way of building the arguments by which
 * of the two is set.
 */
#include "info/EditProgram.h"

#include "platform/Process.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace info {

namespace {

constexpr std::array<std::string_view, 3> kBitmapTypes{"image/bmp", "image/x-bmp",
                                                       "image/x-ms-bmp"};

struct KnownPaintProgram {
    std::string_view entry;
    std::string_view executable; // "" when the name is too common to trust in PATH
};

// Simple programs first: they open a bitmap and save it back as a bitmap without asking.
constexpr std::array<KnownPaintProgram, 8> kPaintPrograms{{
    {"org.kde.kolourpaint.desktop", "kolourpaint"},
    {"mtpaint.desktop", "mtpaint"},
    {"pinta.desktop", "pinta"},
    {"com.github.PintaProject.Pinta.desktop", ""},
    {"com.github.maoschanz.drawing.desktop", ""},
    {"gimp.desktop", "gimp"},
    {"org.gimp.GIMP.desktop", ""},
    {"org.kde.krita.desktop", "krita"},
}};

bool hasCategory(const platform::DesktopEntry& e, std::string_view category) {
    return std::find(e.categories.begin(), e.categories.end(), category) != e.categories.end();
}

// Image viewers are often the default for bitmaps and name RasterGraphics too, but cannot save
// the picture back.
bool editsPictures(const platform::DesktopEntry& e) {
    return (hasCategory(e, "RasterGraphics") || hasCategory(e, "2DGraphics")) &&
           !hasCategory(e, "Viewer");
}

// The returned program has its entry set whenever there is a result, which is what lets
// findPaintProgram dereference p->entry without a test of its own.
std::optional<PaintProgram> launchableEntry(const std::string& id) {
    std::optional<platform::DesktopEntry> e = platform::findDesktopEntry(id);
    if (!e || !platform::launchable(*e))
        return std::nullopt;
    return PaintProgram{std::move(e), {}};
}

} // namespace

std::optional<PaintProgram> findPaintProgram() {
    for (std::string_view type : kBitmapTypes)
        for (const std::string& id : platform::defaultApplications(std::string(type)))
            if (auto p = launchableEntry(id); p && editsPictures(*p->entry))
                return p;
    // Both ways of finding a program are tried before the next one in the list, so mtpaint in PATH
    // wins over an installed desktop entry of gimp.
    for (const KnownPaintProgram& known : kPaintPrograms) {
        if (auto p = launchableEntry(std::string(known.entry)))
            return p;
        if (known.executable.empty())
            continue;
        if (auto path = platform::findExecutable(std::string(known.executable)))
            return PaintProgram{std::nullopt, *path};
    }
    return std::nullopt;
}

std::optional<std::vector<std::string>> paintCommand(const PaintProgram& program,
                                                     const std::string& file) {
    // The entry decides: a program found through one has an empty executable.
    if (program.entry)
        return platform::execArguments(*program.entry, file);
    return std::vector<std::string>{program.executable, file};
}

} // namespace info
