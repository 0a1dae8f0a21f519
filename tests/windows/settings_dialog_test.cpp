// The Windows settings dialog under Wine, on the session's display. It runs
// on a thread of its own; this thread drives it with keys posted to the
// focused control (they pass the dialog manager as typed keys do), reads
// its window tree against dialog 128, and grabs a screenshot into the
// test's working folder.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/dialog_picture.h"
#include "app/settings.h"
#include "platform/platform.h"
#include "platform/win32/resources/resource_ids.h"

namespace {

std::string narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

template <typename Found>
bool wait_until(Found found, int timeout_ms = 10000) {
    for (int waited = 0; waited < timeout_ms; waited += 20) {
        if (found()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return found();
}

// The visible dialog-class window of thread_id, owned by owner (null: any).
HWND find_dialog(DWORD thread_id, HWND owner) {
    std::pair<HWND, HWND> search{owner, nullptr};
    EnumThreadWindows(
        thread_id,
        [](HWND window, LPARAM data) -> BOOL {
            auto* search = reinterpret_cast<std::pair<HWND, HWND>*>(data);
            wchar_t name[16] = {};
            GetClassNameW(window, name, 16);
            if (std::wstring(name) != L"#32770" || !IsWindowVisible(window)) return TRUE;
            if (search->first && GetWindow(window, GW_OWNER) != search->first) return TRUE;
            search->second = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.second;
}

// The size check velmora.exe gives the dialog (app/run.cpp): with no GL
// context current the limit is 16384, what every 4.5 context renders. No
// picture: the dialog shows its bitmap resource.
platform::DialogRequest program_request() {
    platform::DialogRequest request;
    request.refuse_size = [](const std::string& text, int& width, int& height) {
        scan_resolution(text, width, height);
        return size_refusal(width, height, 16384);
    };
    return request;
}

struct RunningDialog {
    platform::DialogRequest request;  // outlives the dialog's thread, which result waits for
    std::future<platform::DialogChoice> result;
    DWORD thread_id = 0;
    HWND window = nullptr;

    explicit RunningDialog(platform::DialogRequest given = program_request()) : request(std::move(given)) {
        std::promise<DWORD> id;
        std::future<DWORD> started = id.get_future();
        result = std::async(std::launch::async, [this, &id] {
            id.set_value(GetCurrentThreadId());
            platform::DialogChoice choice;
            std::string why;
            if (!platform::run_settings_dialog(request, choice, why)) ADD_FAILURE() << why;
            return choice;
        });
        thread_id = started.get();
        wait_until([&] { return (window = find_dialog(thread_id, nullptr)) != nullptr; });
    }
    // A test that stopped early still ends the dialog, or the future would wait for ever.
    ~RunningDialog() {
        if (!result.valid() || ended()) return;
        if (window) PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
        else PostThreadMessageW(thread_id, WM_QUIT, 0, 0);
    }
    bool ended(int wait_ms = 0) const {
        return result.wait_for(std::chrono::milliseconds(wait_ms)) == std::future_status::ready;
    }
    HWND focus() const {
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        GetGUIThreadInfo(thread_id, &info);
        return info.hwndFocus;
    }
    // A key pressed and released where the keyboard focus is.
    void press(WPARAM key) const {
        HWND target = focus() ? focus() : window;
        const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyW(static_cast<UINT>(key), MAPVK_VK_TO_VSC)) << 16;
        PostMessageW(target, WM_KEYDOWN, key, 1 | scan);
        PostMessageW(target, WM_KEYUP, key, 1 | scan | (3LL << 30));
    }
    // Moves the focus to the resolution field, selects its text and types over it.
    void type_resolution(const wchar_t* text) const {
        HWND box = GetDlgItem(window, kResolutionBox);
        PostMessageW(window, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(box), TRUE);
        ASSERT_TRUE(wait_until([&] { return GetParent(focus()) == box; }));
        SendMessageW(box, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
        for (const wchar_t* c = text; *c; ++c) PostMessageW(focus(), WM_CHAR, *c, 1);
    }
};

// Grabs the display under the dialog's client area (nobody draws a caption
// without a window manager) into a PNG with the Linux ffmpeg. Wine starts a
// Linux program detached, its handle signalled at once, so the file is
// awaited instead: ffmpeg writes it whole at the end.
void screenshot(HWND window, const std::wstring& file) {
    RECT rect{};
    GetClientRect(window, &rect);
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&rect), 2);
    const char* display = std::getenv("DISPLAY");
    ASSERT_NE(display, nullptr) << "no DISPLAY in the session's environment";
    DeleteFileW(file.c_str());
    std::wstring line = L"/usr/bin/ffmpeg -nostdin -v error -f x11grab -draw_mouse 0 -i " +
                        std::wstring(display, display + std::strlen(display)) + L" -frames:v 1 -vf crop=" +
                        std::to_wstring(rect.right - rect.left) + L":" + std::to_wstring(rect.bottom - rect.top) +
                        L":" + std::to_wstring(rect.left) + L":" + std::to_wstring(rect.top) + L" " + file;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        << "cannot start ffmpeg: error " << GetLastError();
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    DWORD last = 0;
    EXPECT_TRUE(wait_until([&] {
        const DWORD now = GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &data) ? data.nFileSizeLow : 0;
        const bool settled = now > 0 && now == last;
        last = now;
        return settled;
    }, 15000)) << "ffmpeg wrote no screenshot of " << display;
}

struct Control {
    int id;
    const wchar_t* window_class;
    const wchar_t* text;
    DWORD style;
    RECT units;  // x, y, width, height in dialog units
};

// Dialog 128's controls in template order.
const Control kControls[] = {
    {1, L"Button", L"Start", 0x50010001, {127, 105, 130, 40}},
    {2, L"Button", L"Quit", 0x50010000, {127, 145, 130, 20}},
    {1001, L"ComboBox", L"1920x1080", 0x50210102, {177, 43, 80, 31}},
    {-1, L"Static", L"Resolution", 0x50020000, {129, 45, 38, 9}},
    {-1, L"Static", L"Fullscreen", 0x50020000, {129, 72, 33, 8}},
    {1002, L"Button", L"", 0x50010003, {177, 71, 16, 10}},
    {1003, L"Static", L"asd", 0x5000010E, {5, 5, 0, 0}},  // sized by its bitmap
};

TEST(SettingsDialog, ShowsDialog128WithItsControlsPictureAndTooltipAndEnterStartsFullHdFullscreen) {
    RunningDialog dialog;
    ASSERT_NE(dialog.window, nullptr) << "the dialog did not appear";
    wchar_t text[64] = {};
    GetWindowTextW(dialog.window, text, 64);
    EXPECT_STREQ(text, L"Kestrune");
    // The system adds WS_CLIPSIBLINGS and DS_3DLOOK to every dialog.
    const DWORD added = WS_VISIBLE | WS_CLIPSIBLINGS | DS_3DLOOK;
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(dialog.window, GWL_STYLE)) & ~added, 0x80C808C8u);
    LOGFONTW font{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(dialog.window, WM_GETFONT, 0, 0)), sizeof font, &font);
    EXPECT_STREQ(font.lfFaceName, L"Arial");
    EXPECT_EQ(std::vector<int>({font.lfWeight, font.lfItalic, font.lfCharSet}), std::vector<int>({200, 0, 1}));
    RECT size{0, 0, 261, 169}, client{};
    MapDialogRect(dialog.window, &size);
    GetClientRect(dialog.window, &client);
    EXPECT_TRUE(EqualRect(&size, &client));

    // The dialog's own children (not the combo box's edit field), in creation order.
    std::pair<HWND, std::vector<HWND>> tree{dialog.window, {}};
    EnumChildWindows(
        dialog.window,
        [](HWND child, LPARAM data) -> BOOL {
            auto* tree = reinterpret_cast<std::pair<HWND, std::vector<HWND>>*>(data);
            if (GetParent(child) == tree->first) tree->second.push_back(child);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&tree));
    ASSERT_EQ(tree.second.size(), std::size(kControls));
    for (std::size_t i = 0; i < std::size(kControls); ++i) {
        const Control& want = kControls[i];
        HWND child = tree.second[i];
        GetClassNameW(child, text, 64);
        EXPECT_EQ(lstrcmpiW(text, want.window_class), 0) << "control " << i << ": " << narrow(text);
        GetWindowTextW(child, text, 64);
        EXPECT_STREQ(text, want.text) << "control " << i;
        EXPECT_EQ(static_cast<short>(GetDlgCtrlID(child)), want.id) << "control " << i;
        // A combo box hands its scroll bar style on to its list.
        const DWORD style = want.id == kResolutionBox ? want.style & ~WS_VSCROLL : want.style;
        EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(child, GWL_STYLE)), style) << "control " << i;
        // Mapped field by field, as the dialog manager places a control.
        RECT place = want.units, got{};
        MapDialogRect(dialog.window, &place);
        GetWindowRect(child, &got);
        MapWindowPoints(nullptr, dialog.window, reinterpret_cast<POINT*>(&got), 2);
        std::vector<long> wanted = {place.left, place.top, place.right, place.bottom};
        const std::vector<long> placed = {got.left, got.top, got.right - got.left, got.bottom - got.top};
        if (want.id == kResolutionBox) wanted[3] = placed[3];  // a closed drop-down is as tall as its field
        if (want.id == kPictureControl) wanted[2] = kDialogPictureWidth, wanted[3] = kDialogPictureHeight;
        EXPECT_EQ(placed, wanted) << "control " << i;
    }
    HWND box = GetDlgItem(dialog.window, kResolutionBox);
    EXPECT_EQ(SendMessageW(box, CB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(IsDlgButtonChecked(dialog.window, kFullscreenBox), BST_CHECKED);

    // The picture keeps its colours: a 24-bit section of our own pixels,
    // drawn here with another C library's maths, so a rounding step apart.
    HWND picture = GetDlgItem(dialog.window, kPictureControl);
    DIBSECTION section{};
    auto shown = reinterpret_cast<HBITMAP>(SendMessageW(picture, STM_GETIMAGE, IMAGE_BITMAP, 0));
    ASSERT_EQ(GetObjectW(shown, sizeof section, &section), static_cast<int>(sizeof section));
    ASSERT_EQ(std::vector<int>({section.dsBm.bmWidth, section.dsBm.bmHeight, section.dsBm.bmBitsPixel}),
              std::vector<int>({kDialogPictureWidth, kDialogPictureHeight, 24}));
    const std::vector<std::uint8_t> ours = draw_dialog_picture();
    const auto* bits = static_cast<const BYTE*>(section.dsBm.bmBits);
    int largest = 0;
    for (int y = 0; y < kDialogPictureHeight; ++y)
        for (int x = 0; x < kDialogPictureWidth * 3; ++x)
            largest = std::max(largest, std::abs(ours[(y * kDialogPictureWidth + x / 3) * 4 + 2 - x % 3] -
                                                 bits[(kDialogPictureHeight - 1 - y) * kDialogPictureWidth * 3 + x]));
    EXPECT_LE(largest, 2);

    // One tool, the picture, says "beep boop!".
    HWND tooltip = nullptr;
    while ((tooltip = FindWindowExW(nullptr, tooltip, TOOLTIPS_CLASSW, nullptr)) &&
           GetWindow(tooltip, GW_OWNER) != dialog.window) {
    }
    ASSERT_NE(tooltip, nullptr) << "no tooltip window owned by the dialog";
    EXPECT_EQ(SendMessageW(tooltip, TTM_GETTOOLCOUNT, 0, 0), 1);
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.lpszText = text;
    ASSERT_TRUE(SendMessageW(tooltip, TTM_ENUMTOOLSW, 0, reinterpret_cast<LPARAM>(&tool)));
    EXPECT_STREQ(text, L"beep boop!");
    EXPECT_EQ(tool.uId, reinterpret_cast<UINT_PTR>(picture));

    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // painted
    screenshot(dialog.window, L"settings_dialog.png");
    EXPECT_FALSE(dialog.ended());
    dialog.press(VK_RETURN);
    ASSERT_TRUE(dialog.ended(10000)) << "Enter did not end the dialog";
    const platform::DialogChoice choice = dialog.result.get();
    EXPECT_TRUE(choice.start);
    EXPECT_EQ(std::vector<int>({choice.width, choice.height, choice.fullscreen}), std::vector<int>({1920, 1080, 1}));
}

TEST(SettingsDialog, EscapeQuitAndTheCloseBoxEndWithoutStarting) {
    for (const char* way : {"Escape", "Quit", "close box"}) {
        RunningDialog dialog;
        ASSERT_NE(dialog.window, nullptr);
        if (way[0] == 'E') dialog.press(VK_ESCAPE);
        if (way[0] == 'Q') SendMessageW(GetDlgItem(dialog.window, IDCANCEL), BM_CLICK, 0, 0);
        if (way[0] == 'c') PostMessageW(dialog.window, WM_SYSCOMMAND, SC_CLOSE, 0);
        ASSERT_TRUE(dialog.ended(10000)) << way << " did not end the dialog";
        EXPECT_FALSE(dialog.result.get().start) << way;
    }
}

TEST(SettingsDialog, UnusableTypedSizesAreRefusedWithANoteAndATypedSizeIsTakenWindowed) {
    RunningDialog dialog;
    ASSERT_NE(dialog.window, nullptr);
    const std::pair<const wchar_t*, const wchar_t*> refused[] = {
        {L"0x600", L"Give a size such as 1280x720."},
        {L"-5x5", L"Give a size such as 1280x720."},
        {L"16385x600", L"Too large: at most 16384x16384."},
    };
    for (const auto& [typed, note] : refused) {
        dialog.type_resolution(typed);
        dialog.press(VK_RETURN);
        HWND box = nullptr;
        ASSERT_TRUE(wait_until([&] { return (box = find_dialog(dialog.thread_id, dialog.window)) != nullptr; }))
            << "no note for " << narrow(typed);
        wchar_t shown[80] = {};
        GetDlgItemTextW(box, 0xFFFF, shown, 80);  // a message box's text
        EXPECT_STREQ(shown, note);
        PostMessageW(box, WM_COMMAND, IDOK, 0);
        ASSERT_TRUE(wait_until([&] { return !IsWindow(box); }));
        EXPECT_FALSE(dialog.ended(200)) << "the dialog ended on " << narrow(typed);
    }
    SendMessageW(GetDlgItem(dialog.window, kFullscreenBox), BM_CLICK, 0, 0);
    dialog.type_resolution(L"800x600");
    dialog.press(VK_RETURN);
    ASSERT_TRUE(dialog.ended(10000));
    const platform::DialogChoice choice = dialog.result.get();
    EXPECT_TRUE(choice.start);
    EXPECT_EQ(std::vector<int>({choice.width, choice.height, choice.fullscreen}), std::vector<int>({800, 600, 0}));
}

// The field's UTF-16 text reaches the request's refusal as UTF-8, its note
// comes back into the message box, and the size it gives is the choice.
TEST(SettingsDialog, TheRequestsRefusalJudgesTheTextAndGivesTheSize) {
    std::vector<std::string> asked;
    platform::DialogRequest request;
    request.refuse_size = [&asked](const std::string& text, int& width, int& height) {
        asked.push_back(text);
        width = 321;
        height = 123;
        return asked.size() == 1 ? "Ei käy: " + text : std::string();
    };
    RunningDialog dialog(request);
    ASSERT_NE(dialog.window, nullptr);
    dialog.type_resolution(L"800\u00d7600");
    dialog.press(VK_RETURN);
    HWND box = nullptr;
    ASSERT_TRUE(wait_until([&] { return (box = find_dialog(dialog.thread_id, dialog.window)) != nullptr; }));
    wchar_t shown[80] = {};
    GetDlgItemTextW(box, 0xFFFF, shown, 80);
    EXPECT_STREQ(shown, L"Ei k\u00e4y: 800\u00d7600");
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    // The focus goes back to the field with the refused text.
    HWND field = GetDlgItem(dialog.window, kResolutionBox);
    ASSERT_TRUE(wait_until([&] { return !IsWindow(box) && GetParent(dialog.focus()) == field; }));
    dialog.press(VK_RETURN);
    ASSERT_TRUE(dialog.ended(10000));
    const platform::DialogChoice choice = dialog.result.get();
    EXPECT_EQ(asked, std::vector<std::string>(2, "800\xc3\x97" "600"));
    EXPECT_TRUE(choice.start);
    EXPECT_EQ(std::vector<int>({choice.width, choice.height, choice.fullscreen}), std::vector<int>({321, 123, 1}));
}

// The screen's DPI as this per-monitor aware program sees it. The runs at
// other DPIs name the one they set in VELMORA_EXPECT_DPI.
int session_dpi() {
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    if (const char* expected = std::getenv("VELMORA_EXPECT_DPI")) {
        EXPECT_EQ(dpi, std::atoi(expected));
    }
    return dpi;
}

RECT rect_in(HWND dialog, HWND child) {
    RECT rect{};
    GetWindowRect(child, &rect);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// At 100%, 150% and 200% (this run, and the runs at 144 and 192 DPI): the
// font is 9 points at the DPI, the picture is scaled alike, and every
// control lies inside the dialog, clear of the picture. (Wine's stand-in
// for Arial is smaller than Arial, so at any DPI the dialog it lays out
// ends a little above the picture's bottom, as at 96 DPI.)
TEST(SettingsDialogDpi, LegibleAndUnclippedAtTheSessionsDpi) {
    const int dpi = session_dpi();
    RunningDialog dialog;
    ASSERT_NE(dialog.window, nullptr) << "the dialog did not appear";
    HDC dc = GetDC(dialog.window);
    const HGDIOBJ before = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(dialog.window, WM_GETFONT, 0, 0)));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, before);
    ReleaseDC(dialog.window, dc);
    EXPECT_NEAR(metrics.tmHeight - metrics.tmInternalLeading, MulDiv(9, dpi, 72), 1);

    HWND picture = GetDlgItem(dialog.window, kPictureControl);
    BITMAP shown{};
    GetObjectW(reinterpret_cast<HBITMAP>(SendMessageW(picture, STM_GETIMAGE, IMAGE_BITMAP, 0)), sizeof shown, &shown);
    EXPECT_EQ(std::vector<long>({shown.bmWidth, shown.bmHeight}),
              std::vector<long>({MulDiv(kDialogPictureWidth, dpi, 96), MulDiv(kDialogPictureHeight, dpi, 96)}));
    const RECT picture_rect = rect_in(dialog.window, picture);
    RECT client{};
    GetClientRect(dialog.window, &client);
    for (HWND child = GetWindow(dialog.window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (child == picture || !IsWindowVisible(child)) continue;
        const RECT rect = rect_in(dialog.window, child);
        wchar_t text[64] = {};
        GetWindowTextW(child, text, 64);
        const std::string name = narrow(text) + " (control " + std::to_string(GetDlgCtrlID(child)) + ")";
        EXPECT_TRUE(rect.left >= 0 && rect.top >= 0 && rect.right <= client.right && rect.bottom <= client.bottom)
            << name << " leaves the dialog: " << rect.left << "," << rect.top << " to " << rect.right << ","
            << rect.bottom << " in " << client.right << "x" << client.bottom;
        RECT overlap{};
        EXPECT_FALSE(IntersectRect(&overlap, &rect, &picture_rect)) << name << " on the picture";
    }
    screenshot(dialog.window, L"settings_dialog_" + std::to_wstring(dpi) + L"dpi.png");
}

