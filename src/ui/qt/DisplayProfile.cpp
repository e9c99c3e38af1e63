/*
 * Fetches the root window's colour profile from the X server and converts part of a surface with
 * it into an image. inDisplayProfile gets the property and builds the conversion itself, keeping
 * neither between calls. Every obstacle on the way gives an empty result instead of an error,
 * which tells the caller to paint the surface as it is.
 */
#include "ui/qt/DisplayProfile.h"

#include "imglib/ColourProfile.h"

#include <QGuiApplication>
#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>

namespace ui {

namespace {

constexpr std::uint32_t MaxProfileWords = 1 << 22; // 16 MB: more than any display profile

// xcb allocates its replies with malloc, so the owner must use free and not delete.
struct Freed {
    void operator()(void* p) const { std::free(p); }
};

// The atom of the property, where the X server knows it (a colour manager made it).
xcb_atom_t profileAtom(xcb_connection_t* c) {
    static const char name[] = "_ICC_PROFILE";
    // The 1 means only-if-exists, so asking does not create the atom. The length leaves out the
    // string's closing zero.
    const std::unique_ptr<xcb_intern_atom_reply_t, Freed> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof name - 1, name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

} // namespace

std::vector<std::uint8_t> rootWindowProfile() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (c == nullptr)
        return {};
    const xcb_atom_t atom = profileAtom(c);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (atom == XCB_ATOM_NONE || screen == nullptr)
        return {};
    const std::unique_ptr<xcb_get_property_reply_t, Freed> reply(xcb_get_property_reply(
        c,
        xcb_get_property(c, 0, screen->root, atom, XCB_GET_PROPERTY_TYPE_ANY, 0, MaxProfileWords),
        nullptr));
    // A property that is not set comes back with format 0, so this test covers it too.
    if (!reply || reply->format != 8)
        return {};
    const auto* bytes = static_cast<const std::uint8_t*>(xcb_get_property_value(reply.get()));
    return {bytes, bytes + xcb_get_property_value_length(reply.get())};
}

QImage inDisplayProfile(const platform::Surface& s, QRect area) {
    // Keeps the row arithmetic inside the pixels: 50 columns from x = 80 of a surface 100 wide
    // give an image 20 wide.
    area &= QRect(0, 0, s.width, s.height);
    if (area.isEmpty())
        return {};
    const imglib::colour::Conversion display =
        imglib::colour::Conversion::toDisplay(rootWindowProfile(), imglib::colour::Layout::Bgrx);
    if (!display)
        return {};
    QImage out(area.size(), QImage::Format_RGB32);
    for (int y = 0; y < area.height(); ++y) {
        const auto* row = s.pixels.data() + std::size_t(area.y() + y) * std::size_t(s.width);
        display.convert(reinterpret_cast<const std::uint8_t*>(row + area.x()), out.scanLine(y),
                        std::size_t(area.width()));
    }
    return out;
}

} // namespace ui
