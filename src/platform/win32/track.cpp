// Music played by DirectShow: COM on the calling thread, a filter graph
// built by RenderFile, IMediaControl to run and pause it, IMediaSeeking in
// 100-ns media time for the position, the length and seeks, IMediaEvent for
// the notice that playback ended (a file cut short ends before the length
// its header states, and its position then stands still). Everything is
// called from the thread that opened the track. RenderFile fails with
// VFW_E_CANNOT_RENDER when there is no sound device to render to, and for
// a file that holds no sound.
#include "platform/win32/media_path.h"

#include <dshow.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/platform.h"

struct platform::Track {
    IMediaControl* control = nullptr;
    IMediaSeeking* seeking = nullptr;
    IMediaEvent* events = nullptr;
    bool ended = false;  // the graph said playback ended, since the last seek
    bool com = false;  // CoInitialize succeeded here: CoUninitialize on close
    bool running = false;
    double duration = 0.0;
};

namespace {

constexpr double kUnitsPerSecond = 10'000'000.0;  // DirectShow media time

template <typename T>
void release(T*& object) {
    if (object) object->Release();
    object = nullptr;
}

std::string hex(HRESULT result) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(result));
    return text;
}

// What a RenderFile failure means to someone who wants to hear the track.
std::string render_failure(const std::string& file, HRESULT result) {
    std::string reason;
    switch (result) {
        case VFW_E_CANNOT_RENDER: reason = "nothing renders it to a sound device (not sound, or no device)"; break;
        case VFW_E_NOT_FOUND:
        case HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND):
        case HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND): reason = "no such file"; break;
        case VFW_E_UNKNOWN_FILE_TYPE:
        case VFW_E_UNSUPPORTED_STREAM:
        case VFW_E_INVALID_FILE_FORMAT: reason = "not a sound file DirectShow reads"; break;
        case VFW_S_AUDIO_NOT_RENDERED:
        case VFW_S_PARTIAL_RENDER: reason = "its sound could not be rendered"; break;
        default: reason = "RenderFile failed"; break;
    }
    return "DirectShow could not play '" + file + "': " + reason + " (" + hex(result) + ")";
}

void close(platform::Track* track) {
    if (track->control) track->control->Stop();
    release(track->control);
    release(track->seeking);
    release(track->events);
    if (track->com) CoUninitialize();
    delete track;
}

// Reads every notice the graph has queued; true when one says playback
// ended: played out, or stopped by a fault in the stream.
bool ended_notice(platform::Track* track) {
    if (!track->events) return false;
    bool ended = false;
    long code = 0;
    LONG_PTR first = 0, second = 0;
    while (track->events->GetEvent(&code, &first, &second, 0) == S_OK) {
        ended = ended || code == EC_COMPLETE || code == EC_ERRORABORT || code == EC_USERABORT ||
                code == EC_STREAM_ERROR_STOPPED;
        track->events->FreeEventParams(code, first, second);
    }
    return ended;
}

void set_position(platform::Track* track, double seconds) {
    LONGLONG units = static_cast<LONGLONG>(seconds * kUnitsPerSecond);
    track->seeking->SetPositions(&units, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
}

}  // namespace

namespace platform {

bool plays_music_files() { return true; }

Track* open_track(const std::string& file, std::string& why) {
    const std::wstring wide = media::wide_path(file);
    if (wide.empty()) {
        why = "the file name '" + file + "' is not UTF-8";
        return nullptr;
    }
    auto* track = new Track;
    const HRESULT com = CoInitialize(nullptr);
    track->com = SUCCEEDED(com);
    IGraphBuilder* graph = nullptr;
    HRESULT result = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
                                      IID_IGraphBuilder, reinterpret_cast<void**>(&graph));
    if (FAILED(result)) {
        why = "DirectShow has no filter graph (" + hex(result) + ")";
        close(track);
        return nullptr;
    }
    graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&track->control));
    graph->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&track->seeking));
    graph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&track->events));
    result = graph->RenderFile(wide.c_str(), nullptr);
    IBasicAudio* audio = nullptr;
    if (result == S_OK) graph->QueryInterface(IID_IBasicAudio, reinterpret_cast<void**>(&audio));
    if (audio) audio->put_Volume(0);  // full volume: no attenuation
    release(audio);
    release(graph);  // the two interfaces kept hold the graph
    if (result != S_OK || !track->control || !track->seeking) {
        why = result != S_OK ? render_failure(file, result) : "DirectShow's graph cannot be run or seeked";
        close(track);
        return nullptr;
    }
    track->seeking->SetTimeFormat(&TIME_FORMAT_MEDIA_TIME);
    LONGLONG length = 0;
    track->seeking->GetDuration(&length);
    track->duration = static_cast<double>(length) / kUnitsPerSecond;
    set_position(track, 0.0);
    return track;
}

void run_track(Track* track, bool running) {
    if (!track || track->running == running) return;
    if (running)
        track->control->Run();
    else
        track->control->Pause();
    track->running = running;
}

void seek_track(Track* track, double seconds) {
    if (!track) return;
    const double s = std::clamp(seconds, 0.0, track->duration);
    // The graph is stopped around the move and run again, so the renderer
    // drops what it queued before it.
    if (track->running) track->control->Stop();
    // An end told before the move belongs to the place left.
    ended_notice(track);
    track->ended = false;
    set_position(track, s);
    if (track->running) track->control->Run();
}

double track_position(Track* track) {
    if (!track) return 0.0;
    LONGLONG units = 0;
    track->seeking->GetCurrentPosition(&units);
    return static_cast<double>(units) / kUnitsPerSecond;
}

bool track_ended(Track* track) {
    if (!track) return false;
    if (ended_notice(track)) track->ended = true;
    return track->ended;
}

double track_duration(Track* track) { return track ? track->duration : 0.0; }

void close_track(Track* track) {
    if (track) close(track);
}

}  // namespace platform
