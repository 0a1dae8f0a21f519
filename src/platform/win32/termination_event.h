// Shared inside the Windows back end: an event set when a termination
// request arrives, so a wait on the encoder's pipes ends with it.
#pragma once

#include "platform/win32/windows_api.h"

namespace win32_termination {

// A manual-reset event, set by the first request; made on first use.
HANDLE request_event();

}  // namespace win32_termination
