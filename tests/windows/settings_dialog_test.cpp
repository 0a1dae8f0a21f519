// The Windows settings dialog under Wine, on the session's display: the
// template and its picture, icon and manifest as the program carries them,
// the live window tree against the template, and the dialog driven from
// this thread while it runs on its own. Keys are posted to the focused
// control, so they pass the dialog manager as typed keys do. A screenshot
// of the display lands in the test's working folder.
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
#include <vector>

#include "app/dialog_picture.h"
#include "app/program_icon.h"
#include "platform/platform.h"
#include "platform/win32/resources/resource_ids.h"

namespace {

struct TemplateItem {
    DWORD style;
    short x, y, cx, cy;
    int id;
    std::wstring window_class;  // "Button", "Static", "ComboBox" for the predefined atoms
    std::wstring text;
};

struct DialogTemplate {
    DWORD style = 0, ex_style = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    std::wstring caption, font;
    WORD point_size = 0, weight = 0;
    BYTE italic = 0, charset = 0;
    std::vector<TemplateItem> items;
};

// A name or ordinal field of an extended template; advances at past it.
std::wstring read_name(const WORD*& at) {
    if (*at == 0xFFFF) {
        const WORD atom = at[1];
        at += 2;
        return atom == 0x80 ? L"Button" : atom == 0x82 ? L"Static" : atom == 0x85 ? L"ComboBox" : L"#" + std::to_wstring(atom);
    }
    std::wstring text(reinterpret_cast<const wchar_t*>(at));
    at += text.size() + 1;
    return text;
}

// Reads DLGTEMPLATEEX 128 from the program's resources.
bool read_template(DialogTemplate& out) {
    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(kSettingsDialog), MAKEINTRESOURCEW(5));  // RT_DIALOG
    const auto* bytes = found ? static_cast<const BYTE*>(LockResource(LoadResource(nullptr, found))) : nullptr;
    if (!bytes || reinterpret_cast<const WORD*>(bytes)[1] != 0xFFFF) return false;  // not an extended template
    auto dword = [](const BYTE* p) { DWORD v; std::memcpy(&v, p, 4); return v; };
    auto word = [](const BYTE* p) { short v; std::memcpy(&v, p, 2); return v; };
    out.ex_style = dword(bytes + 8);
    out.style = dword(bytes + 12);
    const int count = word(bytes + 16);
    out.x = word(bytes + 18), out.y = word(bytes + 20), out.cx = word(bytes + 22), out.cy = word(bytes + 24);
    const WORD* at = reinterpret_cast<const WORD*>(bytes + 26);
    read_name(at);  // menu
    read_name(at);  // class
    out.caption = read_name(at);
    out.point_size = at[0], out.weight = at[1];
    out.italic = LOBYTE(at[2]), out.charset = HIBYTE(at[2]);
    at += 3;
    out.font = read_name(at);
    for (int i = 0; i < count; ++i) {
        const BYTE* item = bytes + ((reinterpret_cast<const BYTE*>(at) - bytes + 3) & ~3);
        TemplateItem parsed{dword(item + 8), word(item + 12), word(item + 14), word(item + 16), word(item + 18),
                            static_cast<int>(dword(item + 20)), {}, {}};
        at = reinterpret_cast<const WORD*>(item + 24);
        parsed.window_class = read_name(at);
        parsed.text = read_name(at);
        at = reinterpret_cast<const WORD*>(reinterpret_cast<const BYTE*>(at) + 2 + *at);  // creation data
        out.items.push_back(parsed);
    }
    return true;
}

// The largest difference of one channel between top-down RGBA and a
// bottom-up BGR(A) DIB of the same size.
int largest_difference(const std::vector<std::uint8_t>& rgba, const BYTE* dib, int width, int height, int bytes_per_pixel) {
    const int row = (width * bytes_per_pixel + 3) / 4 * 4;
    int largest = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) {
                const int ours = rgba[(static_cast<std::size_t>(y) * width + x) * 4 + c];
                const int theirs = dib[static_cast<std::size_t>(height - 1 - y) * row + x * bytes_per_pixel + 2 - c];
                largest = std::max(largest, std::abs(ours - theirs));
            }
    return largest;
}

