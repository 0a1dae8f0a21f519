// Starting, feeding and waiting for a child process with CreateProcessW.
// Our ends of both pipes are named-pipe server ends opened for overlapped
// writes: a write hands its bytes to a buffer of our own and returns at
// once, and the next one reports 0 until the system has taken them. So
// neither pipe ever blocks the caller, who keeps feeding the sound while a
// frame waits for room (the encoder may need the sound first to move on).
// The child's ends are the only handles it inherits; the frame pipe is its
// standard input, the sound pipe it opens by name (encoder_sound_input()).
// No command interpreter: the arguments are quoted by the rules the C
// runtime's command-line parser undoes.
#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/platform.h"
#include "platform/win32/termination_event.h"
#include "platform/win32/utf16.h"

namespace {

// What one write may hand over; the frame of a 1080p demo goes in 8 parts.
constexpr std::size_t kWriteBytes = 1 << 20;
// What the system may hold in each pipe besides: seconds of sound, so even
// a demo that is killed outright has handed over the sound of every frame.
constexpr DWORD kPipeBytes = 1 << 20;

// Our end of one pipe to the child.
struct Channel {
    HANDLE handle = INVALID_HANDLE_VALUE;
    OVERLAPPED io{};               // io.hEvent: manual-reset, set when connecting or writing is done
    std::vector<char> buffer;      // what the write in flight sends; stays put until it completes
    bool connecting = false;       // the child has not opened it yet
    bool writing = false;          // a write is in flight
    bool closing = false;          // closed by the caller; the handle goes when the write completes
};

bool is_open(const Channel& channel) { return channel.handle != INVALID_HANDLE_VALUE && !channel.closing; }

void release(Channel& channel) {
    if (channel.handle != INVALID_HANDLE_VALUE) ::CloseHandle(channel.handle);
    if (channel.io.hEvent) ::CloseHandle(channel.io.hEvent);
    channel = Channel{};
}

}  // namespace

struct platform::Process {
    HANDLE handle = nullptr;
    DWORD id = 0;
    Channel frames, sound;
};

namespace {

using platform::Pipe;
using platform::Process;

Channel& channel_of(Process& process, Pipe pipe) { return pipe == Pipe::frames ? process.frames : process.sound; }

bool process_ended(const Process& process) { return ::WaitForSingleObject(process.handle, 0) == WAIT_OBJECT_0; }

enum class State { ready, busy, failed };

// Takes in a finished connect or write. failed: error says why.
State settle(Channel& channel, std::string& error) {
    if (!channel.connecting && !channel.writing) return State::ready;
    DWORD moved = 0;
    if (!::GetOverlappedResult(channel.handle, &channel.io, &moved, FALSE)) {
        const DWORD code = ::GetLastError();
        if (code == ERROR_IO_INCOMPLETE) return State::busy;
        channel.writing = false;
        if (!(channel.connecting && code == ERROR_PIPE_CONNECTED)) {
            channel.connecting = false;
            error = utf16::system_message(code);
            return State::failed;
        }
    }
    channel.connecting = channel.writing = false;
    return State::ready;
}

// Finishes a deferred close once its last write is done (or failed).
void settle_close(Channel& channel) {
    std::string ignored;
    if (channel.closing && settle(channel, ignored) != State::busy) release(channel);
}

// Waits for the write in flight, giving up when the process has ended
// (the system then drops the rest), and closes the handle.
void drain_and_release(Process& process, Channel& channel) {
    if (channel.handle == INVALID_HANDLE_VALUE) return;
    if (channel.connecting || channel.writing) {
        const HANDLE events[2] = {channel.io.hEvent, process.handle};
        if (::WaitForMultipleObjects(2, events, FALSE, INFINITE) != WAIT_OBJECT_0)
            ::CancelIoEx(channel.handle, &channel.io);
        DWORD moved = 0;
        ::GetOverlappedResult(channel.handle, &channel.io, &moved, TRUE);  // the buffer is ours again
    }
    release(channel);
}

// The name of a pipe of this process: only one encoder at a time has each.
std::wstring pipe_name(const char* role) {
    return L"\\\\.\\pipe\\velmora-" + std::to_wstring(::GetCurrentProcessId()) + L"-" + utf16::from_utf8(role);
}

// Our overlapped write end of a new pipe and the child's inheritable read
// end, or when child_opens, only ours, waiting for the child to open it.
bool make_channel(const std::wstring& name, bool child_opens, Channel& channel, HANDLE& child_end,
                  std::string& error) {
    channel.handle =
        ::CreateNamedPipeW(name.c_str(), PIPE_ACCESS_OUTBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                           PIPE_TYPE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, kPipeBytes, 0, 0, nullptr);
    if (channel.handle == INVALID_HANDLE_VALUE) {
        error = "cannot make the pipe '" + utf16::to_utf8(name) + "': " + utf16::system_message(::GetLastError());
        return false;
    }
    channel.io.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!child_opens) {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        child_end = ::CreateFileW(name.c_str(), GENERIC_READ, 0, &inherit, OPEN_EXISTING, 0, nullptr);
        if (child_end == INVALID_HANDLE_VALUE) {
            error = utf16::system_message(::GetLastError());
            release(channel);
            return false;
        }
    }
    // Connected already when the child's end is open: ERROR_PIPE_CONNECTED.
    if (::ConnectNamedPipe(channel.handle, &channel.io) || ::GetLastError() == ERROR_PIPE_CONNECTED) return true;
    if (::GetLastError() == ERROR_IO_PENDING) {
        channel.connecting = true;
        return true;
    }
    error = utf16::system_message(::GetLastError());
    release(channel);
    if (child_end != INVALID_HANDLE_VALUE) ::CloseHandle(child_end);
    child_end = INVALID_HANDLE_VALUE;
    return false;
}

