/*
 * Sets an environment variable, replacing an earlier value, or removes it when the value is null.
 */
#include "environment.h"

#include <cstdlib>

namespace zelk::test {

void SetEnvironment(const char* name, const char* value) {
  if (value) {
    setenv(name, value, 1);
  } else {
    unsetenv(name);
  }
}

}  // namespace zelk::test
