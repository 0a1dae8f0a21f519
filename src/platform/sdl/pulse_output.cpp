// One threaded main loop per stream; every callback runs on its thread
// with the loop's lock held, so the calls made from them need no locking.
#include "platform/sdl/pulse_output.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <utility>

namespace {

// About the old SDL period (11.6 ms) and a little more, so a busy frame
// loop never starves the stream; the clock's precision does not depend on it.
constexpr pa_usec_t kTargetLatencyUsec = 20000;
// A server that accepts the connection but never answers must not hang the start.
constexpr pa_usec_t kAnswerTimeoutUsec = 5 * PA_USEC_PER_SEC;

}  // namespace

struct PulseOutput {
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    pa_stream* stream = nullptr;
    pa_sample_spec spec{};
    PulseFill fill;
    PulseLost lost;
    bool ready = false;  // set once open; a failure after that is a loss
    bool gave_up = false;  // the server did not answer in time
    long long frames_written = 0;
};

namespace {

void signal_loop(PulseOutput* out) { pa_threaded_mainloop_signal(out->loop, 0); }

void report_loss(PulseOutput& out) {
    if (!out.ready) return;
    out.ready = false;
    out.lost();
}

void on_context_state(pa_context* context, void* user) {
    auto& out = *static_cast<PulseOutput*>(user);
    if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context))) report_loss(out);
    signal_loop(&out);
}

void on_stream_state(pa_stream* stream, void* user) {
    auto& out = *static_cast<PulseOutput*>(user);
    if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream))) report_loss(out);
    signal_loop(&out);
}

// Frames handed over earlier that are still to be heard: the server's own
// figure once it has sent timing, before that everything written so far.
long long queued_frames(PulseOutput& out) {
    pa_usec_t latency = 0;
    int negative = 0;
    if (pa_stream_get_latency(out.stream, &latency, &negative) != 0) return out.frames_written;
    if (negative) return 0;
    const auto frames = static_cast<long long>(latency * out.spec.rate / PA_USEC_PER_SEC);
    return std::min(frames, out.frames_written);
}

void on_write(pa_stream* stream, std::size_t bytes, void* user) {
    PulseOutput& out = *static_cast<PulseOutput*>(user);
    const std::size_t frame_bytes = pa_frame_size(&out.spec);
    while (bytes >= frame_bytes) {
        void* data = nullptr;
        std::size_t chunk = bytes;
        if (pa_stream_begin_write(stream, &data, &chunk) < 0 || data == nullptr) return;
        const std::size_t frames = chunk / frame_bytes;
        if (frames == 0) {
            pa_stream_cancel_write(stream);
            return;
        }
        out.fill(static_cast<std::int16_t*>(data), frames, queued_frames(out));
        if (pa_stream_write(stream, data, frames * frame_bytes, nullptr, 0, PA_SEEK_RELATIVE) < 0) return;
        out.frames_written += static_cast<long long>(frames);
        bytes -= frames * frame_bytes;
    }
}

std::string server_error(PulseOutput& out) { return pa_strerror(pa_context_errno(out.context)); }

void on_timeout(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* user) {
    auto& out = *static_cast<PulseOutput*>(user);
    out.gave_up = true;
    signal_loop(&out);
}

// Waits, with the loop locked, until the context is ready; false on failure.
bool wait_for_context(PulseOutput& out) {
    for (;;) {
        if (out.gave_up) return false;
        const pa_context_state_t state = pa_context_get_state(out.context);
        if (state == PA_CONTEXT_READY) return true;
        if (!PA_CONTEXT_IS_GOOD(state)) return false;
        pa_threaded_mainloop_wait(out.loop);
    }
}

bool wait_for_stream(PulseOutput& out) {
    for (;;) {
        if (out.gave_up) return false;
        const pa_stream_state_t state = pa_stream_get_state(out.stream);
        if (state == PA_STREAM_READY) return true;
        if (!PA_STREAM_IS_GOOD(state)) return false;
        pa_threaded_mainloop_wait(out.loop);
    }
}

