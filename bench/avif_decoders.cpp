// AVIF photos decoded to 8-bit RGB by libheif (the way the HEIF plug-in used to) and by libavif
// (the way it does now), one thread each, in interleaved rounds; run by bench/plugins_avif.sh.
#include <avif/avif.h>
#include <libheif/heif.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// All three handles start as null, so the cleanup at the end serves every exit: a step that fails
// leaves the later handles null and their release is skipped.
bool throughLibheif(const Bytes& file) {
    heif_context* ctx = heif_context_alloc();
    heif_image_handle* handle = nullptr;
    heif_image* image = nullptr;
    // The context reads straight from the caller's bytes, so the file has to outlive it; it does,
    // as the context is freed before the return.
    bool ok = heif_context_read_from_memory_without_copy(ctx, file.data(), file.size(), nullptr)
                      .code == heif_error_Ok &&
              heif_context_get_primary_image_handle(ctx, &handle).code == heif_error_Ok;
    if (ok) {
        heif_decoding_options* options = heif_decoding_options_alloc();
        // Pictures of 10 or 12 bits come out as 8-bit samples, the same depth that the libavif
        // path asks for.
        options->convert_hdr_to_8bit = 1;
        ok = heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGB,
                               options)
                 .code == heif_error_Ok;
        heif_decoding_options_free(options);
    }
    if (image)
        heif_image_release(image);
    if (handle)
        heif_image_handle_release(handle);
    heif_context_free(ctx);
    return ok;
}

bool throughLibavif(const Bytes& file) {
    avifDecoder* d = avifDecoderCreate();
    d->maxThreads = 1;
    // Each step needs the one before it: the source is set, the container parsed, then the first
    // frame decoded. The && stops at the first failure.
    bool ok = avifDecoderSetIOMemory(d, file.data(), file.size()) == AVIF_RESULT_OK &&
              avifDecoderParse(d) == AVIF_RESULT_OK && avifDecoderNextImage(d) == AVIF_RESULT_OK;
    if (ok) {
        avifRGBImage rgb;
        // The defaults come from the decoded image, including its depth, so depth and format are
        // overridden after this call and before the allocation, which sizes the rows from them.
        avifRGBImageSetDefaults(&rgb, d->image);
        rgb.depth = 8;
        rgb.format = AVIF_RGB_FORMAT_RGB;
        avifRGBImageAllocatePixels(&rgb);
        ok = avifImageYUVToRGB(d->image, &rgb) == AVIF_RESULT_OK;
        avifRGBImageFreePixels(&rgb);
    }
    // The decoder owns d->image, so it is destroyed only after the conversion.
    avifDecoderDestroy(d);
    return ok;
}

// A failed decode is reported, but its time still counts in the sum.
template <class Decode>
double secondsFor(const std::vector<Bytes>& files, Decode decode) {
    const auto start = std::chrono::steady_clock::now();
    for (const Bytes& f : files)
        if (!decode(f))
            std::fprintf(stderr, "a decode failed\n");
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Works on a copy, since sorting reorders it, and needs at least one value. Five rounds give index
// 2, the middle one.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    std::vector<Bytes> files;
    for (int i = 1; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        // The files are read into memory here, so no disk time enters the measurement.
        files.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (files.empty()) {
        std::fprintf(stderr, "usage: avif_decoders FILE.avif...\n");
        return 2;
    }
    heif_init(nullptr);
    std::vector<double> heif, avif;
    for (int round = 0; round < 5; ++round) {
        heif.push_back(secondsFor(files, throughLibheif));
        avif.push_back(secondsFor(files, throughLibavif));
    }
    std::printf("%zu files, medians of 5 rounds, one thread: libheif %.2f s, libavif %.2f s, "
                "libheif / libavif %.2f\n",
                files.size(), median(heif), median(avif), median(heif) / median(avif));
    return 0;
}
