/* Opens a movie, decodes its first frame and writes it as a PPM picture. */
#include <stdio.h>
#include <stdlib.h>
#include <zelk/zelk.h>

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: %s MOVIE.zlk OUT.ppm\n", argv[0]);
    return 2;
  }
  HZELK movie = ZelkOpenMovie(argv[1], 0);
  if (!movie) {
    fprintf(stderr, "%s: %s\n", argv[1], ZelkGetError());
    return 1;
  }
  const uint32_t w = movie->width, h = movie->height;
  unsigned char* rgb = malloc((size_t)w * h * 3 + 1);
  int ok = rgb && ZelkDecodeFrame(movie);
  if (ok) {
    /* R, G, B bytes in memory, as PPM stores them; every pixel, whatever the clock says. */
    ZelkConvertFrame(movie, rgb, (int32_t)(w * 3), h, w, h,
                     ZELK_BGR24 | ZELK_CONVERT_ALL | ZELK_CONVERT_NEVER_SKIP);
    FILE* out = fopen(argv[2], "wb");
    ok = out && fprintf(out, "P6\n%u %u\n255\n", (unsigned)w, (unsigned)h) > 0 &&
         fwrite(rgb, 3, (size_t)w * h, out) == (size_t)w * h;
    ok = out && fclose(out) == 0 && ok;
  }
  if (!ok) fprintf(stderr, "%s: %s\n", argv[2], rgb ? ZelkGetError() : "out of memory");
  free(rgb);
  ZelkCloseMovie(movie);
  return ok ? 0 : 1;
}