bool is_file(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The file to run for name: a name with a folder as it is (".exe" added
// when it has no extension); a bare name first as name\name.exe beside the
// working directory ("ffmpeg\ffmpeg.exe"), then in each folder on PATH.
// Empty when there is none.
std::wstring find_program(const std::string& name) {
    std::wstring wide = utf16::from_utf8(name);
    const bool has_folder = wide.find_first_of(L"\\/:") != std::wstring::npos;
    const std::size_t last_part = wide.find_last_of(L"\\/:");
    const bool has_extension =
        wide.find(L'.', last_part == std::wstring::npos ? 0 : last_part + 1) != std::wstring::npos;
    auto exists = [&](const std::wstring& candidate) -> std::wstring {
        if (is_file(candidate)) return candidate;
        if (!has_extension && is_file(candidate + L".exe")) return candidate + L".exe";
        return {};
    };
    if (has_folder) return exists(wide);
    if (std::wstring beside = exists(wide + L"\\" + wide); !beside.empty()) return beside;
    const std::string path = platform::environment("PATH");
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find(';', start);
        if (end == std::string::npos) end = path.size();
        std::string folder = path.substr(start, end - start);
        folder.erase(std::remove(folder.begin(), folder.end(), '"'), folder.end());
        if (!folder.empty()) {
            if (std::wstring found = exists(utf16::from_utf8(folder) + L"\\" + wide); !found.empty()) return found;
        }
        start = end + 1;
    }
    return {};
}

// One argument as the C runtime's parser reads it back: quoted when empty
// or when it holds blanks or quotes; backslashes doubled only before a quote.
void append_quoted(std::wstring& line, const std::wstring& argument) {
    if (!line.empty()) line += L' ';
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += argument;
        return;
    }
    line += L'"';
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

// The log file, or the null device when it cannot be written; inheritable.
HANDLE open_log_file(const std::string& path, std::string& error) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    if (!path.empty()) {
        const HANDLE file = ::CreateFileW(utf16::from_utf8(path).c_str(), GENERIC_WRITE, share, &inherit,
                                          CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) return file;
        error = utf16::system_message(::GetLastError());
    }
    return ::CreateFileW(L"NUL", GENERIC_WRITE, share, &inherit, OPEN_EXISTING, 0, nullptr);
}

void close_handle(HANDLE& handle) {
    if (handle != INVALID_HANDLE_VALUE && handle) ::CloseHandle(handle);
    handle = INVALID_HANDLE_VALUE;
}

}  // namespace

namespace platform {

Process* start_process(const std::vector<std::string>& arguments, const std::string& log_file, bool sound_pipe,
                       ProcessStart& report) {
    report = {};
    if (arguments.empty()) {
        report.program_missing = true;
        report.why = "no program given";
        return nullptr;
    }
    const std::wstring program = find_program(arguments[0]);
    if (program.empty()) {
        report.program_missing = true;
        report.why = utf16::system_message(ERROR_FILE_NOT_FOUND);
        return nullptr;  // no log file was made
    }
    static std::atomic<unsigned> started{0};
    const std::wstring frames_name = pipe_name("frames-") + std::to_wstring(started++);
    auto process = new Process;
    HANDLE child_input = INVALID_HANDLE_VALUE, unused = INVALID_HANDLE_VALUE;
    if (!make_channel(frames_name, false, process->frames, child_input, report.why) ||
        (sound_pipe && !make_channel(pipe_name("sound"), true, process->sound, unused, report.why))) {
        release(process->frames);
        close_handle(child_input);
        delete process;
        return nullptr;
    }
    HANDLE log = open_log_file(log_file, report.log_file_error);

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = child_input;
    startup.StartupInfo.hStdOutput = log;
    startup.StartupInfo.hStdError = log;
    // Only these two handles reach the child, whatever else is inheritable.
    HANDLE inherited[2] = {child_input, log};
    SIZE_T list_size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &list_size);
    std::vector<char> list(list_size);
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list.data());
    const bool listed = ::InitializeProcThreadAttributeList(attributes, 1, 0, &list_size) &&
                        ::UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                                    log != INVALID_HANDLE_VALUE ? sizeof inherited : sizeof(HANDLE),
                                                    nullptr, nullptr);
    if (listed) startup.lpAttributeList = attributes;

    std::wstring command_line;
    for (const std::string& argument : arguments) append_quoted(command_line, utf16::from_utf8(argument));
    PROCESS_INFORMATION info{};
    // Its own process group: a Ctrl-C in our console reaches us, not the
    // encoder, which must go on to finish the file. No console window of
    // its own: its output goes to the log.
    const DWORD flags = CREATE_NEW_PROCESS_GROUP | CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT |
                        (listed ? EXTENDED_STARTUPINFO_PRESENT : 0);
    const BOOL started_ok = ::CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE, flags,
                                             nullptr, nullptr, &startup.StartupInfo, &info);
    const DWORD start_error = ::GetLastError();
    if (listed) ::DeleteProcThreadAttributeList(attributes);
    close_handle(child_input);
    close_handle(log);
    if (!started_ok) {
        if (!log_file.empty() && report.log_file_error.empty())
            ::DeleteFileW(utf16::from_utf8(log_file).c_str());  // nothing will ever be written to it
        release(process->frames);
        release(process->sound);
        delete process;
        report.program_missing = true;
        report.why = utf16::system_message(start_error);
        return nullptr;
    }
    ::CloseHandle(info.hThread);
    process->handle = info.hProcess;
    process->id = info.dwProcessId;
    return process;
}

