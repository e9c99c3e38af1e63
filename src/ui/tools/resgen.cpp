// Build tool: writes the bitmap files delivered with the program into the program folder, or
// (with --icons) the program's desktop icons into an icon theme folder.
#include "ui/qt/BitmapFile.h"
#include "ui/resources/AppIcons.h"
#include "ui/resources/DeliveredFiles.h"

#include <exception>
#include <filesystem>
#include <iostream>
#include <string>

namespace {

// <folder>/<N>x<N>/apps/lumicade.png for every size of the theme.
void writeIcons(const std::string& folder) {
    for (int size : ui::resources::kAppIconSizes) {
        const std::string side = std::to_string(size);
        const std::filesystem::path apps =
            std::filesystem::path(folder) / (side + "x" + side) / "apps";
        std::filesystem::create_directories(apps);
        ui::writePngFile(ui::resources::appIcon(size), (apps / "lumicade.png").string());
    }
}

} // namespace

int main(int argc, char** argv) {
    const bool icons = argc == 3 && std::string(argv[1]) == "--icons";
    if (argc != 2 && !icons) {
        std::cerr << "usage: lumicade_resgen <program folder>\n"
                     "       lumicade_resgen --icons <icon theme folder>\n";
        return 2;
    }
    std::string folder = argv[argc - 1];
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    try {
        std::filesystem::create_directories(folder); // a fresh build has no program folder yet
        if (icons)
            writeIcons(folder);
        else
            ui::resources::writeDeliveredFiles(folder);
    } catch (const std::exception& e) {
        std::cerr << "lumicade_resgen: cannot write into " << folder << ": " << e.what() << "\n";
        return 1;
    }
    return 0;
}
