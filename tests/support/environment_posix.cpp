/*
 * Wraps POSIX setenv, overwriting any existing value, and unsetenv.
 */
#include <cstdlib>

#include "support/environment.h"

void set_environment(const char* name, const char* value) { setenv(name, value, 1); }

void unset_environment(const char* name) { unsetenv(name); }
