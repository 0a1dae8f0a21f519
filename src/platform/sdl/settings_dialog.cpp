// The settings dialog's window, its event handling and its controls.
// Enter, Escape and the close button are read from SDL's events rather than
// from ImGui's key state, so a press and release that arrive within one
// frame still count.
#include "platform/sdl/settings_dialog.h"

#include <GL/gl.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/platform.h"

namespace {

// Layout in window pixels: the picture on the left, the controls in a
// column on the right.
constexpr float kMargin = 5.0f;
constexpr float kColumnLeft = 222.0f;
constexpr float kFieldLeft = 300.0f;
constexpr float kColumnRight = static_cast<float>(SettingsDialog::kWidth) - 10.0f;
constexpr float kHeadingRow = 20.0f;
constexpr float kHeadingRule = 42.0f;
constexpr float kResolutionRow = 62.0f;
constexpr float kMessageRow = 92.0f;
constexpr float kFullscreenRow = 120.0f;
constexpr float kStartTop = 190.0f;
constexpr float kStartBottom = 260.0f;
constexpr float kQuitTop = 268.0f;
constexpr float kQuitBottom = 305.0f;
constexpr const char* kChoicesPopup = "resolution choices";

ControlRect last_item_rect() {
    const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
    return {min.x, min.y, max.x, max.y};
}

// The program's name over the controls, underlined.
void draw_heading() {
    ImGui::SetCursorPos(ImVec2(kColumnLeft, kHeadingRow));
    ImGui::TextUnformatted("Velmora");
    ImGui::SameLine();
    ImGui::TextDisabled("- how should it run?");
    const ImVec2 origin = ImGui::GetWindowPos();
    ImGui::GetWindowDrawList()->AddLine(ImVec2(origin.x + kColumnLeft, origin.y + kHeadingRule),
                                        ImVec2(origin.x + kColumnRight, origin.y + kHeadingRule),
                                        ImGui::GetColorU32(ImGuiCol_Separator));
}

void apply_style() {
    ImGui::StyleColorsDark();
    ImGuiStyle& style = ImGui::GetStyle();
    style.WindowBorderSize = 0.0f;
    style.WindowRounding = 0.0f;
    style.FramePadding = ImVec2(7, 5);
    style.FrameRounding = 3.0f;
    style.PopupRounding = 3.0f;
    style.PopupBorderSize = 1.0f;
    style.Colors[ImGuiCol_WindowBg] = ImVec4(0.12f, 0.11f, 0.17f, 1.0f);
    style.Colors[ImGuiCol_FrameBg] = ImVec4(0.20f, 0.19f, 0.28f, 1.0f);
    style.Colors[ImGuiCol_FrameBgHovered] = ImVec4(0.27f, 0.25f, 0.38f, 1.0f);
    style.Colors[ImGuiCol_FrameBgActive] = ImVec4(0.31f, 0.28f, 0.44f, 1.0f);
    style.Colors[ImGuiCol_Button] = ImVec4(0.24f, 0.22f, 0.33f, 1.0f);
    style.Colors[ImGuiCol_ButtonHovered] = ImVec4(0.32f, 0.29f, 0.45f, 1.0f);
    style.Colors[ImGuiCol_ButtonActive] = ImVec4(0.38f, 0.34f, 0.53f, 1.0f);
    style.Colors[ImGuiCol_CheckMark] = ImVec4(0.40f, 0.88f, 1.0f, 1.0f);
    style.Colors[ImGuiCol_Header] = ImVec4(0.30f, 0.27f, 0.43f, 1.0f);
    style.Colors[ImGuiCol_HeaderHovered] = ImVec4(0.36f, 0.33f, 0.52f, 1.0f);
    style.Colors[ImGuiCol_PopupBg] = ImVec4(0.16f, 0.15f, 0.23f, 1.0f);
}

}  // namespace

SettingsDialog::SettingsDialog(const platform::DialogRequest& request) : refuse_size_(request.refuse_size) {
    std::snprintf(resolution_, sizeof resolution_, "%s", kChoices[1]);
    ready_ = open(request);
    if (!ready_) close();
}

SettingsDialog::~SettingsDialog() { close(); }

// Window, 3.3 core context, ImGui with its SDL and OpenGL 3 back ends, and
// the picture's texture; false with error_ set when one of them fails.
bool SettingsDialog::open(const platform::DialogRequest& request) {
    if (!open_window() || !start_imgui()) return false;
    upload_picture(request);
    return true;
}

