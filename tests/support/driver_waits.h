// Counts, while it lives, the GL calls of this program that return a value
// or wait for the driver: every glGet*, glIs* and glCheck*Status entry point
// and glClientWaitSync through the loader's pointers (each swapped for one
// that counts and calls the real function), and the OpenGL 1.0 and 1.1
// queries, glFinish and glReadPixels, which the engine takes from libGL
// itself, through functions of those names in the test program that count
// and call libGL's. Linux (ELF) only.
#pragma once

#include <map>
#include <string>

class DriverWaitCount {
public:
    DriverWaitCount();
    ~DriverWaitCount();
    DriverWaitCount(const DriverWaitCount&) = delete;
    DriverWaitCount& operator=(const DriverWaitCount&) = delete;

    // The calls counted so far, by name.
    const std::map<std::string, int>& calls() const;
    void clear();
};

// "glGetError 2, glFinish 1", for a failure message.
std::string describe_calls(const std::map<std::string, int>& calls);
