// File-change notices through ReadDirectoryChangesW, one overlapped request
// always outstanding per folder of the tree, polled without waiting. Names
// come back as UTF-16 relative paths with "\" and are handed out as UTF-8
// with "/". Limits: when the notice buffer overflows between two polls the
// system drops the notices of that request, which reads as nothing changed.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/watch_common.h"

namespace platform {

// One folder of the tree with its request outstanding.
struct WatchedFolder {
    HANDLE handle = INVALID_HANDLE_VALUE;
    OVERLAPPED overlapped{};
    std::vector<DWORD> buffer = std::vector<DWORD>(4096);  // DWORD-aligned, as the call requires
    std::string relative;  // "" for the watched folder itself
    bool pending = false;
};

struct FolderWatch {
    std::wstring root;
    std::vector<std::unique_ptr<WatchedFolder>> folders;
    ChangedPaths changed;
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

void request(WatchedFolder& folder) {
    folder.pending = ReadDirectoryChangesW(folder.handle, folder.buffer.data(),
                                           static_cast<DWORD>(folder.buffer.size() * sizeof(DWORD)), FALSE, kFilter,
                                           nullptr, &folder.overlapped, nullptr) != 0;
}

void close_folder(WatchedFolder& folder) {
    if (folder.pending) {
        CancelIoEx(folder.handle, &folder.overlapped);
        DWORD bytes = 0;
        GetOverlappedResult(folder.handle, &folder.overlapped, &bytes, TRUE);  // the buffer must outlive the request
    }
    if (folder.handle != INVALID_HANDLE_VALUE) CloseHandle(folder.handle);
    if (folder.overlapped.hEvent) CloseHandle(folder.overlapped.hEvent);
}

// Watches relative and every folder below it, each with a request of its
// own: Wine does not report changes in folders that existed before a
// whole-tree request, so no request covers more than one folder.
bool add_tree(FolderWatch& watch, const std::string& relative, std::string& why) {
    const std::wstring path = relative.empty() ? watch.root : watch.root + L"\\" + wide(relative);
    auto folder = std::make_unique<WatchedFolder>();
    folder->relative = relative;
    folder->handle = CreateFileW(path.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
    if (folder->handle == INVALID_HANDLE_VALUE) {
        why = system_message(GetLastError());
        return false;
    }
    folder->overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    request(*folder);
    if (!folder->pending) {
        why = system_message(GetLastError());
        close_folder(*folder);
        return false;
    }
    watch.folders.push_back(std::move(folder));
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return true;
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L".." || !(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
        std::string ignored;
        add_tree(watch, joined_path(relative, utf8(name.data(), static_cast<int>(name.size()))), ignored);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return true;
}

// Takes the notices of one folder's finished request, if it has finished, and asks again.
void drain(FolderWatch& watch, WatchedFolder& folder) {
    DWORD bytes = 0;
    if (!folder.pending || !GetOverlappedResult(folder.handle, &folder.overlapped, &bytes, FALSE)) return;
    std::vector<std::string> made;
    const auto* base = reinterpret_cast<const unsigned char*>(folder.buffer.data());
    for (DWORD offset = 0; bytes > 0;) {
        const auto* notice = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(base + offset);
        const std::string path = joined_path(
            folder.relative, utf8(notice->FileName, static_cast<int>(notice->FileNameLength / sizeof(wchar_t))));
        if (notice->Action == FILE_ACTION_ADDED || notice->Action == FILE_ACTION_RENAMED_NEW_NAME) made.push_back(path);
        add_changed_path(watch.changed, path);
        if (notice->NextEntryOffset == 0) break;
        offset += notice->NextEntryOffset;
    }
    ResetEvent(folder.overlapped.hEvent);
    request(folder);
    for (const std::string& path : made) {
        const DWORD attributes = GetFileAttributesW((watch.root + L"\\" + wide(path)).c_str());
        std::string ignored;
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) add_tree(watch, path, ignored);
    }
}

}  // namespace

FolderWatch* watch_folder(const std::string& folder, std::string& why) {
    auto* watch = new FolderWatch;
    watch->root = wide(folder);
    if (!add_tree(*watch, "", why)) {
        close_folder_watch(watch);
        return nullptr;
    }
    return watch;
}

bool next_changed_path(FolderWatch* watch, std::string& path) {
    if (!watch) return false;
    // By index: a folder made since may be appended while draining.
    for (std::size_t i = 0; watch->changed.empty() && i < watch->folders.size(); ++i) drain(*watch, *watch->folders[i]);
    return take_changed_path(watch->changed, path);
}

void close_folder_watch(FolderWatch* watch) {
    if (!watch) return;
    for (auto& folder : watch->folders) close_folder(*folder);
    delete watch;
}

}  // namespace platform
