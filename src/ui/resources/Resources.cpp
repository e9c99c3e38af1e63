#include "ui/resources/Resources.h"

#include "ui/resources/CodeCanvas.h"
#include "ui/resources/PixelMaps.h"
#include "ui/resources/Shades.h"

#include <algorithm>

namespace ui::resources {

namespace {

constexpr std::uint8_t kBlack = 0, kGrey = 1, kKey = 7, kFace = 14, kWhite = 15;
constexpr std::string_view kUiFont = "ＭＳ Ｐゴシック";

ResourceBitmap fromCodes(std::string_view name, const CodeCanvas& canvas) {
    ResourceBitmap r;
    r.name = name;
    r.width = canvas.width;
    r.height = canvas.height;
    r.bitCount = 4;
    r.codes = canvas.codes;
    r.surface = platform::Surface(canvas.width, canvas.height);
    std::transform(
        canvas.codes.begin(), canvas.codes.end(), r.surface.pixels.begin(),
        [](std::uint8_t code) { return platform::pixelFromColorRef(colourOfCode(code)); });
    return r;
}

ResourceBitmap fromPixels(std::string_view name, platform::Surface surface) {
    ResourceBitmap r;
    r.name = name;
    r.width = surface.width;
    r.height = surface.height;
    r.bitCount = 24;
    r.surface = std::move(surface);
    return r;
}

// A button picture on the toolbar face, and its greyed form when the button has one.
void addButton(std::vector<ResourceBitmap>& out, std::string_view name,
               std::string_view greyedName = {}) {
    const CodeCanvas normal = fromPixelMap(pixelMap(name), kFace);
    out.push_back(fromCodes(name, normal));
    if (!greyedName.empty())
        out.push_back(fromCodes(greyedName, greyed(normal, kFace)));
}

void addWindowIcon(std::vector<ResourceBitmap>& out, std::string_view name) {
    out.push_back(fromCodes(name, fromPixelMap(pixelMap(name), kKey)));
    out.back().transparentCode = kKey;
}

// Etched lines: the dark line first (top or left), the light one after it.
ResourceBitmap horizontalEdge(std::string_view name, int width) {
    CodeCanvas c(width, 2, kGrey);
    c.fillRect(0, 1, width - 1, 1, kWhite);
    return fromCodes(name, c);
}

ResourceBitmap verticalEdge(std::string_view name, int height) {
    CodeCanvas c(2, height, kGrey);
    c.fillRect(1, 0, 1, height - 1, kWhite);
    return fromCodes(name, c);
}

// Sides of the sunken mark frame; the first pixel row or column is the outer one.
ResourceBitmap cornerStrip(std::string_view name, bool horizontal, std::uint8_t first,
                           std::uint8_t second) {
    CodeCanvas c(2, 2, first);
    if (horizontal)
        c.fillRect(0, 1, 1, 1, second);
    else
        c.fillRect(1, 0, 1, 1, second);
    return fromCodes(name, c);
}

// The column title bar of the information list: a header face with its captions. The column
// separators (F3SEP) are drawn into it at start-up at the column boundaries below.
constexpr int kTitleHeight = 16;
constexpr int kColumnBounds[] = {0, 122, 230, 274, 352, 402, 454, 592};
constexpr std::string_view kColumnCaptions[] = {"ファイル名", "サイズ(KB)", "種類",     "幅x高さ",
                                                "解像度",     "ビット数",   "更新日時", "コメント"};
constexpr int kSeparatorWidth = 4;

void titleFace(CodeCanvas& c) {
    c.fillRect(0, 0, c.width - 1, 0, kWhite);
    c.fillRect(0, kTitleHeight - 2, c.width - 1, kTitleHeight - 2, kGrey);
    c.fillRect(0, kTitleHeight - 1, c.width - 1, kTitleHeight - 1, kBlack);
}

ResourceBitmap columnTitle() {
    CodeCanvas c(1500, kTitleHeight, kFace);
    titleFace(c);
    ResourceBitmap r = fromCodes("F3TIT", c);
    const int columns = int(std::size(kColumnBounds));
    for (int i = 0; i < columns; ++i) {
        ResourceLabel label{.y = 1,
                            .text = kColumnCaptions[i],
                            .fontName = kUiFont,
                            .pixelSize = 12,
                            .colour = 0x000000};
        if (i + 1 < columns) {
            const int left = kColumnBounds[i] + (i == 0 ? 0 : kSeparatorWidth);
            label.x = (left + kColumnBounds[i + 1]) / 2;
            label.align = LabelAlign::Centre;
        } else {
            label.x = kColumnBounds[i] + kSeparatorWidth + 8; // the comment column is open-ended
        }
        r.labels.push_back(label);
    }
    return r;
}

ResourceBitmap columnSeparator() {
    CodeCanvas c(kSeparatorWidth, kTitleHeight, kFace);
    titleFace(c);
    c.fillRect(1, 2, 1, kTitleHeight - 3, kGrey);
    c.fillRect(2, 2, 2, kTitleHeight - 3, kWhite);
    return fromCodes("F3SEP", c);
}

// The information window's background. It is drawn one pixel above the client area, so window
// row y is picture row y + 1.
struct InfoRow {
    int y; // window row of the value text
    std::string_view label;
};
constexpr InfoRow kInfoRows[] = {
    {16, "ファイル名"},  {36, "ファイルサイズ"}, {56, "ファイルの種類"},  {96, "作成日時"},
    {116, "更新日時"},   {136, "アクセス日時"},  {176, "画像サイズ"},     {196, "水平解像度"},
    {216, "垂直解像度"}, {236, "カラー数"},      {256, "カラービット数"}, {296, "コメント"}};
struct InfoGroup {
    int top, bottom; // window rows
};
constexpr InfoGroup kInfoGroups[] = {{8, 78}, {88, 158}, {168, 278}, {288, 344}};
constexpr int kValueLeft = 110, kValueRight = 315;
constexpr int kCommentTop = 294, kCommentBottom = 337;

ResourceBitmap infoBackground() {
    CodeCanvas c(341, 425, kFace);
    auto row = [](int windowY) { return windowY + 1; };
    c.frame(0, 0, c.width - 1, c.height - 1, kWhite, kGrey);
    for (const InfoGroup& g : kInfoGroups)
        c.etchedFrame(5, row(g.top), 333, row(g.bottom));
    for (const InfoRow& r : kInfoRows)
        if (r.y != kInfoRows[std::size(kInfoRows) - 1].y)
            c.sunkenBox(kValueLeft, row(r.y - 2), kValueRight, row(r.y + 16));
    c.sunkenBox(kValueLeft, row(kCommentTop), kValueRight, row(kCommentBottom));
    // The preview frame around the 99 x 65 picture drawn at (14, 354).
    c.sunkenBox(12, row(352), 14 + 99 + 1, row(354 + 65 + 1));
    ResourceBitmap r = fromCodes("INFOG", c);
    for (const InfoRow& info : kInfoRows)
        r.labels.push_back(ResourceLabel{.x = 14,
                                         .y = row(info.y),
                                         .text = info.label,
                                         .fontName = kUiFont,
                                         .pixelSize = 13,
                                         .colour = 0x000000});
    return r;
}

constexpr platform::Pixel mix(platform::ColorRef from, platform::ColorRef to, int num, int den) {
    auto channel = [&](int shift) {
        const int a = int((from >> shift) & 0xFF), b = int((to >> shift) & 0xFF);
        return std::uint8_t(a + (b - a) * num / den);
    };
    return platform::pixelFromRgb(channel(0), channel(8), channel(16));
}

// The plug-in notice banner, stretched over 640 x 60: a light band that fades to white from the
// left, where the plug-in picture stands on its plain left end, with a darker rule at the bottom.
ResourceBitmap noticeBanner() {
    constexpr int w = 77, h = 14, plain = 8;
    platform::Surface s(w, h);
    for (int x = 0; x < w; ++x) {
        const platform::Pixel p =
            x < plain ? platform::pixelFromColorRef(kNoticeBannerColour)
                      : mix(kNoticeBannerColour, 0xFFFCF8, x - plain, w - 1 - plain);
        for (int y = 0; y < h - 1; ++y)
            s.set(x, y, p);
        s.set(x, h - 1, platform::pixelFromRgb(96, 128, 192));
    }
    return fromPixels("VADODO1", std::move(s));
}

// The background of the plug-in notice's name list: pale blue fading to white, with faint
// diagonal lines.
ResourceBitmap noticeListBackground() {
    constexpr int w = 138, h = 277;
    platform::Surface s(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            platform::Pixel p = mix(0xFAF0E8, 0xFFFFFF, y, h - 1);
            if ((x + y) % 12 == 0)
                p -= 0x000A0806; // a shade darker; no channel is below 0x0A
            s.set(x, y, p);
        }
    return fromPixels("VADODO2", std::move(s));
}

std::vector<ResourceBitmap> buildAll() {
    std::vector<ResourceBitmap> out;
    const std::string_view pages[] = {"PAGE100", "PAGE101", "PAGE102", "PAGE103"};
    const std::string_view greyedPages[] = {"PAGE110", "PAGE111", "PAGE112", "PAGE113"};
    for (std::size_t i = 0; i < std::size(pages); ++i)
        addButton(out, pages[i], greyedPages[i]);
    addButton(out, "HOZON1", "HOZOTAN");
    addButton(out, "PRNT1", "PRNTTAN");
    addButton(out, "COPY2", "COPY21");
    addButton(out, "KAKU2", "KAKUTAN");
    addButton(out, "SHUKU2", "SHUKTAN");
    out.push_back(verticalEdge("EDGEE", 24));
    out.push_back(horizontalEdge("EDGEAY2", 2000));
    out.push_back(horizontalEdge("EDGEAY1", 438));
    addButton(out, "HIRAKU1", "HIRATAN");
    addButton(out, "HIRAKUEX");
    out.push_back(horizontalEdge("EDGEF", 2000));
    addButton(out, "KAKOU1");
    addButton(out, "COPY2EX");
    addButton(out, "DEL", "DELTAN");
    addButton(out, "COPY1");
    addButton(out, "GALL", "GALLTAN");
    out.push_back(infoBackground());
    out.push_back(columnTitle());
    out.push_back(columnSeparator());
    addButton(out, "ICHIRANG");
    addButton(out, "ICHIRANI");
    addButton(out, "CLICK");
    addButton(out, "CLICKPSH");
    addButton(out, "MDOSU", "MDOSUTAN");
    addButton(out, "GMAE", "GMAETAN");
    addButton(out, "GUSIRO", "GUSITAN");
    out.push_back(noticeBanner());
    out.push_back(noticeListBackground());
    out.push_back(cornerStrip("DEGS0", true, kBlack, kGrey));
    out.push_back(cornerStrip("DEGS1", false, kBlack, kGrey));
    out.push_back(cornerStrip("DEGS2", true, kFace, kWhite));
    out.push_back(cornerStrip("DEGS3", false, kFace, kWhite));
    addWindowIcon(out, "CAT4");
    addWindowIcon(out, "kuruma");
    return out;
}

bool sameName(std::string_view a, std::string_view b) {
    auto fold = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; };
    return std::ranges::equal(a, b, [&](char x, char y) { return fold(x) == fold(y); });
}

} // namespace

const std::vector<ResourceBitmap>& allResources() {
    static const std::vector<ResourceBitmap> table = buildAll();
    return table;
}

const ResourceBitmap* findResource(std::string_view name) {
    for (const ResourceBitmap& r : allResources())
        if (sameName(r.name, name))
            return &r;
    return nullptr;
}

} // namespace ui::resources
