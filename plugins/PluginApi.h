/*
 * Interface between Lumicade and its import plug-ins.
 *
 * An import plug-in is a shared object in the program folder. It exports the plain C functions
 * below (fixed-width types only, no C++ across the boundary). The host loads it with dlopen by
 * full path, checks PluginApiVersion() first and then calls:
 *
 *   GetPluginInfo   identification texts;
 *   IsSupported     whether the plug-in reads a file, judged from its first bytes;
 *   GetPictureInfo  size and depth of a picture from its header;
 *   GetPicture      the decoded picture as two memory handles: a bitmap description (40-byte
 *                   information header, then the colour table) and the pixel rows (bottom row
 *                   first, rows padded to 4 bytes, as the description says).
 *
 * Three entry points are optional (a plug-in without them is used as before):
 *
 *   GetPluginFlags  PLUGIN_FLAG_ bits: whether the host may call the plug-in from several
 *                   threads at once, and whether GetPictureInfo tells the whole description;
 *   GetThumbnail    a picture for a thumbnail: what the file already holds (an embedded preview,
 *                   a thumbnail image) or a reduced decode, where that is large enough;
 *   GetThumbnailCost  the memory GetThumbnail will hold for a file, so that a host running
 *                   several at once can keep within a budget.
 *
 * Memory handles are allocated by the plug-in and belong to the caller once GetPicture returns;
 * the caller reads them through PluginLockMemory and gives each back with PluginFreeMemory of the
 * same plug-in, so memory never crosses allocators.
 *
 * Input: flags PLUGIN_INPUT_FILE (source is a NUL-terminated path, offsetOrLength the position of
 * the picture in the file) or PLUGIN_INPUT_MEMORY (source points at the bytes, offsetOrLength is
 * their count).
 *
 * Results: PLUGIN_OK (0) or one of the non-zero PLUGIN_ERR_ values. Every file, however damaged,
 * gets a result; a plug-in never crashes or reads outside its input on any input.
 */
#ifndef LUMICADE_PLUGIN_API_H
#define LUMICADE_PLUGIN_API_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define PLUGIN_API_VERSION 2
#define PLUGIN_INTERFACE_ID "LUMICADE-IMPORT-1"

#if defined(__GNUC__)
#define PLUGIN_EXPORT __attribute__((visibility("default")))
#else
#define PLUGIN_EXPORT
#endif

enum {
    PLUGIN_OK = 0,
    PLUGIN_ERR_ABORTED = 1,        /* the progress callback asked to stop */
    PLUGIN_ERR_UNKNOWN_FORMAT = 2, /* not a file of this plug-in */
    PLUGIN_ERR_CORRUPT = 3,        /* damaged or truncated data */
    PLUGIN_ERR_NO_MEMORY = 4,      /* too large, or memory ran out */
    PLUGIN_ERR_READ = 5,           /* the file cannot be opened or read */
    PLUGIN_ERR_ARGUMENT = 6,       /* a null pointer or an unknown flag */
    PLUGIN_ERR_UNSUPPORTED = 7     /* a variant of the format this plug-in does not read */
};

enum { PLUGIN_INPUT_FILE = 0, PLUGIN_INPUT_MEMORY = 1 };

/* Indexes of GetPluginInfo. */
enum {
    PLUGIN_INFO_INTERFACE = 0, /* PLUGIN_INTERFACE_ID */
    PLUGIN_INFO_NAME = 1,      /* a one-line description of the plug-in */
    PLUGIN_INFO_PATTERNS = 2,  /* file patterns, separated by ';' ("*.tga") */
    PLUGIN_INFO_FORMAT = 3     /* name of the format */
};

/* Bits of GetPluginFlags. */
enum {
    /* Every entry point may run on several threads at once. */
    PLUGIN_FLAG_THREAD_SAFE = 1,
    /* GetPicture delivers 24-bit pictures without a colour table, of the size and densities
     * GetPictureInfo tells: the description follows from the information alone. */
    PLUGIN_FLAG_INFO_DESCRIBES = 2
};

/* Picture information: 26 bytes, no padding. */
#pragma pack(push, 1)
typedef struct PluginPictureInfo {
    int32_t left; /* position of the picture as the file gives it */
    int32_t top;
    int32_t width; /* pixels */
    int32_t height;
    uint16_t xDensity; /* pixels per inch; 0 when the file gives none */
    uint16_t yDensity;
    uint16_t colourDepth; /* bits per pixel of the picture GetPicture delivers */
    uint32_t textInfo;    /* reserved for text information; 0 in this version */
} PluginPictureInfo;
#pragma pack(pop)

/* A block of memory owned by a plug-in until it is given back. */
typedef struct PluginMemory* PluginHandle;

/* Progress of GetPicture and GetThumbnail: done out of total; a non-zero answer stops the
 * decode, which then answers PLUGIN_ERR_ABORTED. */
