// What the program asks of the operating system, in one place: the window
// and its OpenGL context, display modes, the message pump, GL entry points,
// message boxes and the console, the settings dialog, picture and music
// decoding, sound output, the encoder process and its pipes, files and
// folders, and termination requests. Everything above this header (engine,
// graph, assets, media, demo, app) is the same code on every system; one
// back end implements it: platform/sdl (SDL2, SDL2_image, mpg123, Dear
// ImGui, PulseAudio, POSIX) or platform/win32 (Win32, WGL, GDI+, DirectShow).
// Plain structs and free functions; a back end's state sits behind opaque
// handles that only it defines. Nothing here throws; failures come back as
// false, null or an error text for the caller to log.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

// ---- Window, context and display modes --------------------------------

struct Window;  // one top-level window with its OpenGL context

struct WindowRequest {
    int width = 0, height = 0;  // client area in pixels
    std::string title;
    int colour_bits = 32;  // 16, 24 or 32: the fullscreen mode's depth
    int depth_bits = 24;   // depth buffer; 0 for none
    int gl_major = 4, gl_minor = 5;  // core profile, double-buffered RGBA8
};

// Which step of opening a window failed.
enum class OpenFailure { none, video_system, window, context };

// Opens a hidden window of the requested size with a current core-profile
// context of at least the requested version. Null on failure, with the step
// and the system's reason in why; with SDL also when no display answered and
// SDL fell back to a driver that shows nothing which SDL_VIDEODRIVER did not
// name (video_system).
Window* open_window(const WindowRequest& request, OpenFailure& failure, std::string& why);
// Releases the context (made not current first), then the window, and
// restores the desktop mode if it was changed. Null is ignored.
void close_window(Window* window);
// Restores the desktop mode and the cursor, hides the window, and leaves
// it and its context to the end of the process, which is near: releasing
// them waits for the rendering the GL driver still has queued, most of a
// second on a software renderer (a termination request ends the program).
// The window must not be used again. Null is ignored.
void leave_window_to_exit(Window* window);

enum class WindowMode { fullscreen, windowed, hidden };

// Hides the window, then: fullscreen changes the display to the window's
// size and colour depth, or where the display has no mode of that size
// keeps the desktop's mode, borderless over the whole display, cursor
// hidden, swap interval 1 (on Windows it gives the desktop its mode back and
// minimises when another program is switched to, and sets the mode again
// on return); windowed restores the desktop mode and the window's own size,
// captioned, not resizable, centred (at the work area's top left when it
// does not fit there), cursor shown; hidden leaves it hidden. Shows and
// raises it unless hidden. Never logs.
void set_window_mode(Window* window, WindowMode mode);
// The size in pixels the context draws into now: in fullscreen without a
// mode of the window's size, the display's.
void drawable_size(Window* window, int& width, int& height);
// After set_window_mode(windowed): false when the window with its title bar
// and borders is larger than its display's work area (the screen less task
// bars and panels), whose size is left in area_width x area_height; the
// window then sits with its title bar at the work area's top left, keeping
// its size. True in the other modes.
bool window_fits_work_area(Window* window, int& area_width, int& area_height);
// Presents the back buffer (waits for the display only with swap interval 1).
void swap_buffers(Window* window);
// Makes the window's context current on this thread (null: none current).
void make_current(Window* window);
// True when some OpenGL context is current on this thread.
bool gl_context_current();
// The address of a GL function of the current context; null when unknown.
void* gl_proc_address(const char* name);

// ---- Input ---------------------------------------------------------------

enum class InputKind { none, quit, close, key_down, key_up, button_down, button_up, motion, wheel };
enum class MouseButtonId { left = 0, right = 1, middle = 2, other = 3 };

// The virtual-key codes the program reads (letters and digits are their
// upper-case ASCII).
namespace key {
inline constexpr int tab = 0x09, enter = 0x0D, shift = 0x10, control = 0x11, alt = 0x12, escape = 0x1B, space = 0x20;
inline constexpr int page_up = 0x21, page_down = 0x22, home = 0x24, left = 0x25, right = 0x27;
inline constexpr int delete_key = 0x2E, numpad0 = 0x60, f4 = 0x73, f5 = 0x74;
inline constexpr int left_bracket = 0xDB, right_bracket = 0xDD;
}  // namespace key

