// A stand-in for ffmpeg\ffmpeg.exe under Wine that runs the real Linux
// ffmpeg. Wine hands a Linux child no Windows pipe (its standard input
// becomes /dev/null) and no process handle, so this Windows program takes
// the frames on its standard input and the sound from the named pipe as
// ffmpeg.exe would, and passes both on over local TCP connections that the
// Linux ffmpeg reads as "tcp://" inputs. Wine's sockets are the system's,
// so those bytes arrive. The Linux ffmpeg runs under sh, which writes its
// exit code to a file this program waits for, and exits with that code.
// Its output goes to our standard output, the encoder log.
//   VELMORA_LINUX_FFMPEG: the Linux program (default /usr/bin/ffmpeg)
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <thread>
#include <vector>

namespace {

using UnixName = char*(CDECL*)(const wchar_t*);

// A Windows path as the Linux side spells it (Wine's own conversion).
std::string unix_path(const std::wstring& path) {
    static const auto convert = reinterpret_cast<UnixName>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name")));
    wchar_t full[MAX_PATH * 4];
    if (!convert || !::GetFullPathNameW(path.c_str(), MAX_PATH * 4, full, nullptr)) return {};
    char* name = convert(full);
    if (!name) return {};
    std::string result = name;
    ::HeapFree(::GetProcessHeap(), 0, name);
    return result;
}

std::string narrow(const std::wstring& text) {
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, result.data(), size, nullptr, nullptr);
    result.resize(static_cast<std::size_t>(size - 1));
    return result;
}

std::wstring widen(const std::string& text) {
    const int size = ::MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    std::wstring result(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, result.data(), size);
    result.resize(static_cast<std::size_t>(size - 1));
    return result;
}

// A socket listening on a free local port.
SOCKET listen_local(int& port) {
    const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    if (s == INVALID_SOCKET || ::bind(s, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(s, 1) != 0 || ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return INVALID_SOCKET;
    port = ntohs(address.sin_port);
    return s;
}

// Copies from a Windows handle to the first connection on listener until
// either side ends, then closes both, so each reader sees its end.
void relay(HANDLE from, SOCKET listener) {
    const SOCKET to = ::accept(listener, nullptr, nullptr);
    ::closesocket(listener);
    std::vector<char> buffer(1 << 16);
    DWORD got = 0;
    while (to != INVALID_SOCKET && ::ReadFile(from, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) &&
           got > 0) {
        for (DWORD sent = 0; sent < got;) {
            const int n = ::send(to, buffer.data() + sent, static_cast<int>(got - sent), 0);
            if (n <= 0) goto done;
            sent += static_cast<DWORD>(n);
        }
    }
done:
    ::CloseHandle(from);
    if (to != INVALID_SOCKET) {
        ::shutdown(to, SD_SEND);
        ::closesocket(to);
    }
}

// The sound pipe opened by name, as ffmpeg.exe opens an input file.
HANDLE open_pipe(const std::wstring& name) {
    for (int tries = 0; tries < 500; ++tries) {
        const HANDLE pipe = ::CreateFileW(name.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (pipe != INVALID_HANDLE_VALUE) return pipe;
        ::Sleep(10);
    }
    return INVALID_HANDLE_VALUE;
}

// One word for sh, in single quotes.
std::wstring shell_word(const std::string& word) {
    std::string quoted = "'";
    for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return widen(quoted + "'");
}

}  // namespace

int main() {
    WSADATA wsa;
    ::WSAStartup(MAKEWORD(2, 2), &wsa);
    int count = 0;
    wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (count < 2) {
        std::fprintf(stderr, "encoder_relay: no arguments\n");
        return 2;
    }
    const char* linux_ffmpeg = std::getenv("VELMORA_LINUX_FFMPEG");
    std::wstring script = L"exec 2>&1; " + shell_word(linux_ffmpeg ? linux_ffmpeg : "/usr/bin/ffmpeg");
    std::vector<std::thread> relays;
    for (int i = 1; i < count; ++i) {
        const std::wstring argument = argv[i];
        std::string passed = narrow(argument);
        const bool frames = argument == L"-" && i > 1 && std::wcscmp(argv[i - 1], L"-i") == 0;
        const bool sound = argument.rfind(L"\\\\.\\pipe\\", 0) == 0;
        if (frames || sound) {
            int port = 0;
            const SOCKET listener = listen_local(port);
            const HANDLE from = frames ? ::GetStdHandle(STD_INPUT_HANDLE) : INVALID_HANDLE_VALUE;
            if (listener == INVALID_SOCKET) {
                std::fprintf(stderr, "encoder_relay: no local socket\n");
                return 2;
            }
            passed = "tcp://127.0.0.1:" + std::to_string(port);
            relays.emplace_back([=] { relay(frames ? from : open_pipe(argument), listener); });
        } else if (i == count - 1) {
            passed = unix_path(argument);  // the output file
        }
        script += L" " + shell_word(passed);
    }
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    const std::wstring status = std::wstring(temp) + L"velmora-relay-" + std::to_wstring(::GetCurrentProcessId());
    ::DeleteFileW(status.c_str());
    const std::string status_unix = unix_path(status);
    script += L"; echo $? > " + shell_word(status_unix + ".part") + L" && mv " + shell_word(status_unix + ".part") +
              L" " + shell_word(status_unix);

    std::wstring command = L"sh -c \"" + script + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = INVALID_HANDLE_VALUE;
    startup.hStdOutput = ::GetStdHandle(STD_OUTPUT_HANDLE);  // a file: Wine gives the child its descriptor
    startup.hStdError = startup.hStdOutput;
    PROCESS_INFORMATION info{};
    // Started in a process group of its own, this program has Ctrl-C
    // turned off, and Wine then starts a Linux child in a session of its
    // own with its output on /dev/null: turn it on again.
    ::SetConsoleCtrlHandler(nullptr, FALSE);
    if (!::CreateProcessW(L"Z:\\bin\\sh", command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                          &info)) {
        std::fprintf(stderr, "encoder_relay: cannot start sh: %lu\n", ::GetLastError());
        return 2;
    }
    // Wine gives no handle for a Linux process: wait for the file sh writes.
    FILE* file = nullptr;
    while (!(file = _wfopen(status.c_str(), L"r"))) ::Sleep(10);
    int code = 1;
    if (std::fscanf(file, "%d", &code) != 1) code = 1;
    std::fclose(file);
    ::DeleteFileW(status.c_str());
    for (std::thread& thread : relays) thread.detach();  // one still waits when ffmpeg never opened it
    std::fflush(nullptr);
    ::ExitProcess(static_cast<UINT>(code));
}
