// The console the log goes to, made fit for it once the program has one.
#pragma once

namespace platform {

// When the process has a console: QuickEdit off on its input (a click in
// the window would otherwise hold the next log write, and with it the
// frame loop, until the selection ends) and UTF-8 output, so names such as
// "päädyt" print as written. Both are put back when the program exits, since
// a console started from cmd outlives it. Nothing without a console.
void prepare_console();

}  // namespace platform