typedef int32_t (*PluginProgress)(int32_t done, int32_t total, intptr_t userData);

/* PLUGIN_API_VERSION of the plug-in; the host calls nothing else when it differs. */
typedef int32_t (*PluginApiVersionFn)(void);

/* Copies text number infoNo (NUL-terminated, cut to bufferBytes - 1 bytes) into buffer and
 * answers the number of bytes copied; 0 for an unknown number. */
typedef int32_t (*GetPluginInfoFn)(int32_t infoNo, char* buffer, int32_t bufferBytes);

/* Non-zero when the plug-in reads the file; head holds its first headBytes bytes (the host gives
 * up to 2048). fileName may be used for the extension; it need not be opened. */
typedef int32_t (*IsSupportedFn)(const char* fileName, const uint8_t* head, uint32_t headBytes);

typedef int32_t (*GetPictureInfoFn)(const void* source, int64_t offsetOrLength, uint32_t flags,
                                    PluginPictureInfo* info);

/* On PLUGIN_OK *description and *bits hold new handles for the caller; otherwise both are 0. */
typedef int32_t (*GetPictureFn)(const void* source, int64_t offsetOrLength, uint32_t flags,
                                PluginHandle* description, PluginHandle* bits,
                                PluginProgress progress, intptr_t userData);

/* The address of the handle's bytes and their count (0 and 0 for a null handle). */
typedef void* (*PluginLockMemoryFn)(PluginHandle handle, uint64_t* bytes);

/* Gives a handle back; a null handle is ignored. */
typedef void (*PluginFreeMemoryFn)(PluginHandle handle);

/* Optional: the plug-in's PLUGIN_FLAG_ bits; a plug-in without it has none. */
typedef uint32_t (*GetPluginFlagsFn)(void);

/* Optional: a picture for a thumbnail of at least minWidth x minHeight pixels, as GetPicture
 * delivers pictures: one the file holds or a reduced decode when that is at least as large (or
 * as large as the picture itself), else the whole picture; either reduced by the largest whole
 * factor that keeps it at least minWidth x minHeight. *info describes the whole picture as
 * GetPictureInfo does, whatever the delivered picture's size. progress may be 0. */
typedef int32_t (*GetThumbnailFn)(const void* source, int64_t offsetOrLength, uint32_t flags,
                                  int32_t minWidth, int32_t minHeight, PluginPictureInfo* info,
                                  PluginHandle* description, PluginHandle* bits,
                                  PluginProgress progress, intptr_t userData);

/* Optional: the picture information as GetPictureInfo gives it, and about how many bytes
 * GetThumbnail holds at its peak for the same file and size: the file's bytes, the library's
 * buffers and the pictures it makes. Reads no more of the file than GetPictureInfo. */
typedef int32_t (*GetThumbnailCostFn)(const void* source, int64_t offsetOrLength, uint32_t flags,
                                      int32_t minWidth, int32_t minHeight, PluginPictureInfo* info,
                                      uint64_t* bytes);

#ifdef LUMICADE_PLUGIN_IMPLEMENTATION
/* Declarations a plug-in defines. */
PLUGIN_EXPORT int32_t PluginApiVersion(void);
PLUGIN_EXPORT int32_t GetPluginInfo(int32_t infoNo, char* buffer, int32_t bufferBytes);
PLUGIN_EXPORT int32_t IsSupported(const char* fileName, const uint8_t* head, uint32_t headBytes);
PLUGIN_EXPORT int32_t GetPictureInfo(const void* source, int64_t offsetOrLength, uint32_t flags,
                                     PluginPictureInfo* info);
PLUGIN_EXPORT int32_t GetPicture(const void* source, int64_t offsetOrLength, uint32_t flags,
                                 PluginHandle* description, PluginHandle* bits,
                                 PluginProgress progress, intptr_t userData);
PLUGIN_EXPORT void* PluginLockMemory(PluginHandle handle, uint64_t* bytes);
PLUGIN_EXPORT void PluginFreeMemory(PluginHandle handle);
PLUGIN_EXPORT uint32_t GetPluginFlags(void);
PLUGIN_EXPORT int32_t GetThumbnail(const void* source, int64_t offsetOrLength, uint32_t flags,
                                   int32_t minWidth, int32_t minHeight, PluginPictureInfo* info,
                                   PluginHandle* description, PluginHandle* bits,
                                   PluginProgress progress, intptr_t userData);
PLUGIN_EXPORT int32_t GetThumbnailCost(const void* source, int64_t offsetOrLength, uint32_t flags,
                                       int32_t minWidth, int32_t minHeight, PluginPictureInfo* info,
                                       uint64_t* bytes);
#endif

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
static_assert(sizeof(PluginPictureInfo) == 26, "the record has no padding");
#endif

#endif /* LUMICADE_PLUGIN_API_H */
