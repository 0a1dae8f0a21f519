// Sound output: the desktop's sound server directly where there is one
// (it says how much is queued), else an SDL audio device.
#include <SDL.h>
#include <dlfcn.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/platform.h"
#ifdef VELMORA_HAVE_PULSE
#include "platform/sdl/pulse_output.h"
#endif

struct platform::AudioStream {
    AudioFill fill;
    int channels = 0;
    int period_frames = 0;
    SDL_AudioDeviceID device = 0;
#ifdef VELMORA_HAVE_PULSE
    PulseOutput* pulse = nullptr;
#endif
};

namespace {

constexpr int kPeriodFrames = 512;  // 11.6 ms at 44.1 kHz: the clock's coarse step before interpolation

void audio_callback(void* user, Uint8* samples, int bytes) {
    auto& stream = *static_cast<platform::AudioStream*>(user);
    const int frame_bytes = static_cast<int>(sizeof(std::int16_t)) * stream.channels;
    // SDL cannot say how much is queued below it: on the sound servers it
    // drives, about one more period.
    stream.fill(reinterpret_cast<std::int16_t*>(samples), static_cast<std::size_t>(bytes / frame_bytes),
                stream.period_frames);
}

void ignore_alsa_message(const char*, int, const char*, int, const char*, ...) {}

// ALSA's library writes its own error lines to standard error when it finds
// no sound card (three or more at every start); the player says once, in
// its own words, that there is no sound. SDL loads the library by name, so
// the handler set here, in the same loaded copy, holds for SDL too.
void silence_alsa_messages() {
    static const bool silenced = [] {
        void* library = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
        if (library == nullptr) return false;
        using ErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
        using SetHandler = int (*)(ErrorHandler);
        const auto set_handler = reinterpret_cast<SetHandler>(dlsym(library, "snd_lib_error_set_handler"));
        return set_handler != nullptr && set_handler(ignore_alsa_message) == 0;
    }();
    (void)silenced;
}

// SDL's audio stays up once started: quitting it waits up to 0.1 s for its
// device-watching thread, at every failed open and every close. It starts
// again only when another driver is wanted than the one it runs.
bool start_sdl_audio(bool dummy) {
    const char* named = std::getenv("SDL_AUDIODRIVER");
    const std::string wanted = dummy ? "dummy" : (named != nullptr ? named : "");
    if (SDL_WasInit(SDL_INIT_AUDIO) != 0) {
        const char* current = SDL_GetCurrentAudioDriver();
        const std::string running = current != nullptr ? current : "";
        if (wanted.empty() ? running != "dummy" : running == wanted) return true;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    if (dummy) SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    else silence_alsa_messages();
    const bool started = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (dummy) SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    return started;
}

// The sound server directly, unless SDL was told to use another driver.
bool open_pulse(platform::AudioStream& stream, int sample_rate, platform::AudioLost lost, std::string& why,
                bool& silent) {
    silent = false;
#ifdef VELMORA_HAVE_PULSE
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    if (driver != nullptr && *driver != '\0' && std::string_view(driver) != "pulseaudio") return false;
    stream.pulse = open_pulse_output(sample_rate, stream.channels, stream.fill, std::move(lost), why, silent);
    return stream.pulse != nullptr;
#else
    (void)stream, (void)sample_rate, (void)lost, (void)why;
    return false;
#endif
}

}  // namespace

namespace platform {

AudioStream* open_audio_stream(int sample_rate, int channels, AudioDevice device, AudioFill fill, AudioLost lost,
                               std::string& why) {
    auto* stream = new AudioStream;
    stream->fill = std::move(fill);
    stream->channels = channels;
    stream->period_frames = kPeriodFrames;
    const bool dummy_wanted = device == AudioDevice::dummy;
    bool silent = false;  // the server answered nothing
    if (!dummy_wanted && open_pulse(*stream, sample_rate, std::move(lost), why, silent)) return stream;
    // SDL's own PulseAudio driver would wait on that server for ever.
    if (silent) {
        delete stream;
        return nullptr;
    }
    if (!start_sdl_audio(dummy_wanted)) {
        why = SDL_GetError();
        delete stream;
        return nullptr;
    }

    const char* current = SDL_GetCurrentAudioDriver();
    const std::string_view driver = current ? current : "";
    // The dummy and disk drivers pace themselves with coarse sleeps and run
    // fast, so they make a poor clock for the real demo.
    const bool usable = dummy_wanted ? driver == "dummy" : driver != "dummy" && driver != "disk";
    if (usable) {
        SDL_AudioSpec wanted{};
        wanted.freq = sample_rate;
        wanted.format = AUDIO_S16SYS;
        wanted.channels = static_cast<Uint8>(channels);
        wanted.samples = kPeriodFrames;
        wanted.callback = audio_callback;
        wanted.userdata = stream;
        SDL_AudioSpec obtained{};
        stream->device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
        if (stream->device != 0) stream->period_frames = obtained.samples;
    }
    if (stream->device != 0) return stream;
    why = usable ? SDL_GetError() : "the '" + std::string(driver) + "' audio driver plays nothing";
    delete stream;
    return nullptr;
}

// The sound server's stream always runs (fill gives silence while paused);
// an SDL device starts paused.
void run_audio_stream(AudioStream* stream, bool running) {
    if (stream && stream->device != 0) SDL_PauseAudioDevice(stream->device, running ? 0 : 1);
}

void close_audio_stream(AudioStream* stream) {
    if (!stream) return;
#ifdef VELMORA_HAVE_PULSE
    close_pulse_output(stream->pulse);
#endif
    if (stream->device != 0) SDL_CloseAudioDevice(stream->device);
    delete stream;
}

}  // namespace platform
