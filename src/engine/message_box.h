// A blocking message box with one OK button, or standard error when the
// platform has no display to show it on or VELMORA_NO_MESSAGE_BOXES is set
// (a program test that must not wait for a box). Tests replace the handler
// to see what would be shown.
#pragma once

#include <functional>
#include <string_view>

using MessageBoxHandler = std::function<void(std::string_view caption, std::string_view text)>;

void show_message_box(std::string_view caption, std::string_view text);
// An empty handler restores the default.
void set_message_box_handler(MessageBoxHandler handler);

// Shows the "OpenGL function missing" message box: this system cannot run
// the engine (a function or the 4.5 core context is missing).
void report_missing_gl();
