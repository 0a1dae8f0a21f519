// Decoding pictures for textures, and decoding them ahead on a second thread.
#include "assets/picture.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <new>
#include <thread>

#include "assets/asset_path.h"
#include "platform/platform.h"

namespace {

constexpr std::uint32_t kOpaqueMagenta = 0xFFFF00FFu;  // ARGB

// Pictures decoded ahead on a second thread, by path, until taken.
struct Prefetched {
    bool done = false;
    bool ok = false;
    std::size_t index = 0;  // its place in the list
    DecodedPicture picture;
};

// The worker runs at most this many pictures ahead of the last one taken, so
// only a few decoded pictures wait; one the loads skip never holds it up.
constexpr std::size_t kPrefetchDepth = 6;

struct PicturePrefetch {
    std::mutex mutex;
    std::condition_variable decoded;
    std::map<std::string, Prefetched> pictures;
    // The entry the worker is decoding now (not its path: marking it must
    // allocate nothing), or null.
    const Prefetched* decoding = nullptr;
    std::size_t next_wanted = 0;  // one past the place of the last picture taken
    bool stop = false;
    std::thread worker;

    // Stops the worker at its next picture and waits for it.
    void join() {
        {
            const std::lock_guard lock(mutex);
            stop = true;
        }
        decoded.notify_all();
        if (worker.joinable()) worker.join();
        const std::lock_guard lock(mutex);
        stop = false;
    }
    ~PicturePrefetch() { join(); }
};

// Sets a reason where memory may have run out: without it, the caller's
// line still names the file.
void set_reason(std::string& why, const char* reason) noexcept {
    try {
        why = reason;
    } catch (...) {
        why.clear();
    }
}

PicturePrefetch& prefetch() {
    static PicturePrefetch state;
    return state;
}

}  // namespace

bool decode_picture_now(const std::string& path, DecodedPicture& picture) {
    // Whatever fails here fails this picture alone, also on the prefetching
    // thread, where an exception would end the process.
    try {
        platform::Picture decoded;
        if (!platform::decode_picture(asset_path(path), decoded, picture.why)) return false;
        // Flipped in place: a large picture is held once, not twice.
        const std::size_t row = static_cast<std::size_t>(decoded.width);
        for (int top = 0, bottom = decoded.height - 1; top < bottom; ++top, --bottom)
            std::swap_ranges(decoded.pixels.begin() + static_cast<std::ptrdiff_t>(top * row),
                             decoded.pixels.begin() + static_cast<std::ptrdiff_t>((top + 1) * row),
                             decoded.pixels.begin() + static_cast<std::ptrdiff_t>(bottom * row));
        std::replace(decoded.pixels.begin(), decoded.pixels.end(), kOpaqueMagenta, 0u);
        picture.width = decoded.width;
        picture.height = decoded.height;
        picture.pixels = std::move(decoded.pixels);
        return true;
    } catch (const std::bad_alloc&) {
        set_reason(picture.why, "there is not enough memory to decode it");
    } catch (const std::exception& error) {
        set_reason(picture.why, error.what());
    }
    picture.width = picture.height = 0;
    picture.pixels = {};
    return false;
}

bool decode_picture(const std::string& path, DecodedPicture& picture) {
    PicturePrefetch& state = prefetch();
    std::unique_lock lock(state.mutex);
    const auto found = state.pictures.find(path);
    if (found == state.pictures.end()) {
        lock.unlock();
        return decode_picture_now(path, picture);
    }
    state.next_wanted = std::max(state.next_wanted, found->second.index + 1);
    if (!found->second.done && state.decoding != &found->second) {
        // The worker has not begun it: decode here rather than wait.
        state.pictures.erase(found);
        lock.unlock();
        state.decoded.notify_all();
        return decode_picture_now(path, picture);
    }
    state.decoded.wait(lock, [&] { return found->second.done; });
    const bool ok = found->second.ok;
    picture = std::move(found->second.picture);
    state.pictures.erase(found);
    lock.unlock();
    state.decoded.notify_all();
    return ok;
}

void prefetch_pictures(std::vector<std::string> paths) {
    PicturePrefetch& state = prefetch();
    state.join();
    {
        const std::lock_guard lock(state.mutex);
        state.next_wanted = 0;
        for (std::size_t i = 0; i < paths.size(); ++i)
            if (const auto [entry, added] = state.pictures.try_emplace(paths[i]); added) entry->second.index = i;
    }
    state.worker = std::thread([&state, paths = std::move(paths)] {
        for (std::size_t i = 0; i < paths.size(); ++i) {
            const std::string& path = paths[i];
            DecodedPicture picture;
            {
                std::unique_lock lock(state.mutex);
                state.decoded.wait(lock, [&] { return state.stop || i < state.next_wanted + kPrefetchDepth; });
                // Loading ends at a termination request: decode nothing more for it.
                if (state.stop || platform::termination_requested()) return;
                const auto found = state.pictures.find(path);
                if (found == state.pictures.end() || found->second.done) continue;
                state.decoding = &found->second;
            }
            const bool ok = decode_picture_now(path, picture);
            {
                const std::lock_guard lock(state.mutex);
                state.decoding = nullptr;
                if (auto found = state.pictures.find(path); found != state.pictures.end() && !found->second.done) {
                    found->second.ok = ok;
                    found->second.picture = std::move(picture);
                    found->second.done = true;
                }
            }
            state.decoded.notify_all();
        }
    });
}

void drop_prefetched_pictures() {
    PicturePrefetch& state = prefetch();
    state.join();
    const std::lock_guard lock(state.mutex);
    state.pictures.clear();
}
