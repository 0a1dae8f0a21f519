// The program from a parsed command line to its exit code.
#pragma once

#include "app/command_line.h"

int run_program(const CommandLine& options);
