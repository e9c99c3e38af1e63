#pragma once
// A fresh App on the offscreen toolkit with the thumbnail window's templates, the bitmap table,
// the hidden notice window (the cell canvas) and a program folder holding the delivered icons.
// Image folders are made by the tests with the toolkit's own bitmap writer.
#include "core/App.h"
#include "core/Forms.h"
#include "core/Wiring.h"
#include "folders/WorkFiles.h"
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
        registerCoreForms(t.tk);
        registerThumbForms(t.tk);
        initFolderPaths(app.folders, program.folder(), program.path());
        app.info.comments.folder = program.folder();
        ui::resources::writeDeliveredFiles(program.folder());
        loadBitmaps();
        const ui::Handle canvas = t.tk.createWindow("FORM4");
        app.core.WindowHandle[WinNotice] = canvas;
        t.tk.setClientSize(canvas, 0, 0);
        t.tk.show(canvas);
        app.thumbs.ThumbCacheFolder = ""; // tests never touch the desktop's thumbnail cache
        app.folders.LoaderAvailable.fill(0);
        for (int f = 1; f <= 4; ++f)
            app.folders.LoaderAvailable[f] = 1;
        connectCoreHooks(app);
    }

    // The entries of the bitmap table that the thumbnail window draws, as start-up loads them.
    void loadBitmaps() {
        static const std::pair<int, const char*> table[] = {
            {0, "PAGE100"},   {1, "PAGE101"}, {2, "PAGE102"},   {3, "PAGE103"},   {4, "PAGE110"},
            {5, "PAGE111"},   {6, "PAGE112"}, {7, "PAGE113"},   {8, "HOZON1"},    {9, "PRNT1"},
            {10, "COPY2"},    {11, "KAKU2"},  {12, "SHUKU2"},   {13, "EDGEE"},    {14, "EDGEAY2"},
            {16, "HIRAKU1"},  {18, "EDGEF"},  {21, "COPY21"},   {22, "DEL"},      {23, "DELTAN"},
            {25, "GALL"},     {27, "F3TIT"},  {32, "ICHIRANG"}, {33, "ICHIRANI"}, {34, "CLICK"},
            {35, "CLICKPSH"}, {36, "GALLTAN"}};
        for (const auto& [index, name] : table)
            app.core.Bitmap[index] = t.tk.loadResourceBitmap(name);
        for (int i = 0; i < 4; ++i)
            app.core.CornerBitmap[i] = t.tk.loadResourceBitmap("DEGS" + std::to_string(i));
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
