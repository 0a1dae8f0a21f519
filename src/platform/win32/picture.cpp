// Picture decoding through the GDI+ flat API: PNG, JPEG, TIFF and whatever
// else the system's codecs read. GDI+ runs while someone holds it: the
// engine from start-up to shut-down, and each decode for its own length,
// so a decode on a second thread never meets a GDI+ that was shut down.
#include "platform/win32/media_path.h"

#include <objidl.h>  // what WIN32_LEAN_AND_MEAN leaves out and GDI+ needs

#include <algorithm>
// GDI+'s headers use min and max, which NOMINMAX takes away as macros.
namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus
#include <gdiplus.h>

#include <cstring>
#include <iterator>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "platform/picture_claim.h"
#include "platform/platform.h"

namespace {

namespace gdip = Gdiplus::DllExports;

std::mutex gdiplus_mutex;
int gdiplus_users = 0;  // guarded by gdiplus_mutex
ULONG_PTR gdiplus_token = 0;

// Holds GDI+ for one decode.
struct GdiplusHold {
    GdiplusHold() { platform::start_picture_decoding(); }
    ~GdiplusHold() { platform::stop_picture_decoding(); }
    GdiplusHold(const GdiplusHold&) = delete;
    GdiplusHold& operator=(const GdiplusHold&) = delete;
};

// The name of a GDI+ status, for the reason a picture did not load.
std::string status_name(Gdiplus::Status status) {
    static const char* const kNames[] = {
        "Ok", "GenericError", "InvalidParameter", "OutOfMemory", "ObjectBusy", "InsufficientBuffer",
        "NotImplemented", "Win32Error", "WrongState", "Aborted", "FileNotFound", "ValueOverflow", "AccessDenied",
        "UnknownImageFormat", "FontFamilyNotFound", "FontStyleNotFound", "NotTrueTypeFont",
        "UnsupportedGdiplusVersion", "GdiplusNotInitialized", "PropertyNotFound", "PropertyNotSupported",
    };
    const auto index = static_cast<std::size_t>(status);
    return "GDI+ status " + (index < std::size(kNames) ? std::string(kNames[index]) : std::to_string(index));
}

// The reason to refuse the file from its header before GDI+ decodes all of
// it (which it does as it opens the file); empty when it may go ahead.
std::string claim_fault(const std::wstring& file) {
    const HANDLE opened = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (opened == INVALID_HANDLE_VALUE) return {};  // GDI+ says why
    LARGE_INTEGER size{};
    std::vector<unsigned char> start(platform::kPictureClaimStart);
    DWORD read = 0;
    const bool known = GetFileSizeEx(opened, &size) &&
                       ReadFile(opened, start.data(), static_cast<DWORD>(start.size()), &read, nullptr);
    CloseHandle(opened);
    return known ? platform::picture_claim_fault(start.data(), read, static_cast<std::uint64_t>(size.QuadPart))
                 : std::string();
}

}  // namespace

namespace platform {

void start_picture_decoding() {
    const std::lock_guard lock(gdiplus_mutex);
    if (gdiplus_users++ > 0) return;
    const Gdiplus::GdiplusStartupInput input;
    if (Gdiplus::GdiplusStartup(&gdiplus_token, &input, nullptr) != Gdiplus::Ok) gdiplus_token = 0;
}

void stop_picture_decoding() {
    const std::lock_guard lock(gdiplus_mutex);
    if (gdiplus_users == 0 || --gdiplus_users > 0) return;
    if (gdiplus_token != 0) Gdiplus::GdiplusShutdown(gdiplus_token);
    gdiplus_token = 0;
}

bool decode_picture(const std::string& file, Picture& picture, std::string& why) {
    picture = {};
    why.clear();
    const std::wstring wide = media::wide_path(file);
    if (wide.empty()) {
        why = "the name is not UTF-8";
        return false;
    }
    why = claim_fault(wide);
    if (!why.empty()) return false;
    const GdiplusHold hold;
    Gdiplus::GpBitmap* bitmap = nullptr;
    if (const Gdiplus::Status status = gdip::GdipCreateBitmapFromFile(wide.c_str(), &bitmap); status != Gdiplus::Ok) {
        if (bitmap) gdip::GdipDisposeImage(bitmap);
        why = status_name(status);
        return false;
    }
    UINT width = 0, height = 0;
    gdip::GdipGetImageWidth(bitmap, &width);
    gdip::GdipGetImageHeight(bitmap, &height);
    // GDI+ converts every source format (paletted, grey, without alpha:
    // opaque) to these 0xAARRGGBB words while it locks.
    Gdiplus::BitmapData locked{};
    const Gdiplus::GpRect whole(0, 0, static_cast<INT>(width), static_cast<INT>(height));
    const bool has_pixels = width > 0 && height > 0;
    const Gdiplus::Status lock =
        has_pixels ? gdip::GdipBitmapLockBits(bitmap, &whole, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &locked)
                   : Gdiplus::Ok;
    const bool ok = has_pixels && lock == Gdiplus::Ok;
    if (!has_pixels)
        why = "it holds no pixels";
    else if (!ok)
        why = status_name(lock);
    bool copied = false;
    if (ok) {
        try {
            picture.pixels.resize(static_cast<std::size_t>(locked.Width) * locked.Height);
            picture.width = static_cast<int>(locked.Width);
            picture.height = static_cast<int>(locked.Height);
            const auto* rows = static_cast<const unsigned char*>(locked.Scan0);
            for (UINT y = 0; y < locked.Height; ++y)
                std::memcpy(picture.pixels.data() + static_cast<std::size_t>(y) * locked.Width,
                            rows + static_cast<std::ptrdiff_t>(y) * locked.Stride,
                            static_cast<std::size_t>(locked.Width) * 4);
            copied = true;
        } catch (const std::bad_alloc&) {
            picture = {};
            why = "there is not enough memory for its " + std::to_string(width) + "x" + std::to_string(height) +
                  " pixels";
        }
        gdip::GdipBitmapUnlockBits(bitmap, &locked);
    }
    gdip::GdipDisposeImage(bitmap);
    return copied;
}

}  // namespace platform