const char* encoder_sound_input() {
    static const std::string name = utf16::to_utf8(pipe_name("sound"));
    return name.c_str();
}

long process_id(const Process* process) { return process ? static_cast<long>(process->id) : -1; }

long write_pipe(Process* process, Pipe pipe, const void* data, std::size_t size, std::string& error) {
    if (!process) return 0;
    Channel& channel = channel_of(*process, pipe);
    if (!is_open(channel)) return 0;
    switch (settle(channel, error)) {
    case State::failed: return -1;
    case State::busy:
        if (channel.connecting && process_ended(*process)) {
            error = "the program ended before it opened the pipe";
            return -1;
        }
        return 0;
    case State::ready: break;
    }
    if (size == 0) return 0;
    const std::size_t count = std::min(size, kWriteBytes);
    channel.buffer.assign(static_cast<const char*>(data), static_cast<const char*>(data) + count);
    ::ResetEvent(channel.io.hEvent);
    if (!::WriteFile(channel.handle, channel.buffer.data(), static_cast<DWORD>(count), nullptr, &channel.io) &&
        ::GetLastError() != ERROR_IO_PENDING) {
        error = utf16::system_message(::GetLastError());
        return -1;
    }
    channel.writing = true;  // done or not, its result is taken in by the next call
    return static_cast<long>(count);
}

void wait_for_pipes(Process* process, bool frames, bool sound) {
    if (!process) return;
    settle_close(process->frames);
    settle_close(process->sound);
    HANDLE events[4];
    DWORD count = 0;
    for (const auto& [named, channel] : {std::pair{frames, &process->frames}, std::pair{sound, &process->sound}}) {
        const bool waiting = channel->connecting || channel->writing;
        if (named && is_open(*channel) && !waiting) return;  // room now
        if (waiting && (named || channel->closing)) events[count++] = channel->io.hEvent;
    }
    if (count == 0) return;
    events[count++] = process->handle;
    events[count++] = win32_termination::request_event();
    ::WaitForMultipleObjects(count, events, FALSE, INFINITE);
    settle_close(process->frames);
    settle_close(process->sound);
}

void close_pipe(Process* process, Pipe pipe) {
    if (!process) return;
    Channel& channel = channel_of(*process, pipe);
    if (!is_open(channel)) return;
    std::string ignored;
    if (settle(channel, ignored) == State::busy && channel.writing) {
        channel.closing = true;  // the reader sees the end after these last bytes
        return;
    }
    if (channel.connecting) {
        ::CancelIoEx(channel.handle, &channel.io);
        DWORD moved = 0;
        ::GetOverlappedResult(channel.handle, &channel.io, &moved, TRUE);
    }
    release(channel);
}

ProcessEnd finish_process(Process* process) {
    ProcessEnd end;
    if (!process) return end;
    close_pipe(process, Pipe::frames);
    close_pipe(process, Pipe::sound);
    drain_and_release(*process, process->frames);
    drain_and_release(*process, process->sound);
    DWORD code = 0;
    if (::WaitForSingleObject(process->handle, INFINITE) != WAIT_OBJECT_0 ||
        !::GetExitCodeProcess(process->handle, &code)) {
        end.why = utf16::system_message(::GetLastError());
    } else {
        end.waited = true;
        end.exit_code = static_cast<int>(code);
    }
    ::CloseHandle(process->handle);
    delete process;
    return end;
}

}  // namespace platform
