// The fields of one block: the 29-bit floats, the quantizer indices, the runs with the band
// tracking, and what a block consumes.
#include <gtest/gtest.h>

#include <vector>

#include "decode/audio/audio_fixture.h"
#include "sdk/decode/audio/audioblock.h"
#include "sdk/decode/audio/audiotables.h"

namespace zelk {
namespace {

using namespace audiotest;

TEST(AudioChannel, Float29Fields) {
  struct Case {
    uint32_t field;
    float value;
  };
  const Case cases[] = {
      {0, 0.0f},
      {AudioFloat29Field(1, 23, false), 1.0f},
      {AudioFloat29Field(0x7FFFFF, 0, false), 8388607.0f / 8388608.0f},  // just below 1.0
      {AudioFloat29Field(0x7FFFFF, 23, true), -8388607.0f},
      {AudioFloat29Field(3, 21, true), -0.75f},
      {AudioFloat29Field(0x7FFFFF, 24, false), 0.0f},  // exponents without a scale are silent
      {AudioFloat29Field(1, 31, true), 0.0f},
  };
  for (const Case& c : cases) EXPECT_EQ(AudioFloat29(c.field), c.value) << std::hex << c.field;
}

// n = 64 with bands starting at coefficients 2, 10 and 24; the runs cross them both ways: a coded
// run that starts exactly on a band start and a zero run that jumps over one.
struct ChannelStream {
  static constexpr uint32_t kN = 64;
  const uint32_t edges[4] = {1, 5, 12, 32};
  std::vector<uint8_t> bytes;
  std::vector<float> expected = std::vector<float>(kN, 0.0f);

  ChannelStream() {
    const float q0 = AudioQuantizerTable[3], q1 = AudioQuantizerTable[95],
                q2 = AudioQuantizerTable[10];
    AudioBitWriter w;
    w.Put(AudioFloat29Field(1, 23, false), 29);
    w.Put(AudioFloat29Field(0x7FFFFF, 0, true), 29);
    expected[0] = 1.0f;
    expected[1] = -8388607.0f / 8388608.0f;
    for (uint32_t index : {3u, 200u, 10u}) w.Put(index, 8);  // 200 counts as 95

    const int32_t runA[8] = {1, -2, 0, 3, 7, -7, 0, 1};  // 2 … 9, band 0
    PutAudioRun(w, -1, 3, runA, 8);
    const int32_t runB[8] = {-1, 1, 0, 2, 0, 0, -2, 1};  // 10 … 17: band 1 from its first
    PutAudioRun(w, -1, 2, runB, 8);
    PutAudioRun(w, 0, 0, nullptr, 16);  // 18 … 33 zero; crosses the band start at 24
    int32_t runD[30];                   // code 15 (512) ends at n: 34 … 63, band 2
    for (int i = 0; i < 30; ++i) runD[i] = (i % 5) - 2;
    PutAudioRun(w, 15, 4, runD, 30);
    for (int i = 0; i < 8; ++i) expected[2 + i] = float(runA[i]) * q0;
    for (int i = 0; i < 8; ++i) expected[10 + i] = float(runB[i]) * q1;
    for (int i = 0; i < 30; ++i) expected[34 + i] = float(runD[i]) * q2;
    w.Put(0x5A5A5A5, 29);  // a marker after the channel
    w.AlignToWord();
    bytes = w.Bytes();
  }
};

TEST(AudioChannel, ReadsEveryFieldAndTracksTheBands) {
  ChannelStream s;
  std::vector<float> out(ChannelStream::kN, 99.0f);
  AudioBitReader reader{0, 0, s.bytes.data()};
  const uint8_t* end = s.bytes.data() + s.bytes.size();
  ASSERT_EQ(AudioReadChannel(out.data(), ChannelStream::kN, s.edges, 3, reader, end), 1);
  EXPECT_EQ(out, s.expected);
  // The channel took exactly its own bits: the marker follows.
  AudioBitSource rest(reader, end);
  uint32_t marker = 0;
  ASSERT_TRUE(rest.Read(29, marker));
  EXPECT_EQ(marker, 0x5A5A5A5u);
}

TEST(AudioChannel, RunsOutOfDataAtEveryCutWithoutReadingPastIt) {
  ChannelStream s;
  // The channel without the marker needs all but the last word or so; every shorter cut, also
  // one inside a word, must fail, and only from bytes before the cut.
  for (size_t cut = 0; cut + 8 <= s.bytes.size(); ++cut) {
    std::vector<uint8_t> data(s.bytes.begin(), s.bytes.begin() + cut);
    std::vector<float> out(ChannelStream::kN);
    AudioBitReader reader{0, 0, data.data()};
    EXPECT_EQ(AudioReadChannel(out.data(), ChannelStream::kN, s.edges, 3, reader,
                               data.data() + data.size()),
              0)
        << cut;
    EXPECT_LE(reader.next, data.data() + (cut & ~size_t(3)));
  }
}

TEST(AudioChannel, NoBandsMeansStepZero) {
  AudioBitWriter w;
  w.Put(0, 29);
  w.Put(0, 29);
  const int32_t run[8] = {5, 5, 5, 5, 5, 5, 5, 5};
  for (int r = 0; r < 2; ++r) PutAudioRun(w, -1, 3, run, 8);  // coefficients 2 … 17
  const std::vector<uint8_t> bytes = w.Bytes();
  const uint32_t edges[1] = {9};  // no bands: the only edge is n / 2
  std::vector<float> out(18, 1.0f);
  AudioBitReader reader{0, 0, bytes.data()};
  ASSERT_EQ(AudioReadChannel(out.data(), 18, edges, 0, reader, bytes.data() + bytes.size()), 1);
  EXPECT_EQ(out, std::vector<float>(18, 0.0f));
}

// A stereo DCT block: two ignored bits, then the right channel's fields directly after the
// left's, in the same word when bits remain; the block consumes every word it took a bit from.
TEST(AudioChannel, StereoDctBlockInterleavesAndConsumesWholeWords) {
  TestDecoder t = MakeDecoder(44100, 2, kAudioVariantDct);
  AudioDecoder& d = *t.decoder;
  AudioBitWriter w;
  PutDcBlock(w, d, {1000.0f, -500.0f});
  AudioBitWriter unaligned;  // the same fields without the padding, to count their bits
  unaligned.Put(0, 2);
  for (float pcm : {1000.0f, -500.0f}) PutTransform(unaligned, d, DcFor(d, pcm), 0.0f);
  ASSERT_NE(unaligned.BitCount() % 32, 0u);
  const std::vector<uint8_t> bytes = w.Bytes();

  std::vector<float> work(2 * d.transformLength);
  std::vector<int16_t> pcm(d.blockBytes / 2);
  const uint32_t consumed =
      AudioDecodeBlock(d, bytes.data(), bytes.data() + bytes.size(), work.data(), pcm.data(), 0);
  EXPECT_EQ(consumed, (unaligned.BitCount() + 31) / 32 * 4);
  for (uint32_t f = 0; f < d.transformLength; ++f) {
    ASSERT_EQ(pcm[2 * f], 1000) << f;
    ASSERT_EQ(pcm[2 * f + 1], -500) << f;
  }
  // The tail is the block's last overlapBytes.
  for (uint32_t i = 0; i < d.overlapBytes / 2; ++i)
    EXPECT_EQ(d.overlapBuffer[i], i % 2 ? -500 : 1000);
}

}  // namespace
}  // namespace zelk
