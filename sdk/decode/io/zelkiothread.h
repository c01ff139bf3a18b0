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
// On the caller's thread it also makes the provider's read error the movie's.
void ZelkWaitFrameRead(ZelkMovie* movie, bool callerThread = true);

// The movie that the thread serves first. Setting it is safe from any thread; the close clears it
// (only if it is this movie) before the movie goes away.
void SetIoCurrentMovie(ZelkMovie* movie);
void ClearIoCurrentMovie(ZelkMovie* movie);

}  // namespace zelk

// The thread's pieces, shared by its files and open to tests.
namespace zelk::iothread {

// Fullness of a movie's read-ahead buffer on a scale of 0 to 128; kCannotReadAhead when it has
// no buffer, a read error, is closing or its provider is suspended.
inline constexpr uint32_t kCannotReadAhead = 129;
uint32_t BufferFullness(ZelkMovie* movie);
// Whether the thread leaves the current movie (at fullness `current`) for the emptiest one.
bool ShouldSwitchMovie(uint32_t current, uint32_t best);

// With the movie's priority IO lock and IO lock held: reads its pending packet. Bytes read.
uint32_t PriorityStep(ZelkMovie* movie);
// With the movie's IO lock held: one read-ahead step of its provider (the result of Idle).
int32_t BackgroundStep(ZelkMovie* movie);

// The movie the thread serves first. Read under the list lock; changed under it, or while the
// thread holds that movie's IO lock (its close clears the mark only with both locks held).
ZelkMovie* CurrentMovie();
void SetCurrentMovieLocked(ZelkMovie* movie);

// Passes over all movies until one finds nothing to do. Returns when there is no more work or
// the thread is asked to quit.
void RunPasses();
bool QuitRequested();

}  // namespace zelk::iothread
