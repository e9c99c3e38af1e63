/*
 * Hands a bitmap to an external paint program and notices what it saves. createObject copies the
 * template into a private folder, watches the copy and starts the program; savePending then tells
 * whether a whole new save is waiting. deleteObject either removes the folder or moves the holder
 * to EditState::Released, where reapServers clears it up later and dropReleasedServers settles
 * what is left at the end. The remaining functions load the edited picture, turn it into bitmap
 * file bytes or scale it for display.
 */
#include "info/OleClient.h"

#include "folders/WorkFiles.h"
#include "platform/Dib.h"
#include "platform/Error.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/Process.h"
#include "ui/Toolkit.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace info {

namespace {

constexpr std::size_t kNameMax = 255; // bytes of one file name

// Neither reader checks bounds, so the caller has to make sure that the bytes are there.
std::uint32_t le16(std::span<const std::uint8_t> b, std::size_t at) {
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8;
}

std::uint32_t le32(std::span<const std::uint8_t> b, std::size_t at) {
    return le16(b, at) | le16(b, at + 2) << 16;
}

// Writes the low byte first: 0x4D42 in two bytes becomes 42 4D, the letters "BM".
void put(std::vector<std::uint8_t>& b, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        b.push_back(std::uint8_t(v >> (8 * i)));
}

bool startsWith(std::span<const std::uint8_t> b, std::string_view magic) {
    return b.size() >= magic.size() && std::memcmp(b.data(), magic.data(), magic.size()) == 0;
}

bool bitmapComplete(std::span<const std::uint8_t> b) {
    // 30 bytes reach to the end of the bit count at offset 28; the longer header is read up to
    // offset 37 and therefore needs 38.
    if (b.size() < 30)
        return false;
    const std::uint32_t headerSize = le32(b, 14);
    const std::uint64_t offBits = le32(b, 10);
    std::int64_t width, height, bits;
    std::uint32_t compression = platform::BI_RGB, sizeImage = 0;
    if (headerSize == 12) {
        width = le16(b, 18);
        height = le16(b, 20);
        bits = le16(b, 24);
    } else {
        if (b.size() < 38)
            return false;
        width = std::int32_t(le32(b, 18));
        // Widened before abs, because the smallest 32-bit number has no positive counterpart in 32
        // bits.
        height = std::abs(std::int64_t(std::int32_t(le32(b, 22))));
        bits = le16(b, 28);
        compression = le32(b, 30);
        sizeImage = le32(b, 34);
    }
    const bool plain = compression == platform::BI_RGB || compression == platform::BI_BITFIELDS ||
                       compression == 6; // alpha bit fields
    // Uncompressed pictures have a size that follows from their dimensions: 10 x 10 at 24 bits
    // takes 32 bytes a row, so 320 bytes after the pixel offset. Compressed ones can only be
    // measured by the stated image size or, when that is 0, by the file size at offset 2.
    if (plain)
        return b.size() >= offBits + std::uint64_t(platform::dibRowBytes(bits, width) * height);
    if (sizeImage != 0)
        return b.size() >= offBits + sizeImage;
    return b.size() >= le32(b, 2);
}

// The paint program outlives this one and may still save into the folder: a small watcher of
// its own removes the folder once that program has ended (an ended program nobody reaps counts).
void removeFolderAfter(int pid, const std::string& folder) {
    // The watcher holds the folder's in-use mark (util-linux flock) for the program it waits on.
    const char* script = "[ -d \"${2%/}\" ] && exec 9<\"${2%/}\" && flock -s 9 2>/dev/null;"
                         " while s=$(cat \"/proc/$1/stat\" 2>/dev/null); do"
                         " case ${s##*)} in \" Z\"*) break ;; esac; sleep 1; done;"
                         " rm -rf -- \"${2%/}\""; // no trailing "/": a link there is not followed
    // The folder is passed as an argument and not pasted into the script, so its characters are
    // not read as shell syntax. In the script, $1 is the process id and $2 the folder. The state
    // letter is looked for after the last ")" because the process name before it may itself
    // contain spaces and brackets.
    platform::ChildProcess::start({"/bin/sh", "-c", script, "sh", std::to_string(pid), folder});
}

} // namespace

std::string objectFileName(const std::string& title) {
    constexpr std::string_view ext = ".bmp";
    std::string name = title;
    if (name.size() + ext.size() > kNameMax) {
        std::size_t cut = kNameMax - ext.size();
        // name[cut] is the first byte dropped; while it continues a character, the cut moves back.
        // With three-byte characters 251 goes back to 249, which keeps 83 whole characters.
        while (cut > 0 && (std::uint8_t(name[cut]) & 0xC0) == 0x80)
            --cut; // not inside a UTF-8 character
        name.resize(cut);
    }
    return name + std::string(ext);
}

