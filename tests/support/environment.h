// The test process's own environment, set so that what the program reads
// through the platform sees it too.
#pragma once

// Sets the variable name to value in this process.
void set_environment(const char* name, const char* value);
// Removes the variable name from this process.
void unset_environment(const char* name);