bool SettingsDialog::open_window() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error_ = std::string("couldn't start the video system: ") + SDL_GetError();
        return false;
    }
    sdl_video_ = true;
    // SDL falls back to a driver that shows nothing when no display answers;
    // a dialog there would wait for input forever.
    const std::string_view driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if (driver == "offscreen" || driver == "dummy") {
        error_ = "no display answered (SDL fell back to its " + std::string(driver) + " driver)";
        return false;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    window_ = SDL_CreateWindow("Kestrune", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWidth, kHeight,
                               SDL_WINDOW_OPENGL);
    if (!window_) {
        error_ = std::string("couldn't create the window: ") + SDL_GetError();
        return false;
    }
    gl_context_ = SDL_GL_CreateContext(window_);
    if (!gl_context_) {
        error_ = std::string("couldn't create an OpenGL 3.3 context: ") + SDL_GetError();
        return false;
    }
    SDL_GL_MakeCurrent(window_, gl_context_);
    SDL_GL_SetSwapInterval(1);
    SDL_RaiseWindow(window_);
    return true;
}

bool SettingsDialog::start_imgui() {
    imgui_context_ = ImGui::CreateContext();
    ImGui::SetCurrentContext(imgui_context_);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // nothing of the dialog is remembered on disk
    io.LogFilename = nullptr;
    apply_style();
    imgui_platform_ = ImGui_ImplSDL2_InitForOpenGL(window_, gl_context_);
    imgui_renderer_ = imgui_platform_ && ImGui_ImplOpenGL3_Init("#version 330 core");
    if (!imgui_renderer_) {
        error_ = "couldn't start Dear ImGui's OpenGL back end";
        return false;
    }
    return true;
}

// A picture whose bytes do not match its size is left out rather than read past.
void SettingsDialog::upload_picture(const platform::DialogRequest& request) {
    const std::size_t bytes = static_cast<std::size_t>(std::max(request.picture_width, 0)) *
                              static_cast<std::size_t>(std::max(request.picture_height, 0)) * 4;
    if (bytes == 0 || request.picture.size() != bytes) return;
    picture_width_ = request.picture_width;
    picture_height_ = request.picture_height;
    glGenTextures(1, &picture_texture_);
    glBindTexture(GL_TEXTURE_2D, picture_texture_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, picture_width_, picture_height_, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 request.picture.data());
    glBindTexture(GL_TEXTURE_2D, 0);
}

// Releases in reverse order of open(); safe after a partial open and twice.
void SettingsDialog::close() {
    if (gl_context_) SDL_GL_MakeCurrent(window_, gl_context_);
    if (imgui_context_) {
        ImGui::SetCurrentContext(imgui_context_);
        if (imgui_renderer_) ImGui_ImplOpenGL3_Shutdown();
        if (imgui_platform_) ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext(imgui_context_);
        imgui_context_ = nullptr;
        imgui_renderer_ = imgui_platform_ = false;
    }
    if (picture_texture_) {
        glDeleteTextures(1, &picture_texture_);
        picture_texture_ = 0;
    }
    if (gl_context_) {
        SDL_GL_MakeCurrent(window_, nullptr);
        SDL_GL_DeleteContext(gl_context_);
        gl_context_ = nullptr;
    }
    if (window_) {
        SDL_DestroyWindow(window_);
        window_ = nullptr;
    }
    if (sdl_video_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    sdl_video_ = false;
    ready_ = false;
}

bool SettingsDialog::frame(const DialogInput& input) {
    if (!ready_ || finished_) return true;
    ImGui::SetCurrentContext(imgui_context_);
    SDL_GL_MakeCurrent(window_, gl_context_);
    SDL_Event event;
    while (SDL_PollEvent(&event)) handle_event(event);
    // Our signal handlers keep SDL from turning Ctrl-C into SDL_QUIT.
    if (platform::termination_requested()) quit();
    if (finished_) return true;

    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    if (input.pointer_override) {
        // Set after the back end's frame start, which reads the system pointer.
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = ImVec2(input.pointer_x, input.pointer_y);
        io.MouseDown[0] = input.pointer_down;
    }
    ImGui::NewFrame();
    draw_controls();
    ImGui::Render();
    // Start is taken after the controls so text typed in this frame counts.
    if (escape_pending_) quit();
    if (space_pending_) press_focused();
    if (start_pending_) try_start();
    render(input.capture);
    return finished_;
}

void SettingsDialog::handle_event(const SDL_Event& event) {
    const bool key = event.type == SDL_KEYDOWN || event.type == SDL_KEYUP;
    // Tab is ours: ImGui would only cycle through its text fields.
    if (!key || event.key.keysym.sym != SDLK_TAB) ImGui_ImplSDL2_ProcessEvent(&event);
    switch (event.type) {
        case SDL_QUIT:
            quit();
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE && event.window.windowID == window_id()) quit();
            break;
        case SDL_KEYDOWN:
            if (event.key.repeat) break;
            if (event.key.keysym.sym == SDLK_RETURN || event.key.keysym.sym == SDLK_KP_ENTER) start_pending_ = true;
            if (event.key.keysym.sym == SDLK_ESCAPE) escape_pending_ = true;
            if (event.key.keysym.sym == SDLK_TAB) move_focus((event.key.keysym.mod & KMOD_SHIFT) ? -1 : 1);
            // In the text field Space is text.
            if (event.key.keysym.sym == SDLK_SPACE && focus_ != DialogControl::resolution &&
                focus_ != DialogControl::none)
                space_pending_ = true;
            break;
        default:
            break;
    }
}

