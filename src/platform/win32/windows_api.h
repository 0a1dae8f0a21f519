// <windows.h> as every Win32 file of the back end includes it: without the
// rarely used parts, and without the min and max macros that break
// std::min and std::max.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
