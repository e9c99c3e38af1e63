// Build tool: writes the bitmap files delivered with the program into the program folder.
#include "ui/resources/DeliveredFiles.h"

#include <exception>
#include <filesystem>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: lumicade_resgen <program folder>\n";
        return 2;
    }
    std::string folder = argv[1];
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    try {
        std::filesystem::create_directories(folder); // a fresh build has no program folder yet
        ui::resources::writeDeliveredFiles(folder);
    } catch (const std::exception& e) {
        std::cerr << "lumicade_resgen: cannot write into " << folder << ": " << e.what() << "\n";
        return 1;
    }
    return 0;
}
