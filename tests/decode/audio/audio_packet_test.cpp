// Track packets into the ring: the PCM count, the crossfade and held-back tail across blocks and
// packets, the three ways a block reaches the ring, a full ring, damaged packets, and the walk
// over a frame's track packets.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "decode/audio/audio_fixture.h"
#include "sdk/decode/audio/audioblock.h"
#include "sdk/decode/audio/audiopacket.h"
#include "sdk/decode/audio/audiotables.h"

namespace zelk {
namespace {

using namespace audiotest;

void Decode(TestRing& ring, const std::vector<uint8_t>& packet) {
  ZelkDecodeTrackPacket(ring.ring, packet.data(), uint32_t(packet.size()), packet.data(),
                        packet.data() + packet.size());
}

// A packet of constant blocks, one PCM value per block (all channels alike).
std::vector<uint8_t> DcPacket(const AudioDecoder& d, uint32_t decodedBytes,
                              const std::vector<float>& blocks) {
  return MakePacket(decodedBytes, [&](AudioBitWriter& w) {
    for (float pcm : blocks) PutDcBlock(w, d, std::vector<float>(d.transformsPerBlock, pcm));
  });
}

// The seam ramp from old to new over the overlap (interleaved sample index i).
int16_t Faded(int old, int fresh, uint32_t i, uint32_t shift) {
  return int16_t(old + ((int(i) * (fresh - old)) >> shift));
}

// 44.1 kHz stereo, both variants: 7700 bytes are 7696 after rounding down: 7680 from the first
// block, which is not crossfaded, and 16 from the second, which fades in from the first's tail.
TEST(AudioPacket, PcmCountRoundsDownAndTheSecondBlockFadesFromTheTail) {
  for (uint32_t variant : {0u, kAudioVariantDct}) {
    TestDecoder t = MakeDecoder(44100, 2, variant);
    const AudioDecoder& d = *t.decoder;
    TestRing ring(t.decoder, 65536);
    Decode(ring, DcPacket(d, 7700, {1000.0f, 3000.0f}));
    const std::vector<int16_t> pcm = ring.Drain();
    ASSERT_EQ(pcm.size(), 7696u / 2);
    for (uint32_t i = 0; i < 3840; ++i) ASSERT_EQ(pcm[i], 1000) << i;
    for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(pcm[3840 + i], Faded(1000, 3000, i, 8)) << i;
    EXPECT_EQ(pcm[3840], 1000);  // the held-back first tail sample
    EXPECT_EQ(t.decoder->firstBlock, 0u);
    // The partial block still holds back its own last overlapBytes.
    for (uint32_t i = 0; i < d.overlapBytes / 2; ++i) ASSERT_EQ(d.overlapBuffer[i], 3000);
  }
}

// The tail comes from the end of the block even when only the block's start was emitted, and
// the next packet fades in from it.
TEST(AudioPacket, TailCarriesOverToTheNextPacket) {
  TestDecoder t = MakeDecoder(44100, 1, 0);
  const AudioDecoder& d = *t.decoder;
  const uint32_t n = d.transformLength;
  // I(1) = A: x(k) = A sin(2πk/n).
  std::vector<int32_t> values(n, 0);
  values[3] = 33;
  const float amplitude = 33.0f * AudioQuantizerTable[60];
  TestRing ring(t.decoder, 65536);
  Decode(ring, MakePacket(64, [&](AudioBitWriter& w) {
           PutTransform(w, d, 0.0f, 0.0f, values, 60);
           w.AlignToWord();
         }));
  ASSERT_EQ(ring.Drain().size(), 32u);
  const uint32_t tailStart = n - d.overlapBytes / 2;
  for (uint32_t i = 0; i < d.overlapBytes / 2; ++i) {
    const double want =
        amplitude * std::sin(2 * M_PI * double(tailStart + i) / n) * double(d.outputScale);
    ASSERT_NEAR(d.overlapBuffer[i], want, 1.0) << i;
  }
  std::vector<int16_t> tail(d.overlapBuffer, d.overlapBuffer + d.overlapBytes / 2);
  Decode(ring, DcPacket(d, 3840, {-2000.0f}));
  const std::vector<int16_t> pcm = ring.Drain();
  ASSERT_EQ(pcm.size(), 1920u);
  for (uint32_t i = 0; i < tail.size(); ++i)
    ASSERT_EQ(pcm[i], Faded(tail[i], -2000, i, d.overlapShift)) << i;
  EXPECT_EQ(pcm[tail.size()], -2000);
}

// In place, through the scratch work area, and through scratch in two pieces with the second at
// the ring's start: the same samples either way.
TEST(AudioPacket, EveryRingPlacementGivesTheSameSamples) {
  auto decodeAt = [](uint32_t offset, bool fromEnd) {
    TestDecoder t = MakeDecoder(44100, 2, 0);
    TestRing ring(t.decoder, 40960);
    ring.EmptyAt(fromEnd ? ring.ring.bufferSize - offset : offset);
    std::vector<int16_t> all;
    for (float value : {100.0f, -7000.0f, 20000.0f}) {
      Decode(ring, DcPacket(*t.decoder, 2 * 7680, {value, value / 2}));
      EXPECT_LE(ring.Used(), ring.ring.bufferSize - kAudioRingGap);
      const std::vector<int16_t> pcm = ring.Drain();
      all.insert(all.end(), pcm.begin(), pcm.end());
    }
    return all;
  };
  const std::vector<int16_t> inPlace = decodeAt(0, false);
  ASSERT_EQ(inPlace.size(), 3u * 7680);
  EXPECT_EQ(decodeAt(12288, true), inPlace);  // room for the PCM but not the floats
  EXPECT_EQ(decodeAt(1024, true), inPlace);   // split at the end of the ring
  EXPECT_EQ(decodeAt(0, true), inPlace);      // writePos at bufferEnd
}

// A full ring keeps what fits and drops the rest, but the decoder stays in step: the next packet
// decodes as it would have after a complete one.
TEST(AudioPacket, FullRingDropsSamplesButStaysInStep) {
  TestDecoder reference = MakeDecoder(22050, 1, kAudioVariantDct);
  TestDecoder t = MakeDecoder(22050, 1, kAudioVariantDct);
  TestRing big(reference.decoder, 65536), small(t.decoder, 2048);
  const std::vector<uint8_t> first = DcPacket(*t.decoder, 4 * 1920, {1, 2, 3, 4});
  const std::vector<uint8_t> second = DcPacket(*t.decoder, 1920, {-900});
  Decode(big, first);
  Decode(small, first);
  EXPECT_EQ(small.Used(), 2048u);  // all of the ring but the gap
  const std::vector<int16_t> kept = small.Drain(), whole = big.Drain();
  EXPECT_EQ(kept, std::vector<int16_t>(whole.begin(), whole.begin() + 1024));
  Decode(big, second);
  Decode(small, second);
  EXPECT_EQ(small.Drain(), big.Drain());
}

// With exactly 16 bytes free the writer writes nothing: filling them would make the write
// position meet the read position, and the full ring would read as empty.
TEST(AudioPacket, TheLastSixteenBytesAreNeverFilled) {
  TestDecoder t = MakeDecoder(22050, 1, 0);
  TestRing ring(t.decoder, 8192);
  ring.ring.readPos = ring.ring.bufferStart + 4096;
  ring.ring.writePos = ring.ring.bufferStart + 4080;
  Decode(ring, DcPacket(*t.decoder, 1920, {500}));
  EXPECT_EQ(ring.ring.writePos, ring.ring.bufferStart + 4080);
  EXPECT_EQ(ring.Used(), ring.ring.bufferSize - 16);
}

// Data that ends early: the real-DFT variant fades the cut block to silence and stays silent;
// a DCT block with no data left is silent without a fade and keeps the held tail.
TEST(AudioPacket, BlocksPastTheDataAreSilent) {
  {
    TestDecoder t = MakeDecoder(44100, 2, 0);
    TestRing ring(t.decoder, 65536);
    std::vector<uint8_t> packet = DcPacket(*t.decoder, 3 * 7680, {1000, 1000});
    packet.resize(packet.size() - 40);  // cuts the second block short
    Decode(ring, packet);
    const std::vector<int16_t> pcm = ring.Drain();
    ASSERT_EQ(pcm.size(), 3u * 3840);
    EXPECT_EQ(pcm[3839], 1000);
    for (uint32_t i = 0; i < 256; ++i) ASSERT_EQ(pcm[3840 + i], Faded(1000, 0, i, 8));
    for (uint32_t i = 3840 + 256; i < pcm.size(); ++i) ASSERT_EQ(pcm[i], 0) << i;
  }
  {
    TestDecoder t = MakeDecoder(22050, 1, kAudioVariantDct);
    TestRing ring(t.decoder, 65536);
    Decode(ring, DcPacket(*t.decoder, 2 * 1920, {1200}));  // data for one block of two
    std::vector<int16_t> pcm = ring.Drain();
    ASSERT_EQ(pcm.size(), 1920u);
    EXPECT_EQ(pcm[959], 1200);
    for (uint32_t i = 960; i < 1920; ++i) ASSERT_EQ(pcm[i], 0) << i;
    Decode(ring, DcPacket(*t.decoder, 1920, {-1200}));
    pcm = ring.Drain();
    EXPECT_EQ(pcm[0], 1200);  // faded from the tail of the first block
    EXPECT_EQ(pcm[1], Faded(1200, -1200, 1, 6));
  }
}

// Random bytes of every short length, each packet in a buffer of exactly its size (the address
// sanitizer sees any read past it); lengths that do not fit the frame packet decode nothing.
TEST(AudioPacket, DamagedPacketsStayInsideTheirBytes) {
  std::mt19937 rng(5);
  for (uint32_t variant : {0u, kAudioVariantDct}) {
    TestDecoder t = MakeDecoder(44100, 2, variant);
    TestRing ring(t.decoder, 32768);
    for (uint32_t length = 0; length < 200; ++length) {
      std::vector<uint8_t> packet(length);
      for (uint8_t& b : packet) b = uint8_t(rng());
      ZelkDecodeTrackPacket(ring.ring, packet.data(), length, packet.data(),
                            packet.data() + length);
      ASSERT_LE(ring.Used(), ring.ring.bufferSize - kAudioRingGap) << length;
      ring.Drain();
    }
    const std::vector<uint8_t> packet = DcPacket(*t.decoder, 7680, {1, 1});
    const uint8_t* writePos = ring.ring.writePos;
    ZelkDecodeTrackPacket(ring.ring, packet.data(), uint32_t(packet.size()) + 4, packet.data(),
                          packet.data() + packet.size());
    EXPECT_EQ(ring.ring.writePos, writePos);
  }
}

std::vector<uint8_t> LengthWord(uint32_t length) {
  return {uint8_t(length), uint8_t(length >> 8), uint8_t(length >> 16), uint8_t(length >> 24)};
}

// Three tracks, playing in the order 2, 0: each playing track's packet lands in its slot's ring,
// track 1 is stepped over, and the walk ends where the video begins.
TEST(AudioPacket, WalkDecodesThePlayingTracksAndFindsTheVideo) {
  TestDecoder d0 = MakeDecoder(22050, 1, 0), d2 = MakeDecoder(22050, 1, kAudioVariantDct);
  std::vector<TestRing> rings;
  rings.emplace_back(d2.decoder, 16384);
  rings.emplace_back(d0.decoder, 16384);
  std::vector<AudioRing> slots = {rings[0].ring, rings[1].ring};
  const uint32_t playing[2] = {2, 0};
  const AudioTrackSet set{3, playing, 2, slots.data(), sizeof(AudioRing)};

  std::vector<uint8_t> frame;
  auto append = [&frame](const std::vector<uint8_t>& bytes) {
    frame.insert(frame.end(), bytes.begin(), bytes.end());
  };
  const std::vector<uint8_t> p0 = DcPacket(*d0.decoder, 1920, {300});
  const std::vector<uint8_t> p2 = DcPacket(*d2.decoder, 1920, {-300});
  append(LengthWord(uint32_t(p0.size())));
  append(p0);
  append(LengthWord(0));
  append(LengthWord(uint32_t(p2.size())));
  append(p2);
  const size_t videoOffset = frame.size();
  append({1, 2, 3, 4, 5});
  const uint8_t* lo = frame.data();
  const uint8_t* hi = frame.data() + frame.size();

  EXPECT_EQ(ZelkDecodeAudioPackets(set, false, lo, lo, hi), lo + videoOffset);
  EXPECT_EQ(slots[0].writePos, slots[0].bufferStart);

  EXPECT_EQ(ZelkDecodeAudioPackets(set, true, lo, lo, hi), lo + videoOffset);
  for (int slot = 0; slot < 2; ++slot) {
    rings[slot].ring = slots[slot];
    const std::vector<int16_t> pcm = rings[slot].Drain();
    ASSERT_EQ(pcm.size(), 960u);
    EXPECT_EQ(pcm[0], slot == 0 ? -300 : 300);
  }

  // A length word that points past the frame packet stops the walk; the packet it announces is
  // not decoded.
  std::vector<uint8_t> damaged = frame;
  damaged[p0.size() + 4] = 0xFF;
  damaged[p0.size() + 7] = 0x7F;
  slots[0].writePos = slots[0].readPos = slots[0].bufferStart;
  const uint8_t* dlo = damaged.data();
  const uint8_t* end = ZelkDecodeAudioPackets(set, true, dlo, dlo, dlo + damaged.size());
  EXPECT_GT(end, dlo + damaged.size());
  EXPECT_EQ(slots[0].writePos, slots[0].bufferStart);
  // No room for a length word: the walk stops where it is.
  EXPECT_EQ(ZelkDecodeAudioPackets(set, true, dlo, dlo, dlo + 3), dlo);
}

}  // namespace
}  // namespace zelk
