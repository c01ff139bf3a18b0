// The process environment in tests, on every system.
#pragma once

namespace zelk::test {

// Sets an environment variable of the process (and of processes it starts); null unsets it.
void SetEnvironment(const char* name, const char* value);

}  // namespace zelk::test
