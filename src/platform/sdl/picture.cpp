// Picture decoding: PNG through libpng with our own error handler, so its
// reason comes back to the caller instead of going to stderr; JPEG, TIFF
// and the rest through SDL_image.
#include <SDL.h>
#include <SDL_image.h>
#include <png.h>

#include <sys/stat.h>

#include <csetjmp>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <new>
#include <system_error>
#include <vector>

#include "platform/picture_claim.h"
#include "platform/platform.h"

namespace {

// The largest side every OpenGL 4.5 context takes as a texture.
constexpr png_uint_32 kLargestSide = 16384;

struct PngFailure {
    std::jmp_buf jump;
    std::string why;
};

[[noreturn]] void png_failed(png_structp png, png_const_charp message) {
    auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
    failure->why = message;
    std::longjmp(failure->jump, 1);
}

// Warnings are printed as libpng's default handler prints them: the file
// still loads.
void png_warned(png_structp, png_const_charp message) { std::fprintf(stderr, "libpng warning: %s\n", message); }

// Decodes the open PNG file the way SDL_image reads it (no gamma, 16-bit
// samples cut to 8, palette and transparency expanded) straight into
// 0xAARRGGBB words.
bool decode_png(std::FILE* file, platform::Picture& picture, std::string& why) {
    PngFailure failure;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &failure, png_failed, png_warned);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        why = "out of memory";
        return false;
    }
    if (setjmp(failure.jump)) {
        png_destroy_read_struct(&png, &info, nullptr);
        picture = {};
        why = failure.why;
        return false;
    }
    png_init_io(png, file);
    // A header may claim any size: larger than any texture is refused before
    // its rows are allocated.
    png_set_user_limits(png, kLargestSide, kLargestSide);
    png_read_info(png, info);
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_bgr(png);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    picture.width = static_cast<int>(width);
    picture.height = static_cast<int>(height);
    try {
        picture.pixels.resize(static_cast<std::size_t>(width) * height);
    } catch (const std::bad_alloc&) {
        png_destroy_read_struct(&png, &info, nullptr);
        picture = {};
        why = "there is not enough memory for its " + std::to_string(width) + "x" + std::to_string(height) + " pixels";
        return false;
    }
    // Row by row: no local that longjmp could leave half-made.
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < height; ++y)
            png_read_row(png, reinterpret_cast<png_bytep>(picture.pixels.data() + static_cast<std::size_t>(y) * width),
                         nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

bool decode_with_sdl_image(const std::string& file, platform::Picture& picture, std::string& why) {
    SDL_Surface* loaded = IMG_Load(file.c_str());
    if (!loaded) {
        why = IMG_GetError();
        return false;
    }
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    if (!argb) {
        why = SDL_GetError();
        return false;
    }
    const bool has_pixels = argb->w > 0 && argb->h > 0;
    if (has_pixels) {
        picture.width = argb->w;
        picture.height = argb->h;
        picture.pixels.resize(static_cast<std::size_t>(argb->w) * static_cast<std::size_t>(argb->h));
        SDL_LockSurface(argb);
        const auto* source = static_cast<const unsigned char*>(argb->pixels);
        for (int y = 0; y < argb->h; ++y)
            std::memcpy(picture.pixels.data() + static_cast<std::size_t>(y) * argb->w,
                        source + static_cast<std::size_t>(y) * argb->pitch, static_cast<std::size_t>(argb->w) * 4);
        SDL_UnlockSurface(argb);
    } else {
        why = "it holds no pixels";
    }
    SDL_FreeSurface(argb);
    return has_pixels;
}

}  // namespace

namespace platform {

bool decode_picture(const std::string& file, Picture& picture, std::string& why) {
    picture = {};
    why.clear();
    std::FILE* opened = std::fopen(file.c_str(), "rb");
    if (!opened) {
        why = std::error_code(errno, std::generic_category()).message();
        return false;
    }
    std::vector<unsigned char> start(kPictureClaimStart);
    start.resize(std::fread(start.data(), 1, start.size(), opened));
    const bool png = start.size() >= 8 && png_sig_cmp(start.data(), 0, 8) == 0;
    struct stat status {};
    why = fstat(fileno(opened), &status) == 0
              ? picture_claim_fault(start.data(), start.size(), static_cast<std::uint64_t>(status.st_size))
              : std::string();
    if (!why.empty()) {
        std::fclose(opened);
        return false;
    }
    if (png) {
        std::rewind(opened);
        const bool ok = decode_png(opened, picture, why);
        std::fclose(opened);
        return ok;
    }
    std::fclose(opened);
    return decode_with_sdl_image(file, picture, why);
}

// SDL_image loads its codecs on first use as well; starting them with the
// window keeps that cost out of the first picture. PNG is ours, not its.
void start_picture_decoding() { IMG_Init(IMG_INIT_JPG | IMG_INIT_TIF); }

void stop_picture_decoding() { IMG_Quit(); }

}  // namespace platform
