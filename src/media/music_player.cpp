// Playback of the decoded track through the platform's sound stream, or of
// the file by the system itself where it plays files, and the clock. The
// stream's thread and the demo thread share one small state under a mutex;
// the stream's thread only copies samples and moves the clock's anchor.
#include "media/music_player.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>

#include "assets/asset_path.h"
#include "base/log.h"
#include "media/mp3_decode.h"
#include "platform/platform.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kCatchUp = 0.001;  // seconds
constexpr double kUnbounded = std::numeric_limits<double>::infinity();

double seconds_between(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// Where the system plays the file itself, the sound device gets the file,
// not decoded samples.
bool plays_from_file(AudioOutput output) { return output == AudioOutput::device && platform::plays_music_files(); }

// Reported positions this close to the end mean the track has ended.
constexpr double kEndMargin = 0.05;  // seconds

}  // namespace

struct MusicPlayer::Playback {
    DecodedAudio audio;  // the samples, unless source decodes them as they play
    platform::MusicStream* source = nullptr;
    long long total_frames = 0;
    bool decoded = false;
    platform::AudioStream* stream = nullptr;
    platform::Track* track = nullptr;  // the system plays the file itself; no stream then
    std::string file;                  // what plays, for the line that says where it ends
    double least_length = 0.0;         // seeks reach this far on a shorter track

    mutable std::mutex mutex;
    // Everything below is guarded by mutex.
    bool playing = false;
    long long next_frame = 0;  // the frame the callback copies next
    long long moves = 0;  // counts plays, pauses and seeks
    // The clock: heard position anchor_seconds at anchor_time, running on from
    // there for at most run_limit seconds until the next callback re-anchors it.
    double anchor_seconds = 0.0;
    Clock::time_point anchor_time = Clock::now();
    double run_limit = kUnbounded;
    bool device_lost = false;  // the device stopped for good; the steady clock goes on
    mutable bool loss_unreported = false;  // told on the demo thread, at its next read
    mutable double last_position = 0.0;  // never returned smaller while playing
    mutable Clock::time_point last_read = Clock::now();  // when last_position was set
    // Where the sound stops, once known: the end of the samples, or earlier
    // where they did not decode, or where the system's playback ended.
    mutable double sound_end = kUnbounded;
    mutable bool end_told = false;

    bool has_device() const;
    bool device_clock() const;  // with the mutex held
    double track_clock(Clock::time_point now) const;  // with the mutex held, while playing
    bool end_heard() const;  // with the mutex held: a device played up to sound_end, not yet said
    void lose_device();
    void fill(std::int16_t* samples, long long frames, long long queued_frames);
    void open_device(AudioOutput output);
};

bool MusicPlayer::Playback::has_device() const { return stream != nullptr; }

void MusicPlayer::Playback::fill(std::int16_t* samples, long long frames, long long queued_frames) {
    const int channels = audio.channels;
    long long first = 0;
    long long moves_before = 0;
    {
        std::lock_guard lock(mutex);
        if (!playing) {
            std::memset(samples, 0, static_cast<std::size_t>(frames * channels) * sizeof(std::int16_t));
            return;
        }
        first = next_frame;
        next_frame += frames;
        moves_before = moves;
    }
    // Decoding happens outside the lock, so the demo's reads of the clock
    // never wait for it.
    long long available = std::clamp(total_frames - first, 0LL, frames);
    if (source != nullptr)
        available = static_cast<long long>(
            platform::read_music_stream(source, first, samples, static_cast<std::size_t>(available)));
    else
        std::memcpy(samples, audio.samples.data() + first * channels,
                    static_cast<std::size_t>(available * channels) * sizeof(std::int16_t));
    const long long wanted = std::clamp(total_frames - first, 0LL, frames);
    std::memset(samples + available * channels, 0,
                static_cast<std::size_t>((frames - available) * channels) * sizeof(std::int16_t));
    std::lock_guard lock(mutex);
    // A file damaged or cut short since it was opened: its sound ends here.
    if (available < wanted) sound_end = std::min(sound_end, static_cast<double>(first + available) / audio.sample_rate);
    // A pause or seek while decoding has set the clock itself; these samples
    // no longer say what is heard.
    if (!playing || moves != moves_before) return;
    // Heard now: the frame queued_frames before these; it runs on while the
    // queue plays out, unless the next fill re-anchors it first.
    const double rate = audio.sample_rate;
    anchor_seconds = static_cast<double>(first - queued_frames) / rate;
    anchor_time = Clock::now();
    run_limit = static_cast<double>(queued_frames + frames) / rate;
}

