// The box that says why the program could not start.
#include "app/error_box.h"

#include <string>

#include "assets/asset_path.h"
#include "engine/message_box.h"
#include "platform/platform.h"

void explain_failed_start() {
    if (!platform::errors_need_a_box()) return;
    const std::string note = missing_assets_note();
    if (note.empty()) return;  // the other reasons (no 4.5 context) had their box already
    show_message_box("Velmora cannot start",
                     note + "\n\nKeep the 'assets' folder beside the program: unpack the whole archive, then start "
                            "the program from the unpacked folder.");
}
