// The platform reads the environment with GetEnvironmentVariableW: set it there.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include "support/environment.h"

void set_environment(const char* name, const char* value) { ::SetEnvironmentVariableA(name, value); }

void unset_environment(const char* name) { ::SetEnvironmentVariableA(name, nullptr); }