bool MusicPlayer::Playback::device_clock() const { return has_device() && !device_lost; }

// Without callbacks the clock would stop for good: it runs on, steadily,
// from what was heard last, and the demo still ends.
void MusicPlayer::Playback::lose_device() {
    std::lock_guard lock(mutex);
    device_lost = true;
    if (playing) {
        anchor_seconds = last_position;
        anchor_time = last_read;
    }
    run_limit = kUnbounded;
    loss_unreported = true;
}

void MusicPlayer::Playback::open_device(AudioOutput output) {
    if (output == AudioOutput::none || !decoded) return;
    const bool dummy_wanted = output == AudioOutput::sdl_dummy;
    // Without sound the demo still runs, on the steady clock; a watcher
    // without a sound card is told why it is silent.
    auto no_sound = [&](const std::string& why) {
        if (!dummy_wanted) log_line("music: no sound (" + why + "); the demo keeps time by the clock");
    };
    std::string why;
    stream = platform::open_audio_stream(
        audio.sample_rate, audio.channels, dummy_wanted ? platform::AudioDevice::dummy : platform::AudioDevice::system,
        [this](std::int16_t* samples, std::size_t frames, long long queued) {
            fill(samples, static_cast<long long>(frames), queued);
        },
        [this] { lose_device(); }, why);
    if (!stream) no_sound(why);
}

// A track ends where the system says, or where its playback stopped short
// of that (a file cut short or damaged): the clock runs on steadily from there.
double MusicPlayer::Playback::track_clock(Clock::time_point now) const {
    const double reported = platform::track_position(track);
    const double length = platform::track_duration(track);
    const bool ended = platform::track_ended(track);
    if (!ended && reported < length - kEndMargin) return reported;
    // Once playback ended the system may report the length the file states
    // (Wine does) rather than where the sound stopped: the clock's last
    // reading, taken while the sound still played, is where it stopped.
    sound_end = std::min(sound_end, ended ? std::min(reported, last_position) : length);
    return last_position + seconds_between(last_read, now);
}

bool MusicPlayer::Playback::end_heard() const {
    return !end_told && (track != nullptr || device_clock()) && last_position >= sound_end;
}

MusicPlayer::MusicPlayer(const std::string& path, AudioOutput output)
    : MusicPlayer(plays_from_file(output) ? Mp3DecodeResult{{}, "played by the system, not decoded", asset_path(path)}
                                          : Mp3DecodeResult{{}, "", asset_path(path)},
                  output) {}

MusicPlayer::MusicPlayer(Mp3DecodeResult decoded, AudioOutput output) : playback_(std::make_unique<Playback>()) {
    Playback& p = *playback_;
    p.decoded = decoded.ok();
    p.file = decoded.path;
    p.audio = std::move(decoded.audio);
    p.total_frames = static_cast<long long>(p.audio.frames());
    // A file named without samples is decoded as it plays: the track is never
    // held whole, and not decoded at all when nothing plays it.
    if (p.decoded && p.audio.samples.empty() && !decoded.path.empty() && !plays_from_file(output)) {
        platform::MusicStreamFormat format;
        std::string error;
        p.source = platform::open_music_stream(decoded.path, format, error);
        p.decoded = p.source != nullptr;
        p.audio.sample_rate = format.sample_rate;
        p.audio.channels = format.channels;
        p.total_frames = format.frames;
    }
    if (plays_from_file(output)) {
        std::string why;
        p.track = platform::open_track(decoded.path, why);
        log_line(p.track ? "Song succesfully rendered!" : "mp3 rendering failed :(");
        if (!p.track) log_line("music: no sound (" + why + "); the demo keeps time by the clock");
        // The system decodes what it plays; samples decoded here would only take memory.
        if (p.track) p.audio = {};
        return;
    }
    log_line(p.decoded ? "Song succesfully rendered!" : "mp3 rendering failed :(");
    if (p.decoded) p.sound_end = static_cast<double>(p.total_frames) / p.audio.sample_rate;
    p.open_device(output);
    if (!p.has_device()) {
        platform::close_music_stream(p.source);
        p.source = nullptr;
    }
}

MusicPlayer::~MusicPlayer() {
    platform::close_track(playback_->track);
    platform::close_audio_stream(playback_->stream);
    platform::close_music_stream(playback_->source);  // no fill runs once the stream is closed
}