// One message from the window system. Keys are Windows virtual-key codes
// (F5 0x74, keypad 0 0x60, Enter 0x0D, Escape 0x1B, letters and digits as
// upper-case ASCII); key is -1 for a key without one.
struct InputEvent {
    InputKind kind = InputKind::none;
    int key = -1;
    bool system_key = false;  // what Windows reports as a system key: Alt held, Alt itself, F10
    bool repeat = false;      // key_down sent again by auto-repeat
    MouseButtonId button = MouseButtonId::other;
    int x = 0, y = 0;  // pointer in client pixels from the top left (motion and buttons)
    int wheel_steps = 0;  // away from the user is positive
};

// Takes the next pending message for the program's windows without
// waiting; false when none is pending. quit: the system or a signal asked
// the process to end; close: the window's close button. A button held keeps
// the pointer: its release comes here wherever it happens. When the window
// loses the keyboard focus, every key and button reported down and not up
// comes up (key_up, button_up at the pointer's last place).
bool poll_input(InputEvent& event);

// ---- Message box and console --------------------------------------------

// True when a window can be shown (a display exists and the video driver
// is not an offscreen or dummy one).
bool display_available();
// A blocking modal box with one OK button and an error icon; false when it
// could not be shown (the caller then writes the text to standard error).
bool show_message_box(const std::string& caption, const std::string& text);
// Gives the process a console for the log when it has none; keeps an
// existing console, file or pipe as standard output (a terminal or a test
// reads the log). Nothing to do where standard output always exists.
void attach_console();
// True where a program started from the desktop loses its console when it
// ends (Windows), so an error that ends it is also shown in a box.
bool errors_need_a_box();
// Asks the video system to draw without a display (offline renders) unless
// the user chose a video driver already.
void prefer_offscreen_video();

// ---- Settings dialog ----------------------------------------------------

// What the dialog leaves. start is false when Quit, Escape, closing it or a
// termination request ended it.
struct DialogChoice {
    bool start = false;
    int width = 1920, height = 1080;
    bool fullscreen = true;
};

// What the dialog is given to show and to judge the size with.
struct DialogRequest {
    // The picture at its left: opaque RGBA bytes, top row first. The Win32
    // back end shows bitmap 1004 of the program's resources instead, drawn
    // from the same code when the program is built.
    std::vector<std::uint8_t> picture;
    int picture_width = 0, picture_height = 0;
    // Asked at Start with the resolution field's text, while a dialog that
    // draws with OpenGL has its own context current: the note that keeps the
    // dialog open, or empty when the text gives a size the demo can use,
    // left in width and height. Must be set.
    std::function<std::string(const std::string& text, int& width, int& height)> refuse_size;
};

// Shows the modal settings dialog captioned "Kestrune" (resolution list
// "1280x720", "1920x1080", or typed text that request.refuse_size accepts;
// the fullscreen box ticked) and waits until it ends. False, with why, when
// it could not be shown. Ended with Start, the video system stays started on
// the dialog's display, where the demo's window then opens.
bool run_settings_dialog(const DialogRequest& request, DialogChoice& choice, std::string& why);

// ---- Pictures --------------------------------------------------------------

// A decoded picture: 32-bit words 0xAARRGGBB (bytes blue, green, red, alpha
// in memory), top row first, width * height words.
struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
};

// Decodes a PNG, JPEG or TIFF file (paletted, grey and alpha-less files
// become opaque BGRA). False, leaving picture empty, when the file is
// missing, unreadable or holds no pixels, when its header claims more
// pixels than the file can hold (refused before anything is allocated), or
// when memory runs out, with the decoder's reason in why
// (empty when it gave none); nothing is printed. Safe to call from a second
// thread.
bool decode_picture(const std::string& file, Picture& picture, std::string& why);
// Starts and stops what decode_picture needs (GDI+ on Windows); nested
// calls are counted. decode_picture starts it itself when needed.
void start_picture_decoding();
void stop_picture_decoding();