TEST(SettingsDialogResources, TemplatePictureIconAndManifestAreThoseOfTheProgram) {
    DialogTemplate dialog;
    ASSERT_TRUE(read_template(dialog)) << "dialog 128 is missing or not an extended template";
    EXPECT_EQ(dialog.style, 0x80C808C8u);
    EXPECT_EQ(dialog.ex_style, 0u);
    EXPECT_EQ(std::vector<short>({dialog.x, dialog.y, dialog.cx, dialog.cy}), std::vector<short>({0, 0, 261, 169}));
    EXPECT_EQ(dialog.caption, L"Kestrune");
    EXPECT_EQ(dialog.font, L"Arial");
    EXPECT_EQ(std::vector<int>({dialog.point_size, dialog.weight, dialog.italic, dialog.charset}),
              std::vector<int>({9, 200, 0, 1}));
    const std::vector<TemplateItem> expected = {
        {0x50010001, 127, 105, 130, 40, 1, L"Button", L"Start"},
        {0x50010000, 127, 145, 130, 20, 2, L"Button", L"Quit"},
        {0x50210102, 177, 43, 80, 31, 1001, L"ComboBox", L""},
        {0x50020000, 129, 45, 38, 9, -1, L"Static", L"Resolution"},
        {0x50020000, 129, 72, 33, 8, -1, L"Static", L"Fullscreen"},
        {0x50010003, 177, 71, 16, 10, 1002, L"Button", L""},
        {0x5000010E, 5, 5, 0, 0, 1003, L"Static", L"asd"},
    };
    ASSERT_EQ(dialog.items.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const TemplateItem &got = dialog.items[i], &want = expected[i];
        EXPECT_EQ(got.style, want.style) << "control " << i;
        EXPECT_EQ(std::vector<int>({got.x, got.y, got.cx, got.cy, got.id}),
                  std::vector<int>({want.x, want.y, want.cx, want.cy, want.id}))
            << "control " << i;
        EXPECT_EQ(got.window_class, want.window_class) << "control " << i;
        EXPECT_EQ(got.text, want.text) << "control " << i;
    }

    // The picture keeps its colours: a DIB section of our own pixels.
    HBITMAP picture = static_cast<HBITMAP>(
        LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kDialogPicture), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    ASSERT_NE(picture, nullptr);
    DIBSECTION section{};
    ASSERT_EQ(GetObjectW(picture, sizeof section, &section), static_cast<int>(sizeof section));
    EXPECT_EQ(section.dsBm.bmWidth, kDialogPictureWidth);
    EXPECT_EQ(section.dsBm.bmHeight, kDialogPictureHeight);
    ASSERT_EQ(section.dsBm.bmBitsPixel, 24);
    // Drawn with another C library's maths here, so a rounding step apart at most.
    EXPECT_LE(largest_difference(draw_dialog_picture(), static_cast<const BYTE*>(section.dsBm.bmBits),
                                 kDialogPictureWidth, kDialogPictureHeight, 3),
              2);
    DeleteObject(picture);

    HICON icon = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kSettingsIcon), IMAGE_ICON, 16, 16, 0));
    ASSERT_NE(icon, nullptr);
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    BITMAPINFO request{};
    request.bmiHeader = {sizeof(BITMAPINFOHEADER), 16, 16, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    std::vector<BYTE> pixels(16 * 16 * 4);
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(GetDIBits(screen, info.hbmColor, 0, 16, pixels.data(), &request, DIB_RGB_COLORS), 16);
    ReleaseDC(nullptr, screen);
    EXPECT_LE(largest_difference(draw_program_icon(16), pixels.data(), 16, 16, 4), 2);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(icon);

    // The manifest's dependency brings the common controls 6 from the
    // side-by-side store (Wine's copy there still reports 5 from DllGetVersion).
    InitCommonControls();
    HMODULE controls = GetModuleHandleW(L"comctl32.dll");
    ASSERT_NE(controls, nullptr);
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(controls, path, MAX_PATH);
    CharLowerW(path);
    EXPECT_NE(std::wstring(path).find(L"microsoft.windows.common-controls_6595b64144ccf1df_6.0"), std::wstring::npos)
        << "comctl32 from " << std::string(path, path + wcslen(path));
}

