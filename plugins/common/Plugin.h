#pragma once
// What one import plug-in supplies to the shared entry points: its texts, its header test and
// its decoder. Each plug-in defines plugin::ThisFormat; PluginExports.cpp turns it into the
// exported C functions of PluginApi.h.
#include "PluginApi.h"
#include "common/Picture.h"

#include <cstddef>
#include <cstdint>

namespace plugin {

struct Format {
    const char* description; // one line: what the plug-in reads
    const char* patterns;    // "*.ppm;*.pgm"
    const char* formatName;
    // Whether the first bytes of a file are this format's (head may be shorter than the header).
    bool (*supported)(const std::uint8_t* head, std::size_t bytes);
    // Size and delivered depth from the header alone; PLUGIN_OK or a PLUGIN_ERR_ value.
    std::int32_t (*info)(Bytes input, PluginPictureInfo& info);
    std::int32_t (*decode)(Bytes input, Picture& out, Progress& progress);
    // When not 0, GetPictureInfo reads no more than this many bytes of a file: enough for info.
    std::size_t infoBytes = 0;
    // Whether IsSupported also asks that a file name it is given has one of the patterns'
    // extensions, for formats whose first bytes say too little to tell them apart.
    bool nameRequired = false;
    // PLUGIN_FLAG_ bits of the plug-in.
    std::uint32_t flags = 0;
    // A picture for a thumbnail of at least minWidth x minHeight, with info of the whole picture;
    // without it GetThumbnail decodes the whole picture. Reports progress where it can.
    std::int32_t (*thumbnail)(Bytes input, int minWidth, int minHeight, PluginPictureInfo& info,
                              Picture& out, Progress& progress) = nullptr;
    // The memory the thumbnail call holds beside the file's bytes for a thumbnail of at least
    // minWidth x minHeight, from the first infoBytes of the file (all of it when 0) and the
    // whole picture's info; without it, a whole picture's worth and its reduced copy.
    std::uint64_t (*thumbnailCost)(Bytes head, const PluginPictureInfo& info, int minWidth,
                                   int minHeight) = nullptr;
    // When set (with infoBytes), a decode reads no more of a file than this: what the picture of
    // that head and info can need at most; 0 when its head does not tell.
    std::uint64_t (*neededBytes)(Bytes head, const PluginPictureInfo& info) = nullptr;
};

extern const Format ThisFormat;

} // namespace plugin
