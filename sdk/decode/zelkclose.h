// Closing a movie, and the pieces of it that a failing open shares.
#pragma once
#include "sdk/decode/zelkmovie.h"

namespace zelk {

// Waits until no async decode of the movie is in flight; installed by the async decode threads.
using AsyncCloseHook = void (*)(ZelkMovie* movie);
void InstallAsyncCloseHook(AsyncCloseHook hook);

// Closes the provider under the global IO lock.
void CloseProvider(IoProvider* io);

// Undoes a whole open and frees the record.
void CloseMovie(ZelkMovie* movie);

}  // namespace zelk