// The bytes of one resource of module; empty when it has none.
std::string resource_bytes(HMODULE module, int type, int id) {
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(type));
    const void* bytes = found ? LockResource(LoadResource(module, found)) : nullptr;
    return bytes ? std::string(static_cast<const char*>(bytes), SizeofResource(module, found)) : std::string();
}

// velmora.exe (named by VELMORA_EXECUTABLE once the build has it) carries
// the same dialog, picture, icon and manifest as this program.
TEST(SettingsDialogResources, TheProgramCarriesTheSameResources) {
    const char* program = std::getenv("VELMORA_EXECUTABLE");
    if (!program) GTEST_SKIP() << "VELMORA_EXECUTABLE is not set: this build has no velmora.exe";
    std::wstring path(program, program + std::strlen(program));
    for (wchar_t& c : path)
        if (c == L'/') c = L'\\';
    HMODULE velmora = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(velmora, nullptr) << "cannot read " << program << ": error " << GetLastError();
    // Types: dialog 5, bitmap 2, icon group 14, manifest 24.
    const std::pair<int, int> resources[] = {{5, kSettingsDialog}, {2, kDialogPicture}, {14, kSettingsIcon}, {24, 1}};
    for (const auto& [type, id] : resources) {
        const std::string ours = resource_bytes(nullptr, type, id);
        ASSERT_FALSE(ours.empty()) << "resource " << id;
        EXPECT_TRUE(resource_bytes(velmora, type, id) == ours) << "velmora.exe differs in resource " << id;
    }
    FreeLibrary(velmora);
}

// ---- The running dialog ---------------------------------------------------

// Runs the dialog on a thread of its own; this thread drives it.
struct RunningDialog {
    std::future<platform::DialogChoice> result;
    DWORD thread_id = 0;
    HWND window = nullptr;

    bool ended(int wait_ms = 0) const {
        return result.wait_for(std::chrono::milliseconds(wait_ms)) == std::future_status::ready;
    }
    // A test that stopped early still ends the dialog, or the future would wait for ever.
    ~RunningDialog() {
        if (!result.valid() || ended()) return;
        if (window) PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
        else PostThreadMessageW(thread_id, WM_QUIT, 0, 0);
    }
};

