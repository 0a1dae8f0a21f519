// Picture decoding through SDL_image.
#include <SDL.h>
#include <SDL_image.h>

#include <cstring>

#include "platform/platform.h"

namespace platform {

bool decode_picture(const std::string& file, Picture& picture) {
    SDL_Surface* loaded = IMG_Load(file.c_str());
    if (!loaded) return false;
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    if (!argb) return false;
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
    }
    SDL_FreeSurface(argb);
    return has_pixels;
}

// SDL_image loads its codecs on first use as well; starting them with the
// window keeps that cost out of the first picture.
void start_picture_decoding() { IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG | IMG_INIT_TIF); }

void stop_picture_decoding() { IMG_Quit(); }

}  // namespace platform
