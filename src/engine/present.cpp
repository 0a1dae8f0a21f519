// Engine::present: show the frame, swap, pump events, run the engine keys.
#include "engine/engine.h"
#include "engine/capture.h"
#include "engine/input.h"
#include "engine/termination.h"
#include "engine/screen_pass.h"
#include "graph/node.h"

namespace {

constexpr int kKeyF5 = 0x74;
constexpr int kKeyNumpad0 = 0x60;
constexpr int kKeyEnter = 0x0D;

MouseButton* button_of(Engine& engine, Uint8 button) {
    switch (button) {
        case SDL_BUTTON_LEFT: return &engine.left;
        case SDL_BUTTON_RIGHT: return &engine.right;
        case SDL_BUTTON_MIDDLE: return &engine.middle;
        default: return nullptr;
    }
}

}  // namespace

bool Engine::present() {
    if (!ready_) return false;
    if (capturing()) {
        deliver_frame();
        if (!encoder->running()) stop_capture();  // the encoder died: end the recording here
    }
    show_screen();
    // The picture the window shows, taken before the swap hands it over.
    if (capturing()) read_back_frame();
    SDL_GL_SwapWindow(window);
    clear_screen();

    for (bool& pressed : key_pressed) pressed = false;
    left.pressed = right.pressed = middle.pressed = false;
    wheel = 0;
    if (!pump_events() || termination_requested()) return false;
    run_key_actions();
    return true;
}

// Escape and the close button ask to quit like a posted quit message: the
// rest of the queue is still read, then present returns false before any
// key action. SDL_QUIT itself stops the pump at once.
bool Engine::pump_events() {
    bool quit_posted = false;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
            case SDL_QUIT: return false;
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_CLOSE) quit_posted = true;
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (MouseButton* button = button_of(*this, event.button.button)) button->down = button->pressed = true;
                break;
            case SDL_MOUSEBUTTONUP:
                if (MouseButton* button = button_of(*this, event.button.button)) button->down = false;
                break;
            case SDL_MOUSEMOTION:
                mouse_x = event.motion.x;
                mouse_y = event.motion.y;
                break;
            case SDL_MOUSEWHEEL: {
                const int steps = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
                wheel = steps > 0 ? 1 : (steps < 0 ? -1 : 0);  // one message per notch: the last one wins
                break;
            }
            case SDL_KEYDOWN: {
                const SDL_Keysym& key = event.key.keysym;
                if (is_system_key(key)) {
                    if (key.sym == SDLK_F4) quit_posted = true;  // Alt+F4 closes the window
                    break;
                }
                const int code = virtual_key_code(key);
                if (code == 0x1B) quit_posted = true;
                if (code >= 0 && code < 256) key_down[code] = key_pressed[code] = true;
                break;
            }
            case SDL_KEYUP: {
                const SDL_Keysym& key = event.key.keysym;
                if (is_system_key(key)) break;
                const int code = virtual_key_code(key);
                if (code >= 0 && code < 256) key_down[code] = false;
                break;
            }
            default: break;
        }
    }
    return !quit_posted;
}

void Engine::run_key_actions() {
    if (key_pressed[kKeyF5]) reload_shaders();
    if (key_pressed[kKeyNumpad0]) toggle_fullscreen();
    if (key_pressed[kKeyEnter]) {
        if (capturing())
            stop_capture();
        else
            start_capture();
    }
}

void Engine::start_capture() {
    if (capturing()) return;
    start_capture(start_capture_encoder(width, height));
}

void Engine::start_capture(std::unique_ptr<EncoderProcess> recording) {
    if (capturing() || !recording || !recording->running()) return;
    glBindBuffer(GL_PIXEL_PACK_BUFFER, pack_buffer);
    glBufferData(GL_PIXEL_PACK_BUFFER, static_cast<GLsizeiptr>(pixels.size()), nullptr, GL_STREAM_READ);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    encoder = std::move(recording);
    frame_pending_ = false;
}

// The one place a recording ends: the encoder is closed, its status logged
// by the encoder and returned, whether it is still reading or already died.
int Engine::stop_capture() {
    if (!capturing()) return 0;
    deliver_frame();
    const int status = encoder->close();
    encoder.reset();
    return status;
}

// Starts an asynchronous copy of the window's picture into the pack buffer.
void Engine::read_back_frame() {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, pack_buffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    frame_pending_ = true;
}

// Hands the frame read back last time to the encoder. A failed write is
// logged by the encoder and leaves it not running; stop_capture closes it.
void Engine::deliver_frame() {
    if (!frame_pending_) return;
    frame_pending_ = false;
    glGetNamedBufferSubData(pack_buffer, 0, static_cast<GLsizeiptr>(pixels.size()), pixels.data());
    encoder->write(pixels.data(), pixels.size());
}
