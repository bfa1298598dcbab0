// Ctrl+C (SIGINT), SIGTERM and a closed terminal (SIGHUP) end a run as the window's close button
// does: the handler only notes the signal, the next frame hand-over sees it and stops the
// machine, and every output is closed in order on the main thread. A second signal ends the
// program at once.
#pragma once

namespace host {

// Takes the three signals over from here on (SDL then leaves them to us).
void catch_stop_signals();
// The signal that asked for the stop, 0 while none has.
int stop_signal();

}  // namespace host
