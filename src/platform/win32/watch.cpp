// File-change notices through ReadDirectoryChangesW on the whole tree, one
// overlapped request always outstanding and polled without waiting. Names
// come back as UTF-16 relative paths with "\" and are handed out as UTF-8
// with "/". Limits: when the notice buffer overflows between two polls the
// system drops the notices of that request, which reads as nothing changed.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <deque>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace platform {

struct FolderWatch {
    HANDLE folder = INVALID_HANDLE_VALUE;
    OVERLAPPED overlapped{};
    std::vector<DWORD> buffer = std::vector<DWORD>(16384);  // DWORD-aligned, as the call requires
    bool pending = false;
    std::deque<std::string> changed;
};

namespace {

constexpr DWORD kFilter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE |
                          FILE_NOTIFY_CHANGE_SIZE;

std::wstring wide(const std::string& text) {
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring result(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), length);
    return result;
}

std::string utf8(const wchar_t* text, int length) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, length, result.data(), size, nullptr, nullptr);
    return result;
}

std::string system_message(DWORD code) {
    char* text = nullptr;
    FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message = text ? text : "error " + std::to_string(code);
    LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
    return message;
}

bool request(FolderWatch& watch) {
    watch.pending = ReadDirectoryChangesW(watch.folder, watch.buffer.data(),
                                          static_cast<DWORD>(watch.buffer.size() * sizeof(DWORD)), TRUE, kFilter,
                                          nullptr, &watch.overlapped, nullptr) != 0;
    return watch.pending;
}

// Takes the notices of a finished request, if one has finished, and asks again.
void drain(FolderWatch& watch) {
    DWORD bytes = 0;
    if (!watch.pending || !GetOverlappedResult(watch.folder, &watch.overlapped, &bytes, FALSE)) {
        if (!watch.pending) request(watch);
        return;
    }
    const auto* base = reinterpret_cast<const unsigned char*>(watch.buffer.data());
    for (DWORD offset = 0; bytes > 0;) {
        const auto* notice = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(base + offset);
        std::string path = utf8(notice->FileName, static_cast<int>(notice->FileNameLength / sizeof(wchar_t)));
        for (char& c : path)
            if (c == '\\') c = '/';
        if (watch.changed.empty() || watch.changed.back() != path) watch.changed.push_back(std::move(path));
        if (notice->NextEntryOffset == 0) break;
        offset += notice->NextEntryOffset;
    }
    ResetEvent(watch.overlapped.hEvent);
    request(watch);
}

}  // namespace

FolderWatch* watch_folder(const std::string& folder, std::string& why) {
    const HANDLE handle = CreateFileW(wide(folder).c_str(), FILE_LIST_DIRECTORY,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        why = system_message(GetLastError());
        return nullptr;
    }
    auto* watch = new FolderWatch;
    watch->folder = handle;
    watch->overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!request(*watch)) {
        why = system_message(GetLastError());
        close_folder_watch(watch);
        return nullptr;
    }
    return watch;
}

bool next_changed_path(FolderWatch* watch, std::string& path) {
    if (!watch) return false;
    if (watch->changed.empty()) drain(*watch);
    if (watch->changed.empty()) return false;
    path = std::move(watch->changed.front());
    watch->changed.pop_front();
    return true;
}

void close_folder_watch(FolderWatch* watch) {
    if (!watch) return;
    if (watch->pending) {
        CancelIoEx(watch->folder, &watch->overlapped);
        DWORD bytes = 0;
        GetOverlappedResult(watch->folder, &watch->overlapped, &bytes, TRUE);  // the buffer must outlive the request
    }
    CloseHandle(watch->folder);
    if (watch->overlapped.hEvent) CloseHandle(watch->overlapped.hEvent);
    delete watch;
}

}  // namespace platform
