// The program from a parsed command line to its exit code.
#pragma once

#include "app/command_line.h"
#include "platform/platform.h"

int run_program(const CommandLine& options);

// What the settings dialog is given: our picture, and the size check of
// app/settings against what the GPU renders.
platform::DialogRequest settings_dialog_request();
