// SIGINT and SIGTERM as a request to finish: the first one only sets a flag
// that the frame loop reads, so the demo can close the encoder pipe and wait
// for the video file before it exits; a second one of the same kind ends the
// process as usual. Also ignores SIGPIPE, so a dead encoder cannot kill us.
//
// With SDL: SDL_Init installs its own SIGINT/SIGTERM handlers (turning them
// into SDL_QUIT) only where the handler is still the default, and at SDL_Quit
// removes only its own. Installing these before SDL_Init therefore keeps
// them, and installing after SDL_Init replaces SDL's; either way the loop
// must poll termination_requested(), as SDL_QUIT will no longer come from a
// signal. (SDL_HINT_NO_SIGNAL_HANDLERS "1" is not needed.)
#pragma once

// Installs the handlers; calling it again re-arms them.
void install_termination_handlers();
// True once SIGINT or SIGTERM arrived after install_termination_handlers().
bool termination_requested();
// The signal that asked to finish (SIGINT or SIGTERM), 0 while none has.
int termination_signal();
