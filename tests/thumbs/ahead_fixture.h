#pragma once
// JPEG files for the decode-ahead and cache tests, written through the image library from a
// bitmap the toolkit draws.
#include "ThumbFixture.h"
#include "imglib/ImgLib.h"
#include "support/FileTimes.h"

#include <sys/stat.h>

namespace thumbstest {

class AheadFixture : public ThumbFixture {
protected:
    // A JPEG of one colour with a 2835 pels-per-metre density.
    void writeJpeg(const std::string& name, ui::ColorRef colour, int w, int h,
                   bool progressive = false) {
        const ui::Handle b = t.tk.newBitmap(w, h, colour);
        const std::string bmp = images.folder() + ".source.bmp";
        t.tk.saveBitmapFile(b, bmp);
        t.tk.deleteBitmap(b);
        imglib::Library& lib = app.imaging.Loader.ImageLibrary;
        const imglib::Handle dib = lib.BMPtoDIB(bmp);
        ASSERT_FALSE(imglib::isFailure(dib));
        void* info = nullptr;
        void* unused = nullptr;
        void* bits = nullptr;
        lib.MapDIB(dib, info, unused, bits, unused);
        static_cast<platform::BitmapInfoHeader*>(info)->biXPelsPerMeter = 2835;
        static_cast<platform::BitmapInfoHeader*>(info)->biYPelsPerMeter = 2835;
        ASSERT_EQ(lib.DIBtoJPG(images.folder() + name, dib, 95, progressive ? 1 : 0), 0u);
        lib.DeleteDIB(dib);
        std::remove(bmp.c_str());
    }

    // Sets the file's modification time to a whole second.
    void setMtime(const std::string& name, long seconds) {
        ASSERT_TRUE(testsupport::setFileTime(images.folder() + name, seconds));
    }
};

} // namespace thumbstest
