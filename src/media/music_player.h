// The demo's music and its only clock. The track is decoded as it plays (or
// taken decoded whole) by our own audio callback, or, where the system plays music files itself
// (DirectShow on Windows), handed to it as a file; the clock is the sample
// the listener hears now, never running backwards while playing. With no
// usable audio device, or no playable file, a steady clock started by play()
// stands in, so time still passes and the demo still ends.
#pragma once

#include <memory>
#include <string>

#include "media/mp3_decode.h"

// Where the sound goes.
enum class AudioOutput {
    device,     // the system's audio device; SDL's dummy and disk drivers are refused
    sdl_dummy,  // SDL's dummy driver, for exercising the callback path without a sound card
    none,       // no sound at all: the steady clock
};

class MusicPlayer {
public:
    // Opens the file (found through asset_path) to decode as it plays, or
    // where the system plays files hands it over, and prints one line:
    // "Song succesfully rendered!" or "mp3 rendering failed :(". Stopped at 0
    // afterwards; a failed file gives duration 0 and a clock that still runs.
    explicit MusicPlayer(const std::string& path, AudioOutput output = AudioOutput::device);
    // The same for a file decoded beforehand; a result that names its file
    // but holds no samples is decoded as it plays.
    explicit MusicPlayer(Mp3DecodeResult decoded, AudioOutput output = AudioOutput::device);
    // Closes the audio device.
    ~MusicPlayer();
    MusicPlayer(const MusicPlayer&) = delete;
    MusicPlayer& operator=(const MusicPlayer&) = delete;
    MusicPlayer(MusicPlayer&&) = delete;
    MusicPlayer& operator=(MusicPlayer&&) = delete;

    // Starts playback from the current position; does nothing when already playing.
    void play();
    // Stops at the position heard now, where play() resumes; does nothing when stopped.
    void pause();
    // Moves to seconds, clamped to [0, duration] (no upper bound when nothing
    // was decoded; up to the least length when the track is shorter); keeps
    // playing or stopped as it was.
    void seek(double seconds);
    // The length the clock must reach: a shorter track may be sought past
    // its end, up to seconds, where the clock runs over silence.
    void set_least_length(double seconds);
    // Seconds of the track the listener hears now; exactly the seek target
    // while stopped; past the end the clock goes on over silence, and where
    // a sound device played it, one line names the file and the second its
    // sound ends (also when the file ends short of its stated length).
    double position() const;
    // Length of the decoded track in seconds; 0 when the file failed.
    double duration() const;
    bool playing() const;
    // True when an audio device plays the track (and drives the clock); false
    // again once it went away, when the steady clock runs on from there.
    bool has_audio_device() const;

    struct Playback;

private:
    double read_clock() const;  // position() without the line about the end

    std::unique_ptr<Playback> playback_;
};
