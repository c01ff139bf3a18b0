// The Y4M and WAV writers that make the example clip and test material.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "sdk/encode/media/wavwriter.h"
#include "sdk/encode/media/y4mwriter.h"

namespace {

using zelk::enc::Picture420;
using zelk::enc::WavFormat;
using zelk::enc::WavWriter;
using zelk::enc::Y4mFormat;
using zelk::enc::Y4mWriter;

// Walks from the highest byte down, so the byte at `at` ends in the low bits: 34 12 reads as
// 0x1234. The cast to uint8_t keeps bytes from 0x80 up from sign-extending where char is signed.
// Four bytes at most fit the result.
uint32_t Le(const std::string& bytes, size_t at, int size) {
  uint32_t v = 0;
  for (int i = size - 1; i >= 0; --i) v = v << 8 | uint8_t(bytes[at + i]);
  return v;
}

TEST(Y4mWriter, HeaderAndFramesLaidOutPlaneByPlane) {
  struct Case {
    Y4mFormat format;
    const char* header;
    // Samples in one chroma plane. Both sides are halved and rounded up, so 33x17 gives 17 * 9 and
    // 1x1 still has one sample.
    size_t chromaSamples;
  } const cases[] = {
      {{640, 360, 25, 1}, "YUV4MPEG2 W640 H360 F25:1 Ip A0:0 C420jpeg\n", 320 * 180},
      {{33, 17, 30000, 1001}, "YUV4MPEG2 W33 H17 F30000:1001 Ip A0:0 C420jpeg\n", 17 * 9},
      {{1, 1, 1, 1}, "YUV4MPEG2 W1 H1 F1:1 Ip A0:0 C420jpeg\n", 1},
      {{2, 7, 50, 1}, "YUV4MPEG2 W2 H7 F50:1 Ip A0:0 C420jpeg\n", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    const uint32_t w = c.format.width, h = c.format.height;
    Picture420 picture(w, h);
    ASSERT_EQ(picture.u.size(), c.chromaSamples);
    ASSERT_EQ(picture.v.size(), c.chromaSamples);
    // The 6 is the length of "FRAME\n", which precedes the planes. A 1x1 picture takes 6 + 1 + 2 =
    // 9 bytes.
    EXPECT_EQ(zelk::enc::Y4mFrameBytes(c.format), 6 + size_t(w) * h + 2 * c.chromaSamples);

    std::ostringstream out;
    Y4mWriter writer(out, c.format);
    // A second frame makes the offsets below depend on the frame size, and its fill values differ
    // by one so that a repeated first frame would show.
    for (uint8_t frame = 0; frame < 2; ++frame) {
      // First and last sample of each plane marked, so a swapped or shifted plane shows.
      std::fill(picture.y.begin(), picture.y.end(), uint8_t(10 + frame));
      std::fill(picture.u.begin(), picture.u.end(), uint8_t(20 + frame));
      std::fill(picture.v.begin(), picture.v.end(), uint8_t(30 + frame));
      // Must follow the fills. In a plane of one sample the mark replaces the fill, which is why
      // the checks below expect 99 there.
      picture.y.back() = picture.u.back() = picture.v.back() = 99;
      writer.WriteFrame(picture);
    }
    const std::string bytes = out.str();
    const size_t headerSize = std::string(c.header).size();
    ASSERT_EQ(bytes.size(), headerSize + 2 * zelk::enc::Y4mFrameBytes(c.format));
    EXPECT_EQ(bytes.substr(0, headerSize), c.header);
    for (size_t frame = 0; frame < 2; ++frame) {
      const size_t at = headerSize + frame * zelk::enc::Y4mFrameBytes(c.format);
      const size_t u = at + 6 + size_t(w) * h, v = u + c.chromaSamples;
      EXPECT_EQ(bytes.substr(at, 6), "FRAME\n");
      EXPECT_EQ(bytes[at + 6], w * h > 1 ? char(10 + frame) : char(99));
      // The byte before a plane is the last one of the plane before it, so each border is checked
      // from both sides.
      EXPECT_EQ(bytes[u - 1], char(99));
      EXPECT_EQ(bytes[u], c.chromaSamples > 1 ? char(20 + frame) : char(99));
      EXPECT_EQ(bytes[v - 1], char(99));
      EXPECT_EQ(bytes[v], c.chromaSamples > 1 ? char(30 + frame) : char(99));
      EXPECT_EQ(bytes[v + c.chromaSamples - 1], char(99));
    }
  }
}

TEST(Y4mWriter, RefusesEmptyFormatsAndPicturesOfAnotherSize) {
  std::ostringstream out;
  EXPECT_THROW(Y4mWriter(out, {0, 8, 25, 1}), std::invalid_argument);
  EXPECT_THROW(Y4mWriter(out, {8, 8, 25, 0}), std::invalid_argument);
  // A refused format leaves the stream untouched: the constructor throws before it writes a
  // header.
  EXPECT_EQ(out.str(), "");
  Y4mWriter writer(out, {8, 8, 25, 1});
  EXPECT_THROW(writer.WriteFrame(Picture420(8, 9)), std::invalid_argument);
  // 7x8 has the same 4x4 chroma planes as 8x8, so comparing chroma sizes alone would let it
  // through.
  EXPECT_THROW(writer.WriteFrame(Picture420(7, 8)), std::invalid_argument);
  // The header goes out on construction, and the refused pictures add nothing after it, not even a
  // frame marker.
  EXPECT_EQ(out.str(), zelk::enc::Y4mHeader({8, 8, 25, 1}));
}

TEST(WavWriter, HeaderFieldsForEachLayout) {
  struct Case {
    WavFormat format;
    // blockAlign is channels times bytes per sample, dataBytes is frames times blockAlign, and
    // padded is dataBytes rounded up to even. Stereo 16-bit gives 2 * 2 = 4, and 1000 frames give
    // 4000.
    uint32_t frames, blockAlign, dataBytes, padded;
  } const cases[] = {
      {{44100, 2, 16}, 1000, 4, 4000, 4000},
      {{22050, 1, 16}, 3, 2, 6, 6},
      {{11025, 1, 8}, 5, 1, 5, 6},  // odd data: a pad byte the RIFF size counts
      {{65535, 2, 8}, 0, 2, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format.sampleRate);
    std::ostringstream out;
    WavWriter writer(out, c.format, c.frames);
    // Input is 16-bit samples whatever the output width, counted over all channels. The row with
    // no frames passes an empty vector and must still produce a full header.
    writer.Write(std::vector<int16_t>(size_t(c.frames) * c.format.channels, 0));
    ASSERT_TRUE(writer.Finish());
    const std::string b = out.str();
    ASSERT_EQ(b.size(), 44 + c.padded);
    EXPECT_EQ(b.substr(0, 4), "RIFF");
    // The RIFF size leaves out its own first 8 bytes, so 44 header bytes count as 36. With 5 data
    // bytes it reads 42, while the data size further down stays 5.
    EXPECT_EQ(Le(b, 4, 4), 36 + c.padded);
    EXPECT_EQ(b.substr(8, 8), "WAVEfmt ");
    // A plain PCM format chunk is 16 bytes long and carries format tag 1.
    EXPECT_EQ(Le(b, 16, 4), 16u);
    EXPECT_EQ(Le(b, 20, 2), 1u);
    EXPECT_EQ(Le(b, 22, 2), c.format.channels);
    EXPECT_EQ(Le(b, 24, 4), c.format.sampleRate);
    EXPECT_EQ(Le(b, 28, 4), c.format.sampleRate * c.blockAlign);
    EXPECT_EQ(Le(b, 32, 2), c.blockAlign);
    EXPECT_EQ(Le(b, 34, 2), c.format.bitsPerSample);
    EXPECT_EQ(b.substr(36, 4), "data");
    EXPECT_EQ(Le(b, 40, 4), c.dataBytes);
  }
}

TEST(WavWriter, SamplesInterleavedLittleEndianAndEightBitUnsigned) {
  const std::vector<int16_t> samples = {-32768, 32767, 0, -1, 0x1234, 256};
  std::ostringstream wide, narrow;
  WavWriter w16(wide, {8000, 2, 16}, 3), w8(narrow, {8000, 2, 8}, 3);
  // Given in two pieces: the writer keeps the order across calls.
  w16.Write(std::span(samples).first(1));
  w16.Write(std::span(samples).subspan(1));
  w8.Write(samples);
  ASSERT_TRUE(w16.Finish());
  ASSERT_TRUE(w8.Finish());
  // The length is passed because the text holds zero bytes, which would otherwise end it.
  EXPECT_EQ(wide.str().substr(44),
            std::string("\x00\x80\xFF\x7F\x00\x00\xFF\xFF\x34\x12\x00\x01", 12));
  // Eight-bit output is the sample's high byte plus 128, with the low byte dropped: 0x1234 gives
  // 0x12 + 0x80 = 0x92, and -1 (0xFFFF) gives 0x7F.
  EXPECT_EQ(narrow.str().substr(44), std::string("\x00\xFF\x80\x7F\x92\x81", 6));
}

TEST(WavWriter, LongSoundsCrossChunksIntact) {
  std::vector<int16_t> samples(5001);
  // The product wraps to 16 bits. As 7919 is odd, values repeat only after 65536 steps, so the
  // 5001 samples all differ and a lost or moved stretch shows.
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = int16_t(i * 7919);
  std::ostringstream out;
  WavWriter writer(out, {48000, 1, 16}, samples.size());
  writer.Write(samples);
  ASSERT_TRUE(writer.Finish());
  const std::string b = out.str();
  ASSERT_EQ(b.size(), 44 + 2 * samples.size());
  for (size_t i = 0; i < samples.size(); ++i) ASSERT_EQ(int16_t(Le(b, 44 + 2 * i, 2)), samples[i]);
}

TEST(WavWriter, LengthMustMatchWhatWasAnnounced) {
  std::ostringstream out;
  WavWriter writer(out, {8000, 2, 16}, 2);
  writer.Write(std::vector<int16_t>(3));
  EXPECT_FALSE(writer.Finish());
  // Two stereo frames are four samples. Three are in, so two more would make five. The refused
  // call counts nothing, and a false Finish() leaves the writer usable: one more sample completes
  // the sound.
  EXPECT_THROW(writer.Write(std::vector<int16_t>(2)), std::length_error);
  writer.Write(std::vector<int16_t>(1));
  EXPECT_TRUE(writer.Finish());
}

TEST(WavWriter, RefusesWhatTheFormatCannotHold) {
  // The RIFF size word counts 36 header bytes plus the data.
  const WavFormat stereo16{44100, 2, 16}, mono8{8000, 1, 8};
  // The limit is 1073741814 frames: 4294967256 data bytes plus 36 is 4294967292, and one more
  // frame passes 0xFFFFFFFF.
  EXPECT_TRUE(zelk::enc::WavFits(stereo16, (0xFFFFFFFFull - 36) / 4));
  EXPECT_FALSE(zelk::enc::WavFits(stereo16, (0xFFFFFFFFull - 36) / 4 + 1));
  EXPECT_TRUE(zelk::enc::WavFits(mono8, 0xFFFFFFFFull - 37));  // odd: one pad byte
  // 4294967259 data bytes plus 36 would be exactly 0xFFFFFFFF, but that count is odd and its pad
  // byte carries the size one past the limit.
  EXPECT_FALSE(zelk::enc::WavFits(mono8, 0xFFFFFFFFull - 36));
  // 2^62 frames of 4 bytes are 2^64, which in 64 bits would come out as 0 and look like an empty
  // sound.
  EXPECT_FALSE(zelk::enc::WavFits(stereo16, uint64_t(1) << 62));  // no wrap in the product

  std::ostringstream out;
  EXPECT_THROW(WavWriter(out, stereo16, uint64_t(1) << 31), std::length_error);
  EXPECT_THROW(WavWriter(out, {44100, 3, 16}, 1), std::invalid_argument);
  EXPECT_THROW(WavWriter(out, {44100, 2, 24}, 1), std::invalid_argument);
  EXPECT_THROW(WavWriter(out, {0, 2, 16}, 1), std::invalid_argument);
  EXPECT_EQ(out.str(), "");
}

}  // namespace
