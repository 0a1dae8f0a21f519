// Playback through the desktop's sound server (PulseAudio, or PipeWire's
// PulseAudio service), reached directly instead of through SDL: the server
// says how much sound is queued ahead of the speaker, and closing drops the
// queue at once instead of waiting for the sink's next period (a null sink
// that was idle renders two seconds ahead, so SDL's close waited that long).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// Fills frames of interleaved 16-bit samples; queued_frames is how many
// frames handed over earlier are still to be heard before these.
using PulseFill = std::function<void(std::int16_t* samples, std::size_t frames, long long queued_frames)>;

// Called once, from the connection's thread, when an open stream stops for
// good (the server went away or dropped it): no fill follows.
using PulseLost = std::function<void()>;

struct PulseOutput;

// Opens a stream on the server's default sink, fed by fill from the
// server connection's own thread; never starts a server. Null, with why
// set, when there is no server or no sink; silent is also set when a
// server took the connection but did not answer within 5 s.
PulseOutput* open_pulse_output(int sample_rate, int channels, PulseFill fill, PulseLost lost, std::string& why,
                               bool& silent);
// Stops the stream and disconnects without waiting; what is queued is dropped.
void close_pulse_output(PulseOutput* output);
