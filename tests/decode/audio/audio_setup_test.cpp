// The decoder's derived values for the rates and layouts the format distinguishes.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sdk/decode/audio/audiodecoder.h"
#include "sdk/decode/audio/audiotransformtables.h"

namespace zelk {
namespace {

// Checks decoder setup against a table of expected values, one row per combination of rate,
// channels and variant. Each row asks AudioDecoderSize how many bytes are needed, passes a buffer
// of at least that size to AudioDecoderInit, then compares the record's fields and the layout
// behind it: record, overlap buffer, and a transform table when the decoder has its own. A second
// test compares the contents of such a table with a fresh build.
struct SetupCase {
  uint32_t rate, channels, variant;
  uint32_t transformLength, transforms, blockBytes, overlapShift, bandCount;
  std::vector<uint32_t> edges;  // all bandCount + 1 edges, or empty: only the last is checked
};

// The last edge is left out because it is half the transform length and so differs between rows:
// 2048 for length 4096, 1024 for length 2048.
const std::vector<uint32_t> k441Edges = {1,   4,   9,   13,  18,  23,  29,  35,  42,
                                         50,  58,  68,  79,  92,  107, 125, 146, 171,
                                         204, 246, 297, 357, 441, 557, 719};

std::vector<uint32_t> With(std::vector<uint32_t> edges, uint32_t last) {
  edges.push_back(last);
  return edges;
}

// Must stay below k441Edges: both are built at start-up in the order they are written, and With
// copies that list. In each row blockBytes is transformLength times transforms times 2 bytes per
// sample, as in 2048 * 2 * 2 = 8192.
const SetupCase kCases[] = {
    {44100, 2, 0, 4096, 1, 8192, 8, 25, With(k441Edges, 2048)},
    {44100, 2, kAudioVariantDct, 2048, 2, 8192, 8, 25, With(k441Edges, 1024)},
    {44100, 1, 0, 2048, 1, 4096, 7, 25, With(k441Edges, 1024)},
    {22050, 1, kAudioVariantDct, 1024, 1, 2048, 6, 23, {}},
    {22050, 2, 0, 2048, 1, 4096, 7, 25, {}},
    {8000,
     1,
     0,
     512,
     1,
     1024,
     5,
     18,
     {1, 6, 12, 19, 25, 32, 40, 49, 58, 69, 81, 94, 110, 128, 148, 172, 201, 236, 256}},
    {8000, 2, kAudioVariantDct, 512, 2, 2048, 6, 18, {}},
    {48000, 1, 0, 2048, 1, 4096, 7, 25, {}},
    {44099, 1, 0, 1024, 1, 2048, 6, 25, {}},
    {22049, 1, 0, 512, 1, 1024, 5, 23, {}},
    // No bands: every coefficient decodes with step 0.
    {0, 1, 0, 512, 1, 1024, 5, 0, {256}},
};

TEST(AudioSetup, DerivedValuesFollowTheRateChannelsAndVariant) {
  for (const SetupCase& c : kCases) {
    SCOPED_TRACE(testing::Message()
                 << c.rate << " Hz, " << c.channels << " ch, variant " << c.variant);
    const uint32_t size = AudioDecoderSize(c.rate, c.channels, c.variant);
    std::vector<float> memory(size / 4 + 4);
    AudioDecoder* d = AudioDecoderInit(c.rate, memory.data(), c.channels, c.variant);
    ASSERT_EQ(static_cast<void*>(d), static_cast<void*>(memory.data()));

    EXPECT_EQ(d->transformLength, c.transformLength);
    EXPECT_EQ(d->transformsPerBlock, c.transforms);
    EXPECT_EQ(d->blockBytes, c.blockBytes);
    EXPECT_EQ(d->overlapBytes, c.blockBytes / 16);
    EXPECT_EQ(d->overlapShift, c.overlapShift);
    // The overlap is a power of two in samples, so a fade can divide by shifting: 8192 / 16 = 512
    // bytes are 256 samples, hence shift 8.
    EXPECT_EQ(1u << d->overlapShift, d->overlapBytes / 2);
    EXPECT_EQ(d->outputScale, float(2.0 / std::sqrt(double(c.transformLength))));
    EXPECT_EQ(d->firstBlock, 1u);
    EXPECT_EQ(d->variantFlags, c.variant);
    EXPECT_EQ(d->bandCount, c.bandCount);
    EXPECT_EQ(d->bandEdges[c.bandCount], c.transformLength / 2);
    if (!c.edges.empty()) {
      EXPECT_EQ(std::vector<uint32_t>(d->bandEdges, d->bandEdges + c.bandCount + 1), c.edges);
    }
    for (uint32_t b = 0; b < c.bandCount; ++b) {
      EXPECT_GE(d->bandEdges[b], 1u);
      EXPECT_LT(d->bandEdges[b], d->bandEdges[b + 1]);
    }

    // The overlap buffer follows the record and starts silent; tables only above 2048 floats.
    const auto* base = reinterpret_cast<const uint8_t*>(d);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(d->overlapBuffer), base + sizeof(AudioDecoder));
    for (uint32_t i = 0; i < d->overlapBytes / 2; ++i) ASSERT_EQ(d->overlapBuffer[i], 0);
    const uint32_t fixed = (uint32_t(sizeof(AudioDecoder)) + d->overlapBytes + 15) & ~15u;
    if (c.transformLength > kSharedTableLength) {
      EXPECT_EQ(d->tableLength, c.transformLength);
      EXPECT_EQ(reinterpret_cast<const uint8_t*>(d->transformTable), base + fixed);
      // A table holds length / 4 twiddles and length cosines of 4 bytes each: 1024 + 4096 floats,
      // or 20480 bytes, for length 4096, the one row that gets here.
      EXPECT_EQ(size, fixed + ((c.transformLength * 5 / 4 * 4 + 15) & ~15u));
    } else {
      EXPECT_EQ(d->tableLength, kSharedTableLength);
      EXPECT_EQ(d->transformTable, AudioSharedTransformTable());
      EXPECT_EQ(size, fixed);
    }
    EXPECT_EQ(d->decoderBytes, size);
    EXPECT_EQ(size % 16, 0u);
  }
}

TEST(AudioSetup, OwnTableIsTheBlockForItsLength) {
  std::vector<float> memory(AudioDecoderSize(48000, 2, 0) / 4);
  const AudioDecoder* d = AudioDecoderInit(48000, memory.data(), 2, 0);
  std::vector<float> expected(TransformTableFloats(4096));
  BuildTransformTables(4096, expected.data());
  EXPECT_EQ(std::vector<float>(d->transformTable, d->transformTable + expected.size()), expected);
}

}  // namespace
}  // namespace zelk