// ---- Music -------------------------------------------------------------------

// Interleaved 16-bit PCM.
struct Sound {
    int sample_rate = 0;
    int channels = 0;
    std::vector<std::int16_t> samples;
};

// Decodes a whole MP3 file, without the encoder delay and padding a LAME
// header records, so sample 0 is sample 0 of what was encoded. False with
// error naming the file and the reason, also when a termination request
// arrived while decoding (the SDL back end stops then).
bool decode_music(const std::string& file, Sound& sound, std::string& error);

struct AudioStream;  // one open output stream on the system's sound device

// Fills frames of interleaved samples; queued_frames is how many frames
// handed over earlier are still to be heard before these (-1: unknown).
using AudioFill = std::function<void(std::int16_t* samples, std::size_t frames, long long queued_frames)>;
// Called once, from the stream's own thread, when an open stream stops for
// good (the device or server went away): no fill follows.
using AudioLost = std::function<void()>;

enum class AudioDevice { system, dummy };  // dummy: a driver that plays nothing but calls fill (tests)

// Opens a paused stream fed by fill from the stream's own thread. Null with
// why when no device plays sound (a driver that plays nothing counts as
// none unless dummy was asked for, or when the sound server took the
// connection but gave no answer within 5 s).
AudioStream* open_audio_stream(int sample_rate, int channels, AudioDevice device, AudioFill fill, AudioLost lost,
                               std::string& why);
// Starts (true) or pauses (false) calling fill.
void run_audio_stream(AudioStream* stream, bool running);
// Stops and closes without waiting for what is queued. Null is ignored.
void close_audio_stream(AudioStream* stream);

// ---- Encoder process and its pipes ---------------------------------------

struct Process;  // a started child process with one or two pipes to it

// What starting a process reported.
struct ProcessStart {
    bool program_missing = false;  // the program could not be run (not found, not executable)
    std::string why;               // the system's reason when start_process returned null
    std::string log_file_error;    // set when log_file could not be written: the output is dropped
};

// Starts arguments[0] (searched on PATH when it names no folder; on Windows
// "ffmpeg\ffmpeg.exe" first when present) with the rest as its arguments,
// without a command interpreter, in a process group of its own, standard
// input reading the frame pipe, standard output and error written to
// log_file (made anew; removed again when the program could not be run),
// and with sound_pipe a second pipe it reads at encoder_sound_input().
// Broken pipes never end this process. Null, with report.why, when it
// cannot be started.
Process* start_process(const std::vector<std::string>& arguments, const std::string& log_file, bool sound_pipe,
                       ProcessStart& report);
// The encoder's input name for the second pipe ("pipe:3" on Linux).
const char* encoder_sound_input();
// The process id; -1 for null.
long process_id(const Process* process);

enum class Pipe { frames, sound };

// Writes as much of size bytes as the pipe takes now, without waiting
// (retrying interruptions). Returns the bytes written, 0 when the pipe is
// full or closed, or -1 when the reader is gone or another error occurred,
// with error the system's reason.
long write_pipe(Process* process, Pipe pipe, const void* data, std::size_t size, std::string& error);
// Waits until one of the named pipes that is open can take more bytes, or
// a signal or termination request arrives.
void wait_for_pipes(Process* process, bool frames, bool sound);
// Closes one pipe (the reader then sees its end); closing twice is harmless.
void close_pipe(Process* process, Pipe pipe);

// How a process ended.
struct ProcessEnd {
    bool waited = false;  // false: waiting failed, why says how
    int exit_code = -1;   // the code it exited with, or 128 + signal number
    int signal = 0;       // the signal that ended it, 0 when it exited
    std::string why;
};

// Closes both pipes, waits for the process, frees the handle and says how
// it ended.
ProcessEnd finish_process(Process* process);

// ---- Files and folders ----------------------------------------------------

