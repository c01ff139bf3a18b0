// The open's pieces that other parts of the library share: the pending options.
#pragma once
#include "sdk/decode/zelkmovie.h"

namespace zelk {

// Copies the pending options and resets all but the track request (and frameRateDiv), which the
// open resets itself once the movie's memory exists.
ZelkOpenOptions TakePendingOptions();
// Back to one track with id 0.
void ResetPendingTrackRequest();

}  // namespace zelk
