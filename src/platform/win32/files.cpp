// Files, folders, the environment and the command line through the wide
// Windows functions: our paths are UTF-8, which the narrow ones would read
// in the ANSI code page.
#include "platform/platform.h"
#include "platform/win32/utf16.h"

#include <shellapi.h>
#include <shlobj.h>

namespace platform {

bool path_exists(const std::string& path) {
    return ::GetFileAttributesW(utf16::from_utf8(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool folder_writable(const std::string& path) {
    // Attributes and access lists cannot say it for sure: make a file and drop it.
    std::wstring probe = utf16::from_utf8(path.empty() ? "." : path);
    if (probe.back() != L'\\' && probe.back() != L'/') probe += L'\\';
    probe += L".velmora-" + std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(::GetTickCount64());
    const HANDLE file = ::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE,
                                      nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    ::CloseHandle(file);
    return true;
}

bool make_folder(const std::string& path) {
    const std::wstring wide = utf16::from_utf8(path);
    if (::CreateDirectoryW(wide.c_str(), nullptr)) return true;
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string environment(const char* name) {
    const std::wstring wide_name = utf16::from_utf8(name);
    std::wstring value(256, L'\0');
    for (;;) {
        const DWORD length =
            ::GetEnvironmentVariableW(wide_name.c_str(), value.data(), static_cast<DWORD>(value.size()));
        if (length == 0) return {};
        if (length < value.size()) {
            value.resize(length);
            return utf16::to_utf8(value);
        }
        value.resize(length);  // the size it needs, with the terminator
    }
}

std::string executable_folder() {
    std::wstring file(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, file.data(), static_cast<DWORD>(file.size()));
        if (length == 0) return {};
        if (length < file.size()) {
            file.resize(length);
            break;
        }
        file.resize(file.size() * 2);  // cut short: try a longer buffer
    }
    const std::size_t slash = file.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::string() : utf16::to_utf8(file.substr(0, slash));
}

std::string program_file_name(const std::string& name) { return name + ".exe"; }

std::string user_recordings_folder() {
    // Windows sets neither XDG_VIDEOS_DIR nor HOME; the shell knows the folder.
    wchar_t* videos = nullptr;
    std::string folder;
    if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_Videos, 0, nullptr, &videos)) && videos && *videos)
        folder = utf16::to_utf8(std::wstring(videos) + L"\\Velmora");
    ::CoTaskMemFree(videos);
    return folder;
}

std::vector<std::string> command_line_arguments(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!wide) return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i) arguments.push_back(utf16::to_utf8(wide[i]));
    ::LocalFree(wide);
    return arguments;
}

}  // namespace platform
