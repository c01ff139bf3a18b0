// Arbitrary bytes played as a movie, with its sound, through the async decode threads: from
// memory with one thread and with the frame split over two, then streamed through a reader of
// our own (packet reads on the decode threads and the IO thread) with two. The header's size
// field is made to match the bytes for the in-memory movie, which is trusted to be as long as it
// says; the streamed movie claims more than it has, so that it streams instead of being
// preloaded, and its reads past the bytes fail as a short file's would.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "sdk/decode/audio/audiodecoder.h"
#include "sdk/decode/sound/zelksound.h"
#include "zelk/zelk.h"

namespace {

constexpr size_t kHeaderBytes = 44;
constexpr size_t kSizeFieldAt = 4;
constexpr size_t kIndexCountAt = 16;
constexpr size_t kTrackCountAt = 40;
constexpr uint32_t kStreamedSize = 0x40000;  // beyond the preload margin of 128 KiB
constexpr uint32_t kMaxFrames = 48;          // keeps each input quick; later frames repeat paths

uint32_t Le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
void PutLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// The open takes an in-memory movie's tables in place, trusting that they lie inside it.
bool TablesInside(const uint8_t* data, size_t size) {
  const uint64_t tables = kHeaderBytes + 12 * uint64_t(Le32(data + kTrackCountAt)) +
                          4 * (uint64_t(Le32(data + kIndexCountAt)) + 1);
  return tables <= size;
}

// A reader over the bytes, with a tiny read-ahead that it never fills.
struct Source {
  const std::vector<uint8_t>* bytes;
  uint32_t pos;
};
Source* SourceOf(IoProvider* io) {
  return reinterpret_cast<Source*>(io->providerArea);
}
uint32_t Copy(IoProvider* io, uint32_t offset, void* dest, uint32_t size) {
  Source* s = SourceOf(io);
  if (offset != ZELK_IO_CONTINUE) s->pos = offset;
  const size_t have = s->bytes->size();
  const uint32_t got = s->pos < have ? uint32_t(std::min<size_t>(size, have - s->pos)) : 0;
  if (got) std::memcpy(dest, s->bytes->data() + s->pos, got);
  s->pos += got;
  if (got != size) io->readError = 1;
  return got;
}
int OpenSource(IoProvider* io, const void* name, uint32_t) {
  *SourceOf(io) = {static_cast<const std::vector<uint8_t>*>(name), 0};
  io->ReadHeader = [](IoProvider* io, uint32_t offset, void* dest, uint32_t size) {
    return Copy(io, offset, dest, size);
  };
  io->ReadFrame = [](IoProvider* io, uint32_t, uint32_t offset, void* dest, uint32_t size) {
    return Copy(io, offset, dest, size);
  };
  io->GetBufferSize = [](IoProvider*, uint32_t) { return 64u; };
  io->SetInfo = [](IoProvider*, void*, uint32_t, uint32_t, uint32_t) {};
  io->Idle = [](IoProvider*) { return 0; };
  io->Close = [](IoProvider*) {};
  io->BackgroundControl = [](IoProvider*, uint32_t) { return 0u; };
  return 1;
}

// A sound back end whose devices take nothing, with the library's audio decoder, so that the
// playing tracks' parts are decoded into their rings (which then fill up and drop the rest).
int SilentTrackOpen(AudioTrack*, uint32_t, uint32_t, uint32_t, uint32_t, HZELK) {
  return 1;
}
bool InstallSilentSound() {
  zelk::SoundParts parts{};
  parts.decoderSize = zelk::AudioDecoderSize;
  parts.decoderInit = zelk::AudioDecoderInit;
  zelk::InstallSoundParts(parts);
  return ZelkSetSoundSystem([](void*) -> ZelkSoundOpen { return SilentTrackOpen; }, nullptr);
}

void Play(HZELK movie, uint32_t secondThread) {
  if (!movie) return;
  const uint32_t frames = std::min(movie->frameCount, kMaxFrames);
  for (uint32_t k = 0; k < frames && !movie->readError; ++k) {
    ZelkDecodeFrameAsync(movie, 0, secondThread);
    ZelkDecodeFrameWait(movie);
    ZelkAdvanceFrame(movie);
  }
  ZelkCloseMovie(movie);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started =
      ZelkStartAsyncThread(0) && ZelkStartAsyncThread(1) && InstallSilentSound();
  if (!started || size < kHeaderBytes || size > kStreamedSize || !TablesInside(data, size))
    return 0;
  // An exact-size copy, so that the address checker sees any read past the movie.
  std::vector<uint8_t> image(data, data + size);
  PutLe32(image.data() + kSizeFieldAt, uint32_t(size - 8));
  for (const uint32_t second : {0u, 1u})
    Play(ZelkOpenMovie(image.data(), ZELK_OPEN_FROM_MEMORY | ZELK_OPEN_ALPHA), second);

  PutLe32(image.data() + kSizeFieldAt, kStreamedSize - 8);
  ZelkSetIoProvider(OpenSource);
  Play(ZelkOpenMovie(&image, ZELK_OPEN_IO_PROVIDER | ZELK_OPEN_ALPHA), 1);
  return 0;
}
