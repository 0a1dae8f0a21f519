// Shared inside the Windows back end: an event set when a termination
// request arrives, so a wait on the encoder's pipes ends with it.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace win32_termination {

// A manual-reset event, set by the first request; made on first use.
HANDLE request_event();

}  // namespace win32_termination