void MusicPlayer::play() {
    Playback& p = *playback_;
    {
        std::lock_guard lock(p.mutex);
        if (p.playing) return;
        p.playing = true;
        ++p.moves;
        if (p.track) platform::run_track(p.track, true);
        p.anchor_time = Clock::now();
        p.last_position = p.anchor_seconds;
        p.last_read = p.anchor_time;
        // With a device the clock waits for the first callback to say what is heard.
        p.run_limit = p.device_clock() ? 0.0 : kUnbounded;
    }
    platform::run_audio_stream(p.stream, true);
}

void MusicPlayer::pause() {
    const double heard = position();
    Playback& p = *playback_;
    {
        std::lock_guard lock(p.mutex);
        if (!p.playing) return;
        p.playing = false;
        ++p.moves;
        if (p.track) platform::run_track(p.track, false);
        // Resuming plays on from what was heard, not from what was queued after it.
        p.next_frame = p.decoded ? std::llround(heard * p.audio.sample_rate) : 0;
        p.anchor_seconds = heard;
        p.last_position = heard;
    }
    platform::run_audio_stream(p.stream, false);
}

void MusicPlayer::seek(double seconds) {
    Playback& p = *playback_;
    // A NaN would pass every clamp and stay in the clock for good.
    if (!std::isfinite(seconds)) {
        log_line("music: seek to " + std::to_string(seconds) + " s refused; the clock stays where it was");
        return;
    }
    double s = seconds;
    const double last = std::max(duration(), p.least_length);
    if ((p.decoded || p.track) && s > last) s = last;
    if (s < 0.0) s = 0.0;
    std::lock_guard lock(p.mutex);
    if (p.track) platform::seek_track(p.track, s);
    ++p.moves;
    p.next_frame = p.decoded ? std::llround(s * p.audio.sample_rate) : 0;
    p.anchor_seconds = s;
    p.anchor_time = Clock::now();
    p.last_position = s;
    p.last_read = p.anchor_time;
    // Audio queued before the seek still plays out; the clock holds at the
    // target until the callback reports the new samples.
    p.run_limit = p.device_clock() ? 0.0 : kUnbounded;
}

void MusicPlayer::set_least_length(double seconds) { playback_->least_length = seconds; }

double MusicPlayer::position() const {
    const Playback& p = *playback_;
    const double heard = read_clock();
    std::unique_lock lock(p.mutex);
    if (!p.end_heard()) return heard;
    p.end_told = true;
    char at[32];
    std::snprintf(at, sizeof at, "%.2f", p.sound_end);
    lock.unlock();
    log_line("music: '" + p.file + "' ends at " + at + " s; the demo keeps time by the clock from there");
    return heard;
}

double MusicPlayer::read_clock() const {
    const Playback& p = *playback_;
    std::unique_lock lock(p.mutex);
    if (p.loss_unreported) {
        p.loss_unreported = false;
        lock.unlock();
        log_line("music: the sound device went away; the demo keeps time by the clock");
        lock.lock();
    }
    if (!p.playing) return p.anchor_seconds;
    const Clock::time_point now = Clock::now();
    if (p.track) {
        // The system's clock; held, never backwards, past a position it reported.
        p.last_position = std::max(p.last_position, p.track_clock(now));
        p.last_read = now;
        return p.last_position;
    }
    const double run = std::min(seconds_between(p.anchor_time, now), p.run_limit);
    // When the device's report pulls the clock forward (a late callback, a
    // revised latency), it catches up by at most kCatchUp a read on top of
    // the time that passed, so it never jumps.
    const double ceiling = p.last_position + seconds_between(p.last_read, now) + kCatchUp;
    p.last_position = std::max(p.last_position, std::min(p.anchor_seconds + run, ceiling));
    p.last_read = now;
    return p.last_position;
}

double MusicPlayer::duration() const {
    const Playback& p = *playback_;
    if (p.track) return platform::track_duration(p.track);
    return p.audio.sample_rate > 0 ? static_cast<double>(p.total_frames) / p.audio.sample_rate : 0.0;
}

bool MusicPlayer::playing() const {
    std::lock_guard lock(playback_->mutex);
    return playback_->playing;
}

bool MusicPlayer::has_audio_device() const {
    std::lock_guard lock(playback_->mutex);
    return playback_->track != nullptr || playback_->device_clock();
}