bool createObject(EditState& st, OleClient& c, const PaintProgram& program,
                  const std::string& templateFile, const std::string& title) {
    // The folder is stored in the holder at once, so that deleteObject can find and remove it if a
    // later step throws.
    c.folder = platform::makePrivateFolder(EditFolderPrefix);
    platform::markFolderInUse(c.folder); // the next start removes it only once this one has gone
    c.hasObject = true;
    c.file = c.folder + objectFileName(title);
    platform::copyFile(templateFile, c.file);
    // The watch starts after the copying, so the copy itself is not taken for a save, and before
    // the program starts, so an early save is not missed.
    c.watch = platform::FileWatch(c.file, std::chrono::milliseconds(st.QuietMs));
    c.updateReported = false;
    if (const auto argv = paintCommand(program, c.file))
        c.server = platform::ChildProcess::start(*argv);
    if (c.server)
        return true;
    deleteObject(st, c);
    return false;
}

bool serverRunning(OleClient& c) {
    return c.server && c.server->running();
}

bool savePending(const OleClient& c) {
    // copyComplete reads the whole file, so it comes last and runs only when the watch has seen a
    // change.
    return c.hasObject && (c.updateReported || (c.watch.changed() && copyComplete(c)));
}

void deleteObject(EditState& st, OleClient& c, const EditOrigin& origin) {
    if (c.hasObject && (serverRunning(c) || savePending(c))) {
        st.Released.push_back({std::move(c), origin});
    } else if (!c.folder.empty()) {
        platform::removeFolder(c.folder);
    }
    // The reset is needed after the move as well, since a moved-from std::optional still counts as
    // holding a value.
    c = OleClient{};
}

void reapServers(EditState& st) {
    std::erase_if(st.Released, [](ReleasedEdit& r) {
        // The program is checked before the save: once it has ended, the copy can be judged with
        // its last save included. An edit marked as kept is passed over from then on.
        if (r.kept || serverRunning(r.client))
            return false;
        if (savePending(r.client)) {
            r.kept = true;
            return false;
        }
        platform::removeFolder(r.client.folder);
        return true;
    });
}

void dropReleasedServers(EditState& st) {
    // Reaping first clears the folders that are finished with, so the loop only has to deal with
    // programs still running.
    reapServers(st);
    for (ReleasedEdit& r : st.Released)
        if (serverRunning(r.client))
            removeFolderAfter(r.client.server->pid(), r.client.folder);
    st.Released.clear(); // a save not taken back stays on disk: it belongs to the user now
}

bool pictureFileComplete(std::span<const std::uint8_t> b) {
    if (startsWith(b, "BM"))
        return bitmapComplete(b);
    // A PNG ends with an empty IEND chunk, whose last eight bytes are the type and a four-byte
    // checksum. The 20 bytes are the signature of 8 plus that chunk of 12.
    if (startsWith(b, "\x89PNG\r\n\x1a\n"))
        return b.size() >= 20 && std::memcmp(b.data() + b.size() - 8, "IEND", 4) == 0;
    if (startsWith(b, "\xFF\xD8"))
        return b.size() >= 4 && b[b.size() - 2] == 0xFF && b[b.size() - 1] == 0xD9;
    if (startsWith(b, "GIF8"))
        return b.back() == 0x3B;
    return !b.empty();
}

bool copyComplete(const OleClient& c) {
    try {
        return pictureFileComplete(platform::readFile(c.file));
    } catch (const platform::PlatformError&) {
        return false; // gone for a moment while the program replaces it
    }
}

ui::Handle objectPicture(ui::Toolkit& tk, const OleClient& c) {
    return c.hasObject ? tk.loadBitmapFile(c.file) : 0;
}

std::vector<std::uint8_t> nativeData(ui::Toolkit& tk, ui::Handle picture) {
    const platform::Surface& s = tk.surface(picture);
    const std::int64_t rowBytes = platform::dibRowBytes(24, s.width);
    // Rows are padded to a multiple of four bytes: a width of 10 has 30 bytes of pixels and takes
    // up 32. The 54 added below is the file header of 14 bytes plus the information header of 40.
    const std::uint32_t image = std::uint32_t(rowBytes * s.height);
    std::vector<std::uint8_t> b;
    b.reserve(54 + image);
    put(b, 0x4D42, 2);
    put(b, 54 + image, 4);
    put(b, 0, 4);
    put(b, 54, 4);
    put(b, 40, 4);
    put(b, std::uint32_t(s.width), 4);
    put(b, std::uint32_t(s.height), 4);
    put(b, 1, 2);
    put(b, 24, 2);
    put(b, platform::BI_RGB, 4);
    put(b, image, 4);
    for (int i = 0; i < 4; ++i)
        put(b, 0, 4); // resolutions and colour counts
    // A positive height in the header means that the bottom row comes first, hence the loop from
    // the last row up.
    for (int y = s.height - 1; y >= 0; --y) {
        const platform::Pixel* row = s.row(y);
        for (int x = 0; x < s.width; ++x)
            put(b, row[x] & 0xFFFFFFu, 3); // blue, green, red
        b.resize(b.size() + std::size_t(rowBytes - 3 * std::int64_t(s.width)), 0);
    }
    return b;
}

ui::Handle drawPresentation(ui::Toolkit& tk, ui::Handle picture, int w, int h) {
    const ui::Handle target = tk.newBitmap(w, h);
    // A target of 0 means that no bitmap was made, and it is returned as it is. A new bitmap is
    // not released here; its handle goes to the caller.
    if (target != 0)
        tk.stretchBitmap(target, picture, {0, 0, w, h});
    return target;
}

} // namespace info
