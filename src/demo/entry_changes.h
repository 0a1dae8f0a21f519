// The direction file's entries changing while the demo plays: the layers of
// new entries are built and those of entries that are gone are freed (node,
// buffers, and each picture no node shows any more, with their GL objects),
// while the layers of entries that stay, or only moved, are kept as they
// are. Runs between frames, on the GL thread.
#pragma once

#include <vector>

#include "demo/animation.h"
#include "demo/direction_reader.h"

struct DemoScene;

// Where each of before's entries is in after, -1 when it is gone: in the
// same place when after has the same entry there, else at the first entry
// of after that is the same and not taken yet.
std::vector<int> match_entries(const std::vector<DirectionEntry>& before, const std::vector<DirectionEntry>& after);

// Makes scene follow entries and their records (read whole from the file):
// new records, camera records set up again, layers kept, built (each logs
// "ORVANE: layer '<name>' (entry <i>) is built.") or freed ("... is
// freed."); a layer that cannot be built is said by its construction and
// left out. scene.entry_moves tells where the old records went.
void apply_entry_changes(DemoScene& scene, std::vector<DirectionEntry> entries, std::vector<Animation> animations);
