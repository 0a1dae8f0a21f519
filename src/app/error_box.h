// Telling a user who sees no console why the program could not start.
#pragma once

// After the demo ended with an error: where the console closes with the
// program (Windows), shows in a message box the reason a user can act on
// (no asset folder, with the folders searched). Nothing elsewhere, when the
// reason is one the program already showed in a box, or when
// VELMORA_NO_MESSAGE_BOXES is set.
void explain_failed_start();
