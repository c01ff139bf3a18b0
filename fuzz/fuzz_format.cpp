// Arbitrary bytes as a movie image: the open's validation, then every frame packet that the
// index places inside the image, located with both layouts and with and without alpha.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sdk/decode/zelkformat.h"
#include "sdk/decode/zelkpacket.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact-size copy, so that the sanitizer sees any read past the image.
  const std::vector<uint8_t> image(data, data + size);
  zelk::MovieImage movie;
  if (zelk::ReadMovieImage(image.data(), image.size(), &movie)) return 0;
  const zelk::FileHeader& h = movie.header;
  std::vector<zelk::PacketPart> audio(h.trackCount);
  for (uint32_t i = 0; i < h.frameCount; ++i) {
    const zelk::FrameSpan span = zelk::FrameAt(movie.tables.index, i);
    if (uint64_t(span.offset) + span.size > image.size()) continue;
    // Its own copy too, so that a read past the packet is caught, not just one past the image.
    const std::vector<uint8_t> packet(image.begin() + span.offset,
                                      image.begin() + span.offset + span.size);
    for (const char version : {'h', 'i'}) {
      for (const bool alpha : {false, true}) {
        const zelk::FramePacket f =
            zelk::LocateFramePacket(packet.data(), span.size, h.trackCount, alpha, version, audio);
        for (uint32_t t = 0; t < f.audioParts; ++t) {
          const zelk::PacketPart& part = audio[t];
          if (part.size && (part.data < f.begin || part.data + part.size > f.end)) __builtin_trap();
        }
        for (const zelk::PacketPart* part : {&f.video.alpha, &f.video.luma, &f.video.chroma}) {
          if (part->size && (part->data < f.begin || part->data + part->size > f.end)) {
            __builtin_trap();
          }
        }
      }
    }
  }
  return 0;
}