// True when a file or folder exists at path.
bool path_exists(const std::string& path);
// True when files can be made inside the folder at path.
bool folder_writable(const std::string& path);
// Makes one folder; true when it exists afterwards.
bool make_folder(const std::string& path);
// The environment variable's value; empty when unset.
std::string environment(const char* name);
// The folder of the running program's executable; empty when unknown.
std::string executable_folder();
// name as a program file is named here: "ffmpeg" on Linux, "ffmpeg.exe" on Windows.
std::string program_file_name(const std::string& name);
// Where this program's recordings go under the user's own videos folder:
// "$XDG_VIDEOS_DIR/velmora" when that variable holds an absolute path, else
// "$HOME/Videos/velmora"; on Windows "Velmora" in the Videos known folder.
// Empty when the system names no such folder. Makes nothing.
std::string user_recordings_folder();
// The program's arguments as UTF-8, its own name first: argv as given on
// Linux; on Windows read again from the UTF-16 command line, since argv
// there holds only what the ANSI code page can spell.
std::vector<std::string> command_line_arguments(int argc, char** argv);

// ---- Termination requests -----------------------------------------------

// Makes the first interrupt (Ctrl-C, SIGINT) or termination request
// (SIGTERM; on Windows console close, log-off, shut-down) only set a flag
// the loops read, so a recording is finished before the process exits; a
// second one of the same kind ends the process as usual. Also ignores
// broken pipes. Calling it again re-arms it.
void install_termination_handlers();
// True once such a request arrived after install_termination_handlers().
bool termination_requested();
// The signal number that asked to finish (SIGINT 2, SIGTERM 15, also on
// Windows), 0 while none has.
int termination_signal();

}  // namespace platform

// ---- Music played from its file --------------------------------------------

namespace platform {

struct Track;  // a music file the system itself decodes and plays (DirectShow on Windows)

// True when this back end plays music files itself (open_track); false
// when the program decodes the music and feeds open_audio_stream.
bool plays_music_files();
// Opens file for playback on the system's sound device, stopped at 0. Null,
// with why naming the file and the reason, when it cannot be played (no
// such file, not sound, no sound device) or the back end plays no files.
Track* open_track(const std::string& file, std::string& why);
// Starts (true) or pauses (false) playback where the position is.
void run_track(Track* track, bool running);
// Moves to seconds, clamped to [0, track_duration]; keeps running or paused.
void seek_track(Track* track, double seconds);
// The position of the sound being heard now, in seconds.
double track_position(Track* track);
// True once the track played out (or stopped on a fault) since it was
// opened or last moved, wherever the file says its end is: its position
// then stands still where the sound ended, or jumps to that stated end.
bool track_ended(Track* track);
// The length of the track in seconds.
double track_duration(Track* track);
// Stops and closes the track. Null is ignored.
void close_track(Track* track);

}  // namespace platform

// ---- File-change notices ---------------------------------------------------

namespace platform {

struct FolderWatch;  // notices of changes anywhere below one folder

// Starts watching folder and every folder below it (also those made later)
// for files written, made, deleted or renamed. Null, with why, when the
// system refuses.
FolderWatch* watch_folder(const std::string& folder, std::string& why);
// The next changed path, relative to the folder with "/" separators, without
// waiting; false when none is pending. A rename gives both names.
bool next_changed_path(FolderWatch* watch, std::string& path);
// Stops watching and frees the handle. Null is ignored.
void close_folder_watch(FolderWatch* watch);

}  // namespace platform

// ---- Music decoded as it plays --------------------------------------------

namespace platform {

struct MusicStream;  // an MP3 file decoded on demand, from any frame

// The stream's format and exact length (the frames decode_music would give).
struct MusicStreamFormat {
    int sample_rate = 0;
    int channels = 0;
    long long frames = 0;
};

// Opens file for decoding; null, with error naming the file and the reason,
// when it holds no MPEG audio.
MusicStream* open_music_stream(const std::string& file, MusicStreamFormat& format, std::string& error);
// Decodes up to frames frames from frame first on (moving there when the
// stream is elsewhere) into out; returns how many, fewer at the end.
std::size_t read_music_stream(MusicStream* stream, long long first, std::int16_t* out, std::size_t frames);
// Closes the file. Null is ignored.
void close_music_stream(MusicStream* stream);

}  // namespace platform
