#pragma once
// Where the stored pixel (x, y) stands in the upright picture of width w and height h, as EXIF
// and TIFF define the orientation values 1 to 8.
namespace testsupport {

inline void uprightPlace(int orientation, int x, int y, int w, int h, int& ux, int& uy) {
    switch (orientation) {
    case 2: // mirrored
        ux = w - 1 - x, uy = y;
        break;
    case 3: // upside down
        ux = w - 1 - x, uy = h - 1 - y;
        break;
    case 4: // mirrored upside down
        ux = x, uy = h - 1 - y;
        break;
    case 5: // the first row is the left column
        ux = y, uy = x;
        break;
    case 6: // the first row is the right column
        ux = w - 1 - y, uy = x;
        break;
    case 7:
        ux = w - 1 - y, uy = h - 1 - x;
        break;
    case 8:
        ux = y, uy = h - 1 - x;
        break;
    default:
        ux = x, uy = y;
        break;
    }
}

} // namespace testsupport