void SettingsDialog::draw_controls() {
    const ImGuiIO& io = ImGui::GetIO();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(io.DisplaySize);
    // Controls are placed in window pixels; the list and the tooltip keep their padding.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::Begin("Kestrune", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoNav);
    ImGui::PopStyleVar();

    ImGui::SetCursorPos(ImVec2(kMargin, kMargin));
    ImGui::Image(reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(picture_texture_)),
                 ImVec2(static_cast<float>(picture_width_), static_cast<float>(picture_height_)));
    layout_.picture = last_item_rect();
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("beep boop!");

    draw_heading();
    draw_resolution_field();

    ImGui::SetCursorPos(ImVec2(kColumnLeft, kFullscreenRow));
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Fullscreen");
    ImGui::SetCursorPos(ImVec2(kFieldLeft, kFullscreenRow));
    ImGui::Checkbox("##fullscreen", &fullscreen_);
    if (ImGui::IsItemClicked()) focus_ = DialogControl::fullscreen_box;
    layout_.fullscreen_box = last_item_rect();

    // Start is the default button: Enter presses it, and it is drawn in the accent colour.
    ImGui::SetCursorPos(ImVec2(kColumnLeft, kStartTop));
    ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0.13f, 0.45f, 0.60f, 1.0f));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ImVec4(0.17f, 0.55f, 0.72f, 1.0f));
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, ImVec4(0.20f, 0.62f, 0.80f, 1.0f));
    if (ImGui::Button("Start", ImVec2(kColumnRight - kColumnLeft, kStartBottom - kStartTop))) start_pending_ = true;
    ImGui::PopStyleColor(3);
    layout_.start_button = last_item_rect();

    ImGui::SetCursorPos(ImVec2(kColumnLeft, kQuitTop));
    if (ImGui::Button("Quit", ImVec2(kColumnRight - kColumnLeft, kQuitBottom - kQuitTop))) quit();
    layout_.quit_button = last_item_rect();
    draw_focus_ring();
    ImGui::End();
}

// An editable drop-down: a text field with a list button beside it whose
// entries replace the text.
void SettingsDialog::draw_resolution_field() {
    ImGui::SetCursorPos(ImVec2(kColumnLeft, kResolutionRow));
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Resolution");

    const float button_size = ImGui::GetFrameHeight();
    ImGui::SetCursorPos(ImVec2(kFieldLeft, kResolutionRow));
    ImGui::SetNextItemWidth(kColumnRight - kFieldLeft - button_size);
    // Before the field, so text of this frame stays out of it once the focus has moved on.
    if (release_field_ && ImGui::GetActiveID() == ImGui::GetID("##resolution")) ImGui::ClearActiveID();
    if (focus_field_) {
        ImGui::SetKeyboardFocusHere();
        focus_field_ = false;
    }
    if (ImGui::InputText("##resolution", resolution_, sizeof resolution_, ImGuiInputTextFlags_AutoSelectAll))
        message_.clear();
    // And after it, for a focus request of the frame before, which takes effect only now.
    if (release_field_ && ImGui::IsItemActive()) ImGui::ClearActiveID();
    release_field_ = false;
    if (ImGui::IsItemClicked()) focus_ = DialogControl::resolution;
    layout_.resolution_field = last_item_rect();
    ImGui::SameLine(0.0f, 0.0f);
    if (ImGui::ArrowButton("##resolution list", ImGuiDir_Down)) ImGui::OpenPopup(kChoicesPopup);
    layout_.resolution_list_button = last_item_rect();

    for (ControlRect& choice : layout_.resolution_choices) choice = {};
    ImGui::SetNextWindowPos(ImVec2(layout_.resolution_field.left, layout_.resolution_field.bottom));
    ImGui::SetNextWindowSize(ImVec2(kColumnRight - kFieldLeft, 0.0f));
    if (ImGui::BeginPopup(kChoicesPopup)) {
        for (int i = 0; i < 3; ++i) {
            if (ImGui::Selectable(kChoices[i], std::strcmp(resolution_, kChoices[i]) == 0)) {
                std::snprintf(resolution_, sizeof resolution_, "%s", kChoices[i]);
                message_.clear();
            }
            layout_.resolution_choices[i] = last_item_rect();
        }
        // Escape closes an open list before it closes the dialog.
        if (escape_pending_) {
            ImGui::CloseCurrentPopup();
            escape_pending_ = false;
        }
        ImGui::EndPopup();
    }

    if (!message_.empty()) {
        ImGui::SetCursorPos(ImVec2(kColumnLeft, kMessageRow));
        ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1.0f, 0.62f, 0.45f, 1.0f));
        ImGui::TextUnformatted(message_.c_str());
        ImGui::PopStyleColor();
    }
}

