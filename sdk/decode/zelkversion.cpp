// The library's version, as the build names it.
#include "zelk/zelk.h"

extern "C" const char* ZelkGetVersion(void) {
  return ZELK_VERSION_TEXT;
}
