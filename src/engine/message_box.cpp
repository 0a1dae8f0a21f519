// Message boxes through the platform, falling back to standard error.
#include "engine/message_box.h"

#include <cstdio>
#include <string>

#include "platform/platform.h"

namespace {

MessageBoxHandler& current_handler() {
    static MessageBoxHandler handler;
    return handler;
}

}  // namespace

void set_message_box_handler(MessageBoxHandler handler) { current_handler() = std::move(handler); }

void show_message_box(std::string_view caption, std::string_view text) {
    if (current_handler()) {
        current_handler()(caption, text);
        return;
    }
    const std::string caption_text(caption), body(text);
    // A test that must not wait for a box nobody answers asks for none.
    if (platform::environment("VELMORA_NO_MESSAGE_BOXES").empty() && platform::show_message_box(caption_text, body))
        return;
    std::fprintf(stderr, "%s: %s\n", caption_text.c_str(), body.c_str());
}

void report_missing_gl() {
    show_message_box("OpenGL function missing", "Couldn't load OpenGL 4.5, bindless_texture and gpu_shader_int64!");
}
