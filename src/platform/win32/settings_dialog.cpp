// The settings dialog on Windows: template 128 from the program's own
// resources, run modally by the system's dialog manager, so Tab, Enter
// (Start, the default button), Escape and the close box (both Quit) behave
// as in every Windows dialog. A size the request's refuse_size turns down is
// refused with its note and the dialog stays open. The picture is bitmap
// 1004, drawn by the same code as the request's when the program is built,
// so the request's pixels are not read here. The program is per-monitor DPI
// aware: the dialog manager sizes the template and its font for the
// dialog's DPI, and the picture is scaled here to match. Needs comctl32 (the
// tooltip) and the resources of velmora.rc linked into the executable.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <string>

#include "platform/platform.h"
#include "platform/win32/resources/resource_ids.h"

namespace {

// How often the dialog looks for a termination request (Ctrl-C, console
// close), which arrives on another thread.
constexpr UINT_PTR kTerminationTimer = 1;
constexpr UINT kTerminationPollMs = 50;

struct DialogState {
    const platform::DialogRequest* request = nullptr;
    platform::DialogChoice choice;
    HBITMAP picture = nullptr;
};

std::string utf8(const std::wstring& text) {
    if (text.empty()) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string out(static_cast<std::size_t>(std::max(size, 0)), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

std::wstring wide(const std::string& text) {
    if (text.empty()) return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(std::max(size, 0)), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
    return out;
}

// "The system's message (code N)" for GetLastError's code.
std::string system_message(DWORD code) {
    wchar_t* text = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string message = text ? utf8(text) : std::string();
    if (text) LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
        message.pop_back();
    if (message.empty()) message = "unknown error";
    return message + " (code " + std::to_string(code) + ")";
}

#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif

// The dialog's dots per inch: GetDpiForWindow where the system has it
// (Windows 10 1607 on), else the screen's.
UINT window_dpi(HWND window) {
    using DpiForWindow = UINT(WINAPI*)(HWND);
    static const auto dpi_for_window = reinterpret_cast<DpiForWindow>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    if (dpi_for_window)
        if (const UINT dpi = dpi_for_window(window)) return dpi;
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : USER_DEFAULT_SCREEN_DPI;
}

// Bitmap 1004, drawn for 96 DPI, scaled to dpi with halftoning, so it keeps
// its place beside the controls, which grow with the dialog's font.
HBITMAP picture_at(UINT dpi) {
    auto original = static_cast<HBITMAP>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kDialogPicture),
                                                    IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    if (!original || dpi == USER_DEFAULT_SCREEN_DPI) return original;
    BITMAP size{};
    GetObjectW(original, sizeof size, &size);
    const int width = MulDiv(size.bmWidth, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI);
    const int height = MulDiv(size.bmHeight, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI);
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = width;
    format.bmiHeader.biHeight = height;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 24;  // as the resource's own section
    void* bits = nullptr;
    HBITMAP scaled = CreateDIBSection(nullptr, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC from = CreateCompatibleDC(nullptr), to = CreateCompatibleDC(nullptr);
    if (scaled) {
        const HGDIOBJ old_from = SelectObject(from, original), old_to = SelectObject(to, scaled);
        SetStretchBltMode(to, HALFTONE);
        SetBrushOrgEx(to, 0, 0, nullptr);
        StretchBlt(to, 0, 0, width, height, from, 0, 0, size.bmWidth, size.bmHeight, SRCCOPY);
        SelectObject(from, old_from);
        SelectObject(to, old_to);
    }
    DeleteDC(from);
    DeleteDC(to);
    if (!scaled) return original;
    DeleteObject(original);
    return scaled;
}

// Shows the picture for dpi in its control, which takes the bitmap's size.
void show_picture(HWND dialog, DialogState& state, UINT dpi) {
    HBITMAP picture = picture_at(dpi);
    if (!picture) return;
    SendDlgItemMessageW(dialog, kPictureControl, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(picture));
    if (state.picture) DeleteObject(state.picture);
    state.picture = picture;
}

// A tooltip over the picture: hovering it shows "beep boop!".
void add_tooltip(HWND dialog) {
    HWND tooltip = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                                   CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, dialog, nullptr,
                                   GetModuleHandleW(nullptr), nullptr);
    if (!tooltip) return;
    // The record's size is that of this build's own TOOLINFOW: a 32-bit
    // program's 48 bytes would be refused by a 64-bit comctl32.
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = dialog;
    tool.uId = reinterpret_cast<UINT_PTR>(GetDlgItem(dialog, kPictureControl));
    GetClientRect(dialog, &tool.rect);
    static wchar_t text[] = L"beep boop!";
    tool.lpszText = text;
    SendMessageW(tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

void init_dialog(HWND dialog, DialogState& state) {
    SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(&state));
    HWND box = GetDlgItem(dialog, kResolutionBox);
    for (const wchar_t* choice : {L"1280x720", L"1920x1080", L"WxH (write your own)"})
        SendMessageW(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(choice));
    SendMessageW(box, CB_SETCURSEL, 1, 0);
    CheckDlgButton(dialog, kFullscreenBox, BST_CHECKED);
    show_picture(dialog, state, window_dpi(dialog));
    add_tooltip(dialog);
    SetTimer(dialog, kTerminationTimer, kTerminationPollMs, nullptr);
}

// Ends the dialog with the typed or chosen size, or keeps it open with a
// note and the text selected for retyping when the size cannot be used.
void try_start(HWND dialog, DialogState& state) {
    HWND box = GetDlgItem(dialog, kResolutionBox);
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(box)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(box, text.data(), static_cast<int>(text.size()))));
    int width = 0, height = 0;
    const std::string refusal = state.request->refuse_size(utf8(text), width, height);
    if (!refusal.empty()) {
        MessageBoxW(dialog, wide(refusal).c_str(), L"Kestrune", MB_OK | MB_ICONWARNING);
        SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(box), TRUE);
        SendMessageW(box, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
        return;
    }
    state.choice.start = true;
    state.choice.width = width;
    state.choice.height = height;
    state.choice.fullscreen = IsDlgButtonChecked(dialog, kFullscreenBox) == BST_CHECKED;
    EndDialog(dialog, IDOK);
}

INT_PTR CALLBACK dialog_procedure(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* state = reinterpret_cast<DialogState*>(GetWindowLongPtrW(dialog, DWLP_USER));
    switch (message) {
        case WM_INITDIALOG:
            init_dialog(dialog, *reinterpret_cast<DialogState*>(lparam));
            return FALSE;
        case WM_COMMAND:
            if (HIWORD(wparam) != 0 || !state) return FALSE;
            if (LOWORD(wparam) == IDOK) try_start(dialog, *state);
            if (LOWORD(wparam) == IDCANCEL) EndDialog(dialog, IDCANCEL);
            return LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL;
        case WM_DPICHANGED:
            // Moved to a monitor of another DPI: the dialog manager rescales
            // the frame, the font and the controls (not handled: FALSE); the
            // picture is ours to redraw.
            if (state) show_picture(dialog, *state, LOWORD(wparam));
            return FALSE;
        case WM_TIMER:
            if (wparam == kTerminationTimer && platform::termination_requested()) EndDialog(dialog, IDCANCEL);
            return TRUE;
        case WM_DESTROY:
            KillTimer(dialog, kTerminationTimer);
            return FALSE;
        default:
            return FALSE;
    }
}

}  // namespace

namespace platform {

bool run_settings_dialog(const DialogRequest& request, DialogChoice& choice, std::string& why) {
    InitCommonControls();
    DialogState state;
    state.request = &request;
    const INT_PTR result = DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kSettingsDialog), nullptr,
                                           dialog_procedure, reinterpret_cast<LPARAM>(&state));
    const DWORD error = GetLastError();
    // Deleted only now: the picture control draws it until the dialog is gone.
    if (state.picture) DeleteObject(state.picture);
    if (result == -1 || result == 0) {
        why = "couldn't show dialog " + std::to_string(kSettingsDialog) + ": " + system_message(error);
        return false;
    }
    choice = state.choice;
    return true;
}

}  // namespace platform
