// The open's pieces: the pending options and the IO set-up.
#pragma once
#include "sdk/decode/zelkmovie.h"

namespace zelk {

// Copies the pending options and resets all but the track request (and frameRateDiv), which the
// open resets itself once the movie's memory exists.
ZelkOpenOptions TakePendingOptions();
// Back to one track with id 0, unless a request newer than the one with this serial (the
// taken options' trackRequestSerial) has been set since.
void ResetPendingTrackRequest(uint32_t trackRequestSerial);

inline constexpr char kMsgOutOfMemory[] = "Out of memory.";

// Null, or the failure's message. Sets simulateRate, and fileImage or the read-ahead ring; a
// preload closes the provider and clears *providerOpen.
const char* SetUpMovieIo(ZelkMovie* movie, const void* name, uint32_t callerFlags,
                         const ZelkOpenOptions& options, bool* providerOpen);
// A streaming movie joins the IO thread when its lock and the thread can be made.
void JoinIoThread(ZelkMovie* movie);
// Fills the read-ahead before the open returns (unless asked not to) and wakes the thread.
void FillReadAhead(ZelkMovie* movie);

}  // namespace zelk
