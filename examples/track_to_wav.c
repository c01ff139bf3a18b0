/* Decodes a movie's sound track of id 0 (the one an open plays by default) into a WAV file. */
#include <stdio.h>
#include <zelk/zelk.h>

static void Put32(FILE* f, uint32_t v) {
  const unsigned char b[4] = {v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF, v >> 24};
  fwrite(b, 1, 4, f);
}

/* The library hands over 16-bit PCM; playing track 0 is the only one this open plays. */
static void Sink(void* context, uint32_t track, const uint8_t* pcm, uint32_t bytes) {
  if (track == 0) *(uint32_t*)context += (uint32_t)fwrite(pcm, 1, bytes, stdout);
}

static void Header(FILE* f, const ZelkTrackInfo* t, uint32_t bytes) {
  fwrite("RIFF", 1, 4, f), Put32(f, 36 + bytes), fwrite("WAVEfmt ", 1, 8, f), Put32(f, 16);
  Put32(f, 1 | t->channels << 16), Put32(f, t->rate), Put32(f, t->rate * t->channels * 2);
  Put32(f, (t->channels * 2) | 16 << 16), fwrite("data", 1, 4, f), Put32(f, bytes);
}

int main(int argc, char** argv) {
  ZelkTrackInfo track;
  uint32_t bytes = 0, k, frames;
  if (argc != 3 || !freopen(argv[2], "wb", stdout)) {
    fprintf(stderr, "usage: %s MOVIE.zlk OUT.wav\n", argv[0]);
    return 2;
  }
  ZelkUseNullSound(); /* no device: the sound stays in the library for ZelkDrainSound */
  HZELK movie = ZelkOpenMovie(argv[1], 0);
  if (!movie || !ZelkGetPlayingTrackInfo(movie, 0, &track)) {
    fprintf(stderr, "%s: %s\n", argv[1], movie ? "no sound track of id 0" : ZelkGetError());
    ZelkCloseMovie(movie);
    return 1;
  }
  Header(stdout, &track, 0);
  frames = movie->frameCount;
  for (k = 1; k <= frames && ZelkDecodeFrame(movie); ++k) {
    ZelkDrainSound(movie, Sink, &bytes);
    if (k < frames) ZelkAdvanceFrame(movie);
  }
  fseek(stdout, 0, SEEK_SET);
  Header(stdout, &track, bytes); /* now with the real length */
  ZelkCloseMovie(movie);
  return fclose(stdout) == 0 && k > frames ? 0 : 1;
}
