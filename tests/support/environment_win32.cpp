// The platform reads the environment with GetEnvironmentVariableW, the
// portable code with getenv (the C runtime's own copy): set both.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <cstdlib>

#include "support/environment.h"

void set_environment(const char* name, const char* value) {
    ::SetEnvironmentVariableA(name, value);
    _putenv_s(name, value);
}

void unset_environment(const char* name) {
    ::SetEnvironmentVariableA(name, nullptr);
    _putenv_s(name, "");  // an empty value removes it from the runtime's copy
}