template <typename Found>
bool wait_until(Found found, int timeout_ms = 10000) {
    for (int waited = 0; waited < timeout_ms; waited += 20) {
        if (found()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return found();
}

// The visible "#32770" window of thread_id captioned caption, owned by owner (null: any).
HWND find_dialog(DWORD thread_id, HWND owner) {
    struct Search {
        HWND owner, found;
    } search{owner, nullptr};
    EnumThreadWindows(
        thread_id,
        [](HWND window, LPARAM data) -> BOOL {
            auto* search = reinterpret_cast<Search*>(data);
            wchar_t name[32] = {};
            GetClassNameW(window, name, 32);
            if (std::wstring(name) != L"#32770" || !IsWindowVisible(window)) return TRUE;
            if (search->owner && GetWindow(window, GW_OWNER) != search->owner) return TRUE;
            search->found = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

void start_dialog(RunningDialog& dialog) {
    std::promise<DWORD> thread_id;
    std::future<DWORD> id = thread_id.get_future();
    dialog.result = std::async(std::launch::async, [&thread_id] {
        thread_id.set_value(GetCurrentThreadId());
        platform::DialogChoice choice;
        std::string why;
        if (!platform::run_settings_dialog(0, choice, why)) ADD_FAILURE() << why;
        return choice;
    });
    dialog.thread_id = id.get();
    wait_until([&] { return (dialog.window = find_dialog(dialog.thread_id, nullptr)) != nullptr; });
}

HWND focused_window(DWORD thread_id) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(thread_id, &info);
    return info.hwndFocus;
}

// A key pressed and released on the window that has the keyboard focus.
void press(const RunningDialog& dialog, WPARAM key, HWND target = nullptr) {
    if (!target) target = focused_window(dialog.thread_id);
    if (!target) target = dialog.window;
    const UINT scan = MapVirtualKeyW(static_cast<UINT>(key), MAPVK_VK_TO_VSC);
    PostMessageW(target, WM_KEYDOWN, key, 1 | (scan << 16));
    PostMessageW(target, WM_KEYUP, key, 1 | (scan << 16) | (3u << 30));
}

// Moves the focus to the resolution field, selects its text and types over it.
void type_resolution(const RunningDialog& dialog, const wchar_t* text) {
    HWND box = GetDlgItem(dialog.window, kResolutionBox);
    PostMessageW(dialog.window, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(box), TRUE);
    ASSERT_TRUE(wait_until([&] { return GetParent(focused_window(dialog.thread_id)) == box; }));
    SendMessageW(box, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
    HWND field = focused_window(dialog.thread_id);
    for (const wchar_t* c = text; *c; ++c) PostMessageW(field, WM_CHAR, *c, 1);
}

// Grabs the session's display under the dialog into a PNG with the Linux
// ffmpeg. Wine starts a Linux program detached (its handle is signalled at
// once), so the file is awaited instead: it is written whole at the end.
void screenshot(HWND window, const std::wstring& file) {
    // The client area: without a window manager on the display nobody draws the caption.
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
    auto size = [&] { return GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &data) ? data.nFileSizeLow : 0; };
    DWORD last = 0;
    EXPECT_TRUE(wait_until([&] {
        const DWORD now = size();
        const bool settled = now > 0 && now == last;
        last = now;
        return settled;
    }, 15000)) << "ffmpeg wrote no screenshot of " << display;
}

TEST(SettingsDialog, ShowsTheTemplatesControlsAndStartsWithTheProposedSizeOnEnter) {
    RunningDialog dialog;
    start_dialog(dialog);
    ASSERT_NE(dialog.window, nullptr) << "the dialog did not appear";
    wchar_t caption[32] = {};
    GetWindowTextW(dialog.window, caption, 32);
    EXPECT_STREQ(caption, L"Kestrune");

    DialogTemplate resource;
    ASSERT_TRUE(read_template(resource));
    // The dialog's own children, in creation order (not the combo box's edit field).
    std::pair<HWND, std::vector<HWND>> tree{dialog.window, {}};
    EnumChildWindows(
        dialog.window,
        [](HWND child, LPARAM data) -> BOOL {
            auto* tree = reinterpret_cast<std::pair<HWND, std::vector<HWND>>*>(data);
            if (GetParent(child) == tree->first) tree->second.push_back(child);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&tree));
    const std::vector<HWND>& children = tree.second;
    ASSERT_EQ(children.size(), resource.items.size());
    for (std::size_t i = 0; i < children.size(); ++i) {
        const TemplateItem& item = resource.items[i];
        wchar_t name[32] = {};
        GetClassNameW(children[i], name, 32);
        EXPECT_EQ(static_cast<short>(GetDlgCtrlID(children[i])), item.id) << "control " << i;
        EXPECT_EQ(lstrcmpiW(name, item.window_class.c_str()), 0) << "control " << i;
        // A combo box hands its scroll bar style to its list.
        const DWORD style = lstrcmpiW(name, L"ComboBox") == 0 ? item.style & ~WS_VSCROLL : item.style;
        EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(children[i], GWL_STYLE)), style) << "control " << i;
    }

    HWND box = GetDlgItem(dialog.window, kResolutionBox);
    EXPECT_EQ(SendMessageW(box, CB_GETCOUNT, 0, 0), 3);
    wchar_t text[32] = {};
    GetWindowTextW(box, text, 32);
    EXPECT_STREQ(text, L"1920x1080");
    EXPECT_EQ(IsDlgButtonChecked(dialog.window, kFullscreenBox), BST_CHECKED);

    // The picture control shows bitmap 1004 at its own size.
    HWND picture = GetDlgItem(dialog.window, kPictureControl);
    RECT area{};
    GetClientRect(picture, &area);
    EXPECT_NE(SendMessageW(picture, STM_GETIMAGE, IMAGE_BITMAP, 0), 0);
    EXPECT_EQ(area.right - area.left, kDialogPictureWidth);
    EXPECT_EQ(area.bottom - area.top, kDialogPictureHeight);

    // One tool, over the picture, says "beep boop!".
    HWND tooltip = FindWindowExW(nullptr, nullptr, TOOLTIPS_CLASSW, nullptr);
    while (tooltip && GetWindow(tooltip, GW_OWNER) != dialog.window)
        tooltip = FindWindowExW(nullptr, tooltip, TOOLTIPS_CLASSW, nullptr);
    ASSERT_NE(tooltip, nullptr) << "no tooltip window owned by the dialog";
    EXPECT_EQ(SendMessageW(tooltip, TTM_GETTOOLCOUNT, 0, 0), 1);
    wchar_t tip[80] = {};
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.lpszText = tip;
    ASSERT_TRUE(SendMessageW(tooltip, TTM_ENUMTOOLSW, 0, reinterpret_cast<LPARAM>(&tool)));
    EXPECT_STREQ(tip, L"beep boop!");
    EXPECT_EQ(tool.uId, reinterpret_cast<UINT_PTR>(picture));

    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // painted
    screenshot(dialog.window, L"settings_dialog.png");
    EXPECT_FALSE(dialog.ended());
    press(dialog, VK_RETURN);
    ASSERT_TRUE(dialog.ended(10000)) << "Enter did not end the dialog";
    const platform::DialogChoice choice = dialog.result.get();
    EXPECT_TRUE(choice.start);
    EXPECT_EQ(choice.width, 1920);
    EXPECT_EQ(choice.height, 1080);
    EXPECT_TRUE(choice.fullscreen);
}

TEST(SettingsDialog, EscapeEndsWithoutStarting) {
    RunningDialog dialog;
    start_dialog(dialog);
    ASSERT_NE(dialog.window, nullptr);
    press(dialog, VK_ESCAPE);
    ASSERT_TRUE(dialog.ended(10000)) << "Escape did not end the dialog";
    EXPECT_FALSE(dialog.result.get().start);
}

TEST(SettingsDialog, UnusableTypedSizesAreRefusedWithANoteAndATypedSizeIsTaken) {
    RunningDialog dialog;
    start_dialog(dialog);
    ASSERT_NE(dialog.window, nullptr);
    const std::pair<const wchar_t*, const wchar_t*> refused[] = {
        {L"0x600", L"Give a size such as 1280x720."},
        {L"-5x5", L"Give a size such as 1280x720."},
        {L"16385x600", L"Too large: at most 16384x16384."},
    };
    for (const auto& [typed, note] : refused) {
        type_resolution(dialog, typed);
        press(dialog, VK_RETURN);
        HWND box = nullptr;
        ASSERT_TRUE(wait_until([&] { return (box = find_dialog(dialog.thread_id, dialog.window)) != nullptr; }))
            << "no note for " << std::string(typed, typed + wcslen(typed));
        wchar_t shown[80] = {};
        GetDlgItemTextW(box, 0xFFFF, shown, 80);  // a message box's text control
        EXPECT_STREQ(shown, note);
        PostMessageW(box, WM_COMMAND, IDOK, 0);
        ASSERT_TRUE(wait_until([&] { return !IsWindow(box); }));
        EXPECT_FALSE(dialog.ended(200)) << "the dialog ended on a refused size";
    }
    type_resolution(dialog, L"800x600");
    press(dialog, VK_RETURN);
    ASSERT_TRUE(dialog.ended(10000));
    const platform::DialogChoice choice = dialog.result.get();
    EXPECT_TRUE(choice.start);
    EXPECT_EQ(choice.width, 800);
    EXPECT_EQ(choice.height, 600);
}

}  // namespace
