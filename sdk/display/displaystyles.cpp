// Style names and the display buffer's own error text.
#include <cstring>

#include "sdk/display/zelkbuf.h"

namespace zelk::display {
namespace {

// Indexed by style number, so the order must match the style codes.
constexpr const char* kStyleNames[] = {
    "(Automatic)",
    "DirectDraw primary surface",
    "DIB Section",
    "DirectDraw YV12 overlay",
    "DirectDraw YUY2 overlay",
    "DirectDraw UYVY overlay",
    "DirectDraw YV12 off-screen surface",
    "DirectDraw YUY2 off-screen surface",
    "DirectDraw UYVY off-screen surface",
    "DirectDraw RGB off-screen video surface",
    "DirectDraw RGB off-screen system surface",
};

// One buffer for the whole process: each new error replaces the last, and it is empty until the
// first.
char g_error[256];
DisplayBuffer* g_current;

}  // namespace

void SetDisplayError(const char* text) {
  std::strncpy(g_error, text, sizeof g_error - 1);
  // strncpy adds no terminator when the text fills the space, so the last byte is set here.
  g_error[sizeof g_error - 1] = 0;
}

// Returns a reference so that callers can replace the current buffer as well as read it.
DisplayBuffer*& CurrentBuffer() {
  return g_current;
}

}  // namespace zelk::display

// An out-of-range style gives an empty string, never null.
extern "C" const char* DisplayStyleName(uint32_t style) {
  return style < sizeof zelk::display::kStyleNames / sizeof zelk::display::kStyleNames[0]
             ? zelk::display::kStyleNames[style]
             : "";
}

extern "C" const char* DisplayBufferStyleName(const DisplayBuffer* buffer) {
  return buffer ? DisplayStyleName(buffer->style) : "";
}

extern "C" const char* DisplayBufferGetError(void) {
  return zelk::display::g_error;
}
