// What the system shows of the calling thread, read through the platform's own means, so that
// the thread tests check the same behaviour on every platform.
#pragma once
#include <cstdint>
#include <string>

namespace zelk::test {

// The calling thread's name as a debugger sees it; empty when it has none.
std::string ThisThreadName();
// What the system keeps of a name given to a thread (Linux keeps 15 characters).
std::string KeptThreadName(const std::string& given);
// The one processor the calling thread is placed on; -1 when it is not placed on just one,
// kPlacementNotShown when the system cannot tell.
inline constexpr int32_t kPlacementNotShown = -2;
int32_t ThisThreadProcessor();
// The calling thread's scheduling priority, in the system's own terms.
int32_t ThisThreadPriority();

}  // namespace zelk::test
