// Playback of the decoded track through an SDL audio callback, and the clock.
// The callback thread and the demo thread share one small state under a mutex;
// the callback only copies samples and moves the clock's anchor.
#include "media/music_player.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>
#include <string_view>

#include "engine/asset_path.h"
#include "engine/log.h"
#include "media/mp3_decode.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPeriodFrames = 512;  // 11.6 ms at 44.1 kHz: the clock's coarse step before interpolation
constexpr double kUnbounded = std::numeric_limits<double>::infinity();

double seconds_between(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

}  // namespace

struct MusicPlayer::Playback {
    DecodedAudio audio;
    bool decoded = false;
    SDL_AudioDeviceID device = 0;
    bool audio_subsystem = false;
    int period_frames = kPeriodFrames;

    mutable std::mutex mutex;
    // Everything below is guarded by mutex.
    bool playing = false;
    long long next_frame = 0;  // the frame the callback copies next
    // The clock: heard position anchor_seconds at anchor_time, running on from
    // there for at most run_limit seconds until the next callback re-anchors it.
    double anchor_seconds = 0.0;
    Clock::time_point anchor_time = Clock::now();
    double run_limit = kUnbounded;
    mutable double last_position = 0.0;  // never returned smaller while playing

    void fill(Uint8* stream, int bytes);
    void open_device(AudioOutput output);
};

namespace {

void audio_callback(void* user, Uint8* stream, int bytes) {
    static_cast<MusicPlayer::Playback*>(user)->fill(stream, bytes);
}

}  // namespace

void MusicPlayer::Playback::fill(Uint8* stream, int bytes) {
    const int channels = audio.channels;
    const long long frames = bytes / static_cast<int>(sizeof(std::int16_t) * channels);
    std::lock_guard lock(mutex);
    const long long total = static_cast<long long>(audio.frames());
    const long long available = std::clamp(total - next_frame, 0LL, frames);
    std::memcpy(stream, audio.samples.data() + next_frame * channels,
                static_cast<std::size_t>(available) * channels * sizeof(std::int16_t));
    std::memset(stream + available * channels * sizeof(std::int16_t), 0,
                static_cast<std::size_t>(bytes) - available * channels * sizeof(std::int16_t));
    next_frame += frames;
    // What was just handed over is heard after this buffer and the one the
    // device is playing now: two periods of latency.
    const double rate = audio.sample_rate;
    anchor_seconds = static_cast<double>(next_frame - frames - period_frames) / rate;
    anchor_time = Clock::now();
    run_limit = static_cast<double>(frames) / rate;
}

void MusicPlayer::Playback::open_device(AudioOutput output) {
    if (output == AudioOutput::none || !decoded) return;
    const bool dummy_wanted = output == AudioOutput::sdl_dummy;
    if (dummy_wanted) SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    const bool initialised = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (dummy_wanted) SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    // Without sound the demo still runs, on the steady clock; a watcher
    // without a sound card is told why it is silent.
    auto no_sound = [&](const std::string& why) {
        if (!dummy_wanted) log_line("music: no sound (" + why + "); the demo keeps time by the clock");
    };
    if (!initialised) {
        no_sound(SDL_GetError());
        return;
    }

    const char* current = SDL_GetCurrentAudioDriver();
    const std::string_view driver = current ? current : "";
    // The dummy and disk drivers pace themselves with coarse sleeps and run
    // fast, so they make a poor clock for the real demo.
    const bool usable = dummy_wanted ? driver == "dummy" : driver != "dummy" && driver != "disk";
    if (usable) {
        SDL_AudioSpec wanted{};
        wanted.freq = audio.sample_rate;
        wanted.format = AUDIO_S16SYS;
        wanted.channels = static_cast<Uint8>(audio.channels);
        wanted.samples = kPeriodFrames;
        wanted.callback = audio_callback;
        wanted.userdata = this;
        SDL_AudioSpec obtained{};
        device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
        if (device != 0) period_frames = obtained.samples;
    }
    if (device != 0) {
        audio_subsystem = true;
        return;
    }
    const std::string why = usable ? SDL_GetError() : "the '" + std::string(driver) + "' audio driver plays nothing";
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    no_sound(why);
}

MusicPlayer::MusicPlayer(const std::string& path, AudioOutput output)
    : MusicPlayer(decode_mp3(asset_path(path)), output) {}

MusicPlayer::MusicPlayer(Mp3DecodeResult decoded, AudioOutput output) : playback_(std::make_unique<Playback>()) {
    playback_->decoded = decoded.ok();
    playback_->audio = std::move(decoded.audio);
    log_line(playback_->decoded ? "Song succesfully rendered!" : "mp3 rendering failed :(");
    playback_->open_device(output);
}

MusicPlayer::~MusicPlayer() {
    if (playback_->device != 0) SDL_CloseAudioDevice(playback_->device);
    if (playback_->audio_subsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void MusicPlayer::play() {
    Playback& p = *playback_;
    {
        std::lock_guard lock(p.mutex);
        if (p.playing) return;
        p.playing = true;
        p.anchor_time = Clock::now();
        p.last_position = p.anchor_seconds;
        // With a device the clock waits for the first callback to say what is heard.
        p.run_limit = p.device != 0 ? 0.0 : kUnbounded;
    }
    if (p.device != 0) SDL_PauseAudioDevice(p.device, 0);
}

void MusicPlayer::seek(double seconds) {
    Playback& p = *playback_;
    double s = seconds;
    if (p.decoded && s > duration()) s = duration();
    if (s < 0.0) s = 0.0;
    std::lock_guard lock(p.mutex);
    p.next_frame = p.decoded ? std::llround(s * p.audio.sample_rate) : 0;
    p.anchor_seconds = s;
    p.anchor_time = Clock::now();
    p.last_position = s;
    // Audio queued before the seek still plays out; the clock holds at the
    // target until the callback reports the new samples.
    p.run_limit = p.device != 0 ? 0.0 : kUnbounded;
}

double MusicPlayer::position() const {
    const Playback& p = *playback_;
    std::lock_guard lock(p.mutex);
    if (!p.playing) return p.anchor_seconds;
    const double run = std::min(seconds_between(p.anchor_time, Clock::now()), p.run_limit);
    p.last_position = std::max(p.last_position, p.anchor_seconds + run);
    return p.last_position;
}

double MusicPlayer::duration() const { return playback_->audio.seconds(); }

bool MusicPlayer::playing() const {
    std::lock_guard lock(playback_->mutex);
    return playback_->playing;
}

bool MusicPlayer::has_audio_device() const { return playback_->device != 0; }
