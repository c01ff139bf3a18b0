/*
 * Feeds hand-built headers and format words straight to the decoder's header functions, on plain
 * structs and byte arrays, with no movie opened. The validation cases start from one passing
 * header and spoil it, so the message that comes back belongs to the change made. The byte-level
 * checks cover the step before validation: reads that came up short, and the place and byte order
 * of the fields. The last test takes the rate, channels, bits and variant out of a track's packed
 * format word.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "sdk/decode/zelkformat.h"
#include "sdk/encode/containerwriter.h"

namespace zelk {
namespace {

// A header that passes every test, with room in sizeField for the largest tables.
FileHeader GoodHeader() {
  FileHeader h{};
  std::memcpy(h.magic, "ZLKi", 4);
  h.sizeField = 0x40000000;
  h.frameCount = 10;
  h.largestFrameSize = 1000;
  // Equal to frameCount, the smallest value that passes: the case with 9 is refused.
  h.indexCount = 10;
  h.width = 320;
  h.height = 240;
  h.frameRate = 25;
  h.frameRateDiv = 1;
  h.trackCount = 1;
  return h;
}

// One row of the validation table: change edits a fresh good header, so no row sees the edits of
// another.
struct HeaderCase {
  const char* name;
  std::function<void(FileHeader&)> change;
  const char* message;  // null: passes
};

// Order shows only in rows with several faults: bad letters win over a zero frame count, and a
// zero frame count wins over the faults that give kMsgCorruptHeader. Those faults share one
// message, so their order among themselves is not visible here.
TEST(ValidateFileHeader, AppliesTheTestsInOrderWithTheirMessages) {
  const HeaderCase cases[] = {
      {"good", [](FileHeader&) {}, nullptr},
      {"version f", [](FileHeader& h) { h.magic[3] = 'f'; }, nullptr},
      {"version j", [](FileHeader& h) { h.magic[3] = 'j'; }, kMsgNotZelk},
      {"version e", [](FileHeader& h) { h.magic[3] = 'e'; }, kMsgNotZelk},
      {"wrong letters", [](FileHeader& h) { h.magic[0] = 'X'; }, kMsgNotZelk},
      {"bad magic and no frames", [](FileHeader& h) { h.magic[1] = 0, h.frameCount = 0; },
       kMsgNotZelk},
      {"no frames and everything else bad",
       [](FileHeader& h) {
         // With 10 index entries and one track the limit is 4 * 10 * 2 = 80 bytes.
         h.frameCount = 0, h.indexCount = 0xFFFFFFFF, h.trackCount = 9999, h.frameRate = 0;
       },
       kMsgNoFrames},
      {"index smaller than frames", [](FileHeader& h) { h.indexCount = 9; }, kMsgCorruptHeader},
      {"index 1000000", [](FileHeader& h) { h.indexCount = 1000000; }, nullptr},
      {"index 1000001", [](FileHeader& h) { h.indexCount = 1000001; }, kMsgCorruptHeader},
      {"largest frame = size", [](FileHeader& h) { h.largestFrameSize = h.sizeField; }, nullptr},
      {"largest frame > size", [](FileHeader& h) { h.largestFrameSize = h.sizeField + 1; },
       kMsgCorruptHeader},
      {"256 tracks", [](FileHeader& h) { h.trackCount = 256; }, nullptr},
      {"257 tracks", [](FileHeader& h) { h.trackCount = 257; }, kMsgCorruptHeader},
      {"size just holds the tables",
       [](FileHeader& h) { h.sizeField = 4 * 10 * 2, h.largestFrameSize = 0; }, nullptr},
      {"size below the tables",
       [](FileHeader& h) { h.sizeField = 4 * 10 * 2 - 1, h.largestFrameSize = 0; },
       kMsgCorruptHeader},
      {"width 32767", [](FileHeader& h) { h.width = 32767; }, nullptr},
      {"width 32768", [](FileHeader& h) { h.width = 32768; }, kMsgCorruptHeader},
      {"height 32768", [](FileHeader& h) { h.height = 32768; }, kMsgCorruptHeader},
      {"frame rate 0", [](FileHeader& h) { h.frameRate = 0; }, kMsgCorruptHeader},
      {"frame rate divisor 0", [](FileHeader& h) { h.frameRateDiv = 0; }, kMsgCorruptHeader},
  };
  for (const HeaderCase& c : cases) {
    FileHeader h = GoodHeader();
    c.change(h);
    const char* got = ValidateFileHeader(h, false);
    // Null becomes a word on both sides, so a mismatch prints readably and a pass compares equal
    // to a pass.
    EXPECT_STREQ(got ? got : "(passes)", c.message ? c.message : "(passes)") << c.name;
  }
}

TEST(ValidateFileHeader, AReadErrorMeansNotAZelkFile) {
  // The header itself is good, so only the read-error argument can cause the message.
  EXPECT_STREQ(ValidateFileHeader(GoodHeader(), true), kMsgNotZelk);
  // A short header read is that read error, whatever the bytes that did arrive say.
  enc::MovieSpec layout;
  layout.width = layout.height = 16;
  const std::vector<uint8_t> movie = enc::WriteMovie(layout, std::vector<enc::FrameSpec>(1));
  FileHeader h;
  EXPECT_EQ(CheckHeaderBytes(movie.data(), kHeaderSize, &h), nullptr);
  // One byte short of the read that passed just above, from the same valid movie.
  EXPECT_STREQ(CheckHeaderBytes(movie.data(), kHeaderSize - 1, &h), kMsgNotZelk);
  EXPECT_STREQ(CheckHeaderBytes(nullptr, 0, &h), kMsgNotZelk);
}

TEST(ParseFileHeader, ReadsTheFieldsLittleEndianInOrder) {
  uint8_t bytes[kHeaderSize];
  std::memcpy(bytes, "ZLKh", 4);
  // Word 0 is the magic, so numbering starts at 1. Each word differs, which exposes swapped
  // fields, and word 2, 0x01020302, is stored as 02 03 02 01, which a big-endian read would turn
  // into 0x02030201.
  for (uint32_t i = 1; i < 11; ++i) {
    const uint32_t v = 0x01020300u + i;
    for (uint32_t b = 0; b < 4; ++b) bytes[4 * i + b] = uint8_t(v >> (8 * b));
  }
  const FileHeader h = ParseFileHeader(bytes);
  EXPECT_EQ(Version(h), 'h');
  const uint32_t fields[] = {h.sizeField, h.frameCount, h.largestFrameSize, h.indexCount,
                             h.width,     h.height,     h.frameRate,        h.frameRateDiv,
                             h.flags,     h.trackCount};
  for (uint32_t i = 0; i < 10; ++i) EXPECT_EQ(fields[i], 0x01020301u + i) << i;
}

TEST(TrackFormat, VariantAndPlayability) {
  struct Case {
    uint32_t format;
    bool playable;
    uint32_t variant;
  } const cases[] = {
      {22050, false, 0},
      {22050 | kTrackVariant1, true, 1},
      {22050 | kTrackVariant0, true, 0},
      {22050 | kTrackVariant0 | kTrackVariant1, true, 0},
  };
  // A track needs a variant bit to be playable, and variant 0 wins when both are set. The variant
  // is compared only for playable formats.
  for (const Case& c : cases) {
    EXPECT_EQ(TrackPlayable(c.format), c.playable) << std::hex << c.format;
    if (c.playable) {
      EXPECT_EQ(TrackVariant(c.format), c.variant) << std::hex << c.format;
    }
  }
  // The rate shares the word with the flags, so it must come back as 44100 with them set.
  const uint32_t stereo16 = 44100 | kTrackVariant0 | kTrackStereo | kTrack16Bit;
  EXPECT_EQ(TrackRate(stereo16), 44100u);
  EXPECT_EQ(TrackChannels(stereo16), 2u);
  EXPECT_EQ(TrackBits(stereo16), 16u);
  EXPECT_EQ(TrackChannels(11025), 1u);
  EXPECT_EQ(TrackBits(11025), 8u);
}

}  // namespace
}  // namespace zelk