// With the loop locked: connects the context, then the stream.
bool connect_stream(PulseOutput& out, std::string& why) {
    if (pa_context_connect(out.context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 || !wait_for_context(out)) {
        why = "no sound server: " + server_error(out);
        return false;
    }
    out.stream = pa_stream_new(out.context, "Velmora", &out.spec, nullptr);
    if (out.stream == nullptr) {
        why = "the sound server refused a stream: " + server_error(out);
        return false;
    }
    pa_stream_set_state_callback(out.stream, on_stream_state, &out);
    pa_stream_set_write_callback(out.stream, on_write, &out);
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.tlength = static_cast<std::uint32_t>(pa_usec_to_bytes(kTargetLatencyUsec, &out.spec));
    attr.prebuf = static_cast<std::uint32_t>(-1);
    attr.minreq = static_cast<std::uint32_t>(-1);
    attr.fragsize = static_cast<std::uint32_t>(-1);
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING |
                                                      PA_STREAM_AUTO_TIMING_UPDATE);
    if (pa_stream_connect_playback(out.stream, nullptr, &attr, flags, nullptr, nullptr) < 0 || !wait_for_stream(out)) {
        why = "the sound server has no sink to play on: " + server_error(out);
        return false;
    }
    return true;
}

// With the loop locked: the connection and the stream; why says what failed.
bool connect(PulseOutput& out, std::string& why) {
    out.context = pa_context_new(pa_threaded_mainloop_get_api(out.loop), "Velmora");
    if (out.context == nullptr) {
        why = "the sound server's client library failed";
        return false;
    }
    pa_context_set_state_callback(out.context, on_context_state, &out);
    pa_time_event* timeout = pa_context_rttime_new(out.context, pa_rtclock_now() + kAnswerTimeoutUsec, on_timeout, &out);
    const bool done = connect_stream(out, why);
    if (timeout != nullptr) pa_threaded_mainloop_get_api(out.loop)->time_free(timeout);
    if (out.gave_up) why = "the sound server did not answer within 5 s";
    return done;
}

}  // namespace

PulseOutput* open_pulse_output(int sample_rate, int channels, PulseFill fill, PulseLost lost, std::string& why,
                               bool& silent) {
    silent = false;
    auto* out = new PulseOutput;
    out->spec.format = PA_SAMPLE_S16NE;
    out->spec.rate = static_cast<std::uint32_t>(sample_rate);
    out->spec.channels = static_cast<std::uint8_t>(channels);
    out->fill = std::move(fill);
    out->lost = std::move(lost);
    if (!pa_sample_spec_valid(&out->spec)) {
        why = "the sound server cannot play " + std::to_string(channels) + " channels at " +
              std::to_string(sample_rate) + " Hz";
        delete out;
        return nullptr;
    }
    out->loop = pa_threaded_mainloop_new();
    if (out->loop == nullptr || pa_threaded_mainloop_start(out->loop) < 0) {
        why = "the sound server's client library failed";
        close_pulse_output(out);
        return nullptr;
    }
    pa_threaded_mainloop_lock(out->loop);
    const bool connected = connect(*out, why);
    out->ready = connected;
    silent = out->gave_up;
    pa_threaded_mainloop_unlock(out->loop);
    if (!connected) {
        close_pulse_output(out);
        return nullptr;
    }
    return out;
}

void close_pulse_output(PulseOutput* output) {
    if (output == nullptr) return;
    // Once the loop has stopped no callback runs, so the rest needs no lock
    // (and the disconnection below is no loss to report).
    if (output->loop != nullptr) pa_threaded_mainloop_stop(output->loop);
    output->ready = false;
    if (output->stream != nullptr) {
        pa_stream_disconnect(output->stream);
        pa_stream_unref(output->stream);
    }
    if (output->context != nullptr) {
        pa_context_disconnect(output->context);
        pa_context_unref(output->context);
    }
    if (output->loop != nullptr) pa_threaded_mainloop_free(output->loop);
    delete output;
}
