#include "environment.h"

#include <cstdlib>

namespace zelk::test {

void SetEnvironment(const char* name, const char* value) {
  _putenv_s(name, value ? value : "");  // an empty value removes the variable
}

}  // namespace zelk::test
