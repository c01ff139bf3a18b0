/*
 * Computes sizes and positions from plain numbers and keeps no state between calls. Aspect
 * products are formed in 64 bits before the division, which rounds down. Movie sizes of zero are
 * caught before they could become divisors.
 */
#include "src/tools/zelkplay/core/geometry.h"

namespace zelkplay {

uint32_t ResolveAxis(int32_t n, int32_t d, uint32_t m, uint32_t screen, uint32_t base,
                     uint32_t* flags) {
  uint32_t target;
  // A negative n scales the movie by -n/d: -3/2 with m = 320 gives 480. Widening n before the
  // negation keeps INT32_MIN in range.
  if (n < 0) {
    if (n == -1 && d == 1)
      target = screen;
    else
      target = d > 0 ? static_cast<uint32_t>(uint64_t{m} * static_cast<uint64_t>(-int64_t{n}) /
                                             static_cast<uint64_t>(d))
                     : m;
  } else {
    if (n == 0 || d == 0) return m;
    target = static_cast<uint32_t>(n / d);
  }
  if (m == 0) return target;
  // Exact multiples and divisors are tested before plain larger or smaller. For m = 320, 640 sets
  // base * 8, 480 base * 4, 160 base * 2 and 200 base; an equal size sets nothing.
  if (target != m && target % m == 0)
    *flags |= base * 8;
  else if (target != 0 && target != m && m % target == 0)
    *flags |= base * 2;
  else if (target < m)
    *flags |= base;
  else if (target > m)
    *flags |= base * 4;
  return target;
}

Size FullScreenSize(Size movie, Size screen) {
  if (movie.width == 0 || movie.height == 0) return screen;
  Size s{static_cast<uint32_t>(uint64_t{movie.width} * screen.height / movie.height),
         screen.height};
  // The full height is tried first: 320x200 on 640x480 gives 768x480, which is too wide, so the
  // width decides and the result is 640x400.
  if (s.width > screen.width)
    s = {screen.width, static_cast<uint32_t>(uint64_t{movie.height} * screen.width / movie.width)};
  return s;
}

uint32_t ConverterDoubling(Size movie, Size wanted) {
  if (wanted.width == movie.width && wanted.height == 2 * movie.height) return 1;
  if (wanted.width == 2 * movie.width && wanted.height == movie.height) return 3;
  if (wanted.width == 2 * movie.width && wanted.height == 2 * movie.height) return 4;
  return 0;
}

Rect FitPicture(Size movie, uint32_t cw, uint32_t ch, uint32_t statusHeight) {
  // A status line taller than the client area leaves an area of 0 instead of wrapping below zero.
  uint32_t area = ch > statusHeight ? ch - statusHeight : 0;
  if (movie.width == 0 || movie.height == 0) return {};
  uint32_t pw = static_cast<uint32_t>(uint64_t{movie.width} * area / movie.height), ph = area;
  if (pw > cw) {
    pw = cw;
    ph = static_cast<uint32_t>(uint64_t{movie.height} * cw / movie.width);
  }
  Rect r{0, 0, static_cast<int32_t>(pw), static_cast<int32_t>(ph)};
  if (pw < cw) r.x = static_cast<int32_t>((cw - pw) / 2);
  if (ph < area) r.y = static_cast<int32_t>((area - ph) / 2);
  return r;
}

int32_t CentredX(int32_t screen, int32_t window, int32_t border) {
  if (screen < window) return -border;
  // Clearing the two low bits rounds down to a multiple of 4: (1366 - 640) / 2 = 363 becomes 360.
  return ((screen - window) / 2) & ~3;
}

int32_t CentredY(int32_t screen, int32_t window, int32_t border) {
  if (screen < window) return -border;
  return (screen - window) / 2;
}

}  // namespace zelkplay
