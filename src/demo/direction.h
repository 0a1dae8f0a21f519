// Loading the choreography: every Animation record and Layer of the
// direction file, with a loading screen (the pilot drawn with a progress
// value "load") presented after each entry.
#pragma once

#include <string>
#include <vector>

#include "demo/animation.h"
#include "demo/direction_reader.h"
#include "demo/layer.h"

class Engine;

// Empties both lists, then reads the file at path: one record per entry in
// animations, one Layer per entry in layers unless the entry is the
// placeholder ("a", "q"), was not read, or its mesh was refused. Record 0
// becomes the camera (pivot (0.5, 0.5), the render aspect) and "final" gets
// neutral grading. A missing file gives no records and draws nothing. A
// termination request ends it between entries, with the layers made so far.
// entries, when given, gets the entries as read.
void load_direction(const std::string& path, std::vector<Animation>& animations, std::vector<Layer>& layers,
                    Engine& engine, std::vector<DirectionEntry>* entries = nullptr);
