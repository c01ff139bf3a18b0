// The process-wide background IO thread "Zelk IO": it reads the pending frame packets of every
// streaming movie first, then keeps their read-ahead rings topped up, moving between movies by
// how full their rings are.
#pragma once
#include <cstdint>

struct ZelkMovie;

namespace zelk {

// Called by the open of a movie with background IO: starts the thread if needed and counts one
// user more. 1 on success; 0 when the thread could not be made (the movie then reads without it).
int ZelkStartIoThread();
// Stops the thread and forgets its users.
void ZelkStopIoThread();
// Called by the close of a movie with background IO: one user fewer; the last one stops the
// thread unless keepRunning (open flag ZELK_OPEN_KEEP_SERVICES).
void ZelkReleaseIoThread(bool keepRunning);

// Lets the thread make one more pass if it runs.
void ZelkWakeIoThread();

// Waits until the current frame's packet is in memory, reading it here when the thread has not.
void ZelkWaitFrameRead(ZelkMovie* movie);

// The movie that the thread serves first. Setting it is safe from any thread; the close clears it
// (only if it is this movie) before the movie goes away.
void SetIoCurrentMovie(ZelkMovie* movie);
void ClearIoCurrentMovie(ZelkMovie* movie);

}  // namespace zelk
