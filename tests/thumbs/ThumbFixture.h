#pragma once
// A fresh App on the offscreen toolkit with the thumbnail window's templates, the bitmap table,
// the hidden notice window (the cell canvas) and a program folder holding the delivered icons.
// Image folders are made by the tests with the toolkit's own bitmap writer.
#include "core/App.h"
#include "core/Forms.h"
#include "core/Wiring.h"
#include "folders/WorkFiles.h"
#include "support/StartupParts.h"
#include "support/TempFolder.h"
#include "thumbs/Forms.h"
#include "thumbs/ThumbWindow.h"
#include "ui/TestToolkit.h"
#include "ui/resources/DeliveredFiles.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace thumbstest {

namespace fs = std::filesystem;

using testsupport::TempFolder;

class ThumbFixture : public ::testing::Test {
protected:
    ThumbFixture() {
        testsupport::startWindowParts(app, program);
        app.thumbs.ThumbCacheFolder = ""; // tests never touch the desktop's thumbnail cache
        connectCoreHooks(app);
    }

    // A 24-bit bitmap file of one colour in the image folder.
    void writeBitmap(const std::string& name, ui::ColorRef colour, int w = 40, int h = 30) {
        const ui::Handle b = t.tk.newBitmap(w, h, colour);
        t.tk.saveBitmapFile(b, images.folder() + name);
        t.tk.deleteBitmap(b);
    }

    void writeBytes(const std::string& name, const std::string& bytes) {
        std::ofstream(images.folder() + name, std::ios::binary) << bytes;
    }

    // The image folder as the only folder of the list, shown.
    void showImages() {
        app.folders.FolderList = {images.folder()};
        app.folders.FolderCount = 1;
        app.folders.FolderIndex = 0;
        SHOWFOLDER(app);
    }

    ui::Handle window() { return thumbs::thumbWindow(app); }

    // Screen position of a client point of the thumbnail window.
    ui::Point onScreen(int x, int y) {
        const ui::Rect r = t.tk.outerRect(window());
        return {r.x + t.tk.frameWidth() + x,
                r.y + t.tk.frameHeight() + t.tk.captionHeight() + t.tk.menuHeight() + y};
    }

    std::vector<ui::DialogRecord> messageBoxes() const {
        std::vector<ui::DialogRecord> boxes;
        for (const ui::DialogRecord& r : t.desk.shown())
            if (r.kind == ui::DialogKind::MessageBox)
                boxes.push_back(r);
        return boxes;
    }

    TempFolder program;
    TempFolder images;
    ui::TestToolkit t;
    App app{t.tk};
};

} // namespace thumbstest