// Tab order: resolution, fullscreen box, Start, Quit, and round again.
void SettingsDialog::move_focus(int step) {
    constexpr DialogControl kOrder[] = {DialogControl::resolution, DialogControl::fullscreen_box,
                                        DialogControl::start, DialogControl::quit};
    int at = step > 0 ? -1 : 0;  // from none, Tab goes to the first, Shift+Tab to the last
    for (int i = 0; i < 4; ++i)
        if (kOrder[i] == focus_) at = i;
    const DialogControl next = kOrder[(at + step + 4) % 4];
    focus_field_ = next == DialogControl::resolution;
    release_field_ = !focus_field_;
    focus_ = next;
}

// Space on the box toggles it; on a button it presses the button.
void SettingsDialog::press_focused() {
    space_pending_ = false;
    if (focus_ == DialogControl::fullscreen_box) fullscreen_ = !fullscreen_;
    if (focus_ == DialogControl::start) start_pending_ = true;
    if (focus_ == DialogControl::quit) quit();
}

void SettingsDialog::draw_focus_ring() {
    const ControlRect* control = nullptr;
    if (focus_ == DialogControl::resolution) control = &layout_.resolution_field;
    if (focus_ == DialogControl::fullscreen_box) control = &layout_.fullscreen_box;
    if (focus_ == DialogControl::start) control = &layout_.start_button;
    if (focus_ == DialogControl::quit) control = &layout_.quit_button;
    if (!control) return;
    // The rectangles are in window pixels, and the window fills the SDL window from its corner.
    ImGui::GetWindowDrawList()->AddRect(ImVec2(control->left - 3.0f, control->top - 3.0f),
                                        ImVec2(control->right + 3.0f, control->bottom + 3.0f),
                                        ImGui::GetColorU32(ImGuiCol_NavHighlight), 4.0f, 0, 2.0f);
}

// Ends the dialog with the field's size, or keeps it open with the note the
// request's refuse_size gives for the text.
void SettingsDialog::try_start() {
    start_pending_ = false;
    if (finished_) return;
    int width = 0, height = 0;
    message_ = refuse_size_(resolution_, width, height);
    if (!message_.empty()) return;
    choice_ = {true, width, height, fullscreen_};
    finished_ = true;
}

void SettingsDialog::quit() {
    escape_pending_ = start_pending_ = space_pending_ = false;
    choice_ = {false, 0, 0, false};
    finished_ = true;
}

void SettingsDialog::render(std::vector<std::uint8_t>* capture) {
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(window_, &width, &height);
    glViewport(0, 0, width, height);
    glClearColor(0.12f, 0.11f, 0.17f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    if (capture) {
        const std::size_t row = static_cast<std::size_t>(width) * 4;
        std::vector<std::uint8_t> bottom_up(row * static_cast<std::size_t>(height));
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottom_up.data());
        capture->resize(bottom_up.size());
        for (int y = 0; y < height; ++y)
            std::memcpy(capture->data() + row * static_cast<std::size_t>(y),
                        bottom_up.data() + row * static_cast<std::size_t>(height - 1 - y), row);
    }
    SDL_GL_SwapWindow(window_);
}

namespace platform {

bool run_settings_dialog(const DialogRequest& request, DialogChoice& choice, std::string& why) {
    SettingsDialog dialog(request);
    if (!dialog.ready()) {
        why = dialog.error();
        return false;
    }
    // The dialog only changes on input: sleep until an event or the next caret blink.
    while (!dialog.frame()) SDL_WaitEventTimeout(nullptr, 50);
    choice = dialog.choice();
    // The demo's window opens on this display, over this connection: held to
    // the end of the program. Closed here, it would be the display's last
    // client, and an X server that resets then (Xvfb, a bare xinit session)
    // refuses the demo's new connection while it resets; SDL would then fall
    // back to drawing nowhere.
    if (choice.start) SDL_InitSubSystem(SDL_INIT_VIDEO);
    return true;
}

}  // namespace platform
