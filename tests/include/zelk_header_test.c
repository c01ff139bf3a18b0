/* The public header on its own in strict C: it must compile in every standard mode that callers
   use, and its records must keep the layout the library was built with. */
#include <stddef.h>

#include "zelk/zelk.h"

/* A negative array size fails the compile where C99 has no static assertion. */
#define ZELK_HEADER_CHECK(name, condition) typedef char name[(condition) ? 1 : -1]

ZELK_HEADER_CHECK(provider_area_aligned, offsetof(ZelkIoProvider, providerArea) % 16 == 0);
ZELK_HEADER_CHECK(head_leads_with_width, offsetof(ZelkMovieHead, width) == 0);
ZELK_HEADER_CHECK(formats_numbered, ZELK_YV12 == 15 && ZELK_PAL332 == 0);
#ifdef ZELK_SHORT_NAMES
ZELK_HEADER_CHECK(short_names, YV12 == ZELK_YV12 && sizeof(IoProvider) == sizeof(ZelkIoProvider) &&
                                   sizeof(PixelFormat) == sizeof(ZelkPixelFormat));
#endif

/* Every call is declared with a prototype that C accepts. */
static void (*const calls[])(void) = {
    (void (*)(void))ZelkOpenMovie,     (void (*)(void))ZelkCloseMovie,
    (void (*)(void))ZelkConvertFrame,  (void (*)(void))ZelkGetPlane,
    (void (*)(void))ZelkGetTrackInfo,  (void (*)(void))ZelkInspectHeader,
    (void (*)(void))ZelkInspectPacket, (void (*)(void))ZelkGetError,
};

int zelk_header_test_calls(void);
int zelk_header_test_calls(void) {
  return (int)(sizeof calls / sizeof calls[0]);
}
