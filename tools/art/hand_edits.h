// Files the generator writes that an author may also change by hand. The
// generator keeps a hash of what it wrote last in a stamp file; a file that
// no longer matches its stamp was edited since, and is left as it is unless
// the author asks for it to be overwritten.
#pragma once

#include <string>

enum class GeneratedWrite { written, unchanged, kept_hand_edits, failed };

// Writes text to path (a new file beside it, then a rename) and its hash to
// stamp_path, unless path holds something other than what was written last
// and force is false. Says what it did in one line, or why not.
GeneratedWrite write_unless_edited(const std::string& path, const std::string& text, const std::string& stamp_path,
                                   bool force);
