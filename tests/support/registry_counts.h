// How many records the registry holds, counted through its visitors.
#pragma once

#include <cstddef>

#include "graph/registry.h"

// Counts per record kind, where total() adds the three.
struct RegistryCounts {
    std::size_t buffers = 0, images = 0, nodes = 0;
    std::size_t total() const { return buffers + images + nodes; }
};

// Visits each registry kind once and adds one per record, ignoring names and contents.
inline RegistryCounts registry_counts() {
    RegistryCounts counts;
    for_each_buffer([&](const std::string&, Buffer&) { ++counts.buffers; });
    for_each_image([&](const std::string&, Image&) { ++counts.images; });
    for_each_node([&](const std::string&, Node&) { ++counts.nodes; });
    return counts;
}