// The bytes of one resource of module; empty when it has none.
std::string resource_bytes(HMODULE module, int type, int id) {
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(type));
    const void* bytes = found ? LockResource(LoadResource(module, found)) : nullptr;
    return bytes ? std::string(static_cast<const char*>(bytes), SizeofResource(module, found)) : std::string();
}

// The icon and the manifest's effect; velmora.exe (VELMORA_EXECUTABLE, set
// once the build has it) carries the same four resources as this program.
TEST(SettingsDialogResources, IconManifestAndTheProgramsCopy) {
    HICON icon = static_cast<HICON>(
        LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kSettingsIcon), IMAGE_ICON, 16, 16, 0));
    ICONINFO info{};
    ASSERT_TRUE(icon && GetIconInfo(icon, &info)) << "no icon " << kSettingsIcon;
    BITMAP colour{};
    GetObjectW(info.hbmColor, sizeof colour, &colour);
    EXPECT_EQ(std::vector<int>({colour.bmWidth, colour.bmHeight}), std::vector<int>({16, 16}));
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(icon);

    // The common controls 6 come from the side-by-side store (Wine's copy
    // there still reports 5 from DllGetVersion).
    InitCommonControls();
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(GetModuleHandleW(L"comctl32.dll"), path, MAX_PATH);
    CharLowerW(path);
    EXPECT_NE(std::wstring(path).find(L"microsoft.windows.common-controls_6595b64144ccf1df_6.0"), std::wstring::npos)
        << "comctl32 from " << narrow(path);

    const char* program = std::getenv("VELMORA_EXECUTABLE");
    if (!program) return;
    std::wstring file(program, program + std::strlen(program));
    for (wchar_t& c : file)
        if (c == L'/') c = L'\\';
    HMODULE velmora = LoadLibraryExW(file.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(velmora, nullptr) << "cannot read " << program << ": error " << GetLastError();
    // Types: dialog 5, bitmap 2, icon group 14, manifest 24.
    const std::pair<int, int> resources[] = {{5, kSettingsDialog}, {2, kDialogPicture}, {14, kSettingsIcon}, {24, 1}};
    for (const auto& [type, id] : resources) {
        const std::string ours = resource_bytes(nullptr, type, id);
        ASSERT_FALSE(ours.empty()) << "resource " << id;
        EXPECT_TRUE(resource_bytes(velmora, type, id) == ours) << "velmora.exe differs in resource " << id;
    }
    // The icon group: 16, 32, 48 and 256 (width byte 0) pixels, 14-byte entries after a 6-byte header.
    const std::string group = resource_bytes(velmora, 14, kSettingsIcon);
    std::vector<int> sizes;
    for (std::size_t entry = 6; entry + 14 <= group.size(); entry += 14)
        sizes.push_back(static_cast<unsigned char>(group[entry]) == 0 ? 256 : static_cast<unsigned char>(group[entry]));
    EXPECT_EQ(sizes, std::vector<int>({16, 32, 48, 256}));
    // Per-monitor DPI aware, with the older Windows 10 spelling beside it,
    // and in effect (Wine makes every program so: there only the text tells).
    const std::string manifest = resource_bytes(velmora, 24, 1);
    EXPECT_NE(manifest.find(">PerMonitorV2, PerMonitor</dpiAwareness>"), std::string::npos) << manifest;
    EXPECT_NE(manifest.find(">true/pm</dpiAware>"), std::string::npos) << manifest;
    using AwarenessOf = int(WINAPI*)(DPI_AWARENESS_CONTEXT);
    using ThreadContext = DPI_AWARENESS_CONTEXT(WINAPI*)();
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    const auto awareness_of = reinterpret_cast<AwarenessOf>(
        reinterpret_cast<void*>(GetProcAddress(user32, "GetAwarenessFromDpiAwarenessContext")));
    const auto thread_context = reinterpret_cast<ThreadContext>(
        reinterpret_cast<void*>(GetProcAddress(user32, "GetThreadDpiAwarenessContext")));
    ASSERT_TRUE(awareness_of && thread_context);
    EXPECT_EQ(awareness_of(thread_context()), 2) << "not per-monitor aware";  // DPI_AWARENESS_PER_MONITOR_AWARE
    FreeLibrary(velmora);
}

}  // namespace
