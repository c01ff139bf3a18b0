/*
 * Checks the container writer and the movie reader against each other: movies are written from
 * known parts, parsed with ReadMovieImage, and their header, tables and packets compared with what
 * went in. Short literal byte sequences pin the layout of a video part for several versions.
 * Damaged copies of a good movie then show which message the reader returns, where null means
 * success.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "sdk/decode/zelkformat.h"
#include "sdk/decode/zelkpacket.h"
#include "sdk/encode/containerwriter.h"

namespace zelk {
namespace {

using enc::FrameSpec;
using enc::MovieSpec;

// Writes v in little-endian order; the four bytes at `at` must already exist.
void PutWord(std::vector<uint8_t>& movie, size_t at, uint32_t v) {
  for (int b = 0; b < 4; ++b) movie[at + b] = uint8_t(v >> (8 * b));
}

// Values count up from `first` and wrap after 255, so the first byte of a part tells which part it
// is.
std::vector<uint8_t> Bytes(size_t n, uint8_t first) {
  std::vector<uint8_t> out(n);
  for (size_t i = 0; i < n; ++i) out[i] = uint8_t(first + i);
  return out;
}

MovieSpec TwoTrackSpec() {
  MovieSpec layout;
  layout.width = 64;
  layout.height = 48;
  // The shift binds tighter than the |, so this is the alpha bit together with scaling mode 4.
  layout.flags = kMovieAlpha | 4u << kMovieScaleShift;
  layout.tracks = {{1000, 22050 | kTrackVariant0, 0}, {2000, 44100 | kTrackVariant1, 7}};
  // More slots than the tests write frames, which leaves reserved ones to check. With the end
  // entry the index has 5 + 1 = 6 words.
  layout.indexCount = 5;
  return layout;
}

TEST(ContainerWriter, WritesAMovieThatReadsBack) {
  const MovieSpec layout = TwoTrackSpec();
  std::vector<FrameSpec> frames(3);
  for (uint32_t i = 0; i < 3; ++i) {
    // Frames 0 and 2 are keys and frame 1 is not, so allKeyFrames must come out false.
    frames[i].key = i != 1;
    // Odd sizes everywhere, so that packets need padding to stay at even offsets.
    frames[i].audio = {Bytes(3 + i, 0x10), Bytes(i == 2 ? 0 : 5, 0x20)};
    frames[i].video = enc::BuildVideoPart(Bytes(7, 0x30), Bytes(9 + i, 0x40), Bytes(11, 0x50), true,
                                          layout.version);
  }
  const std::vector<uint8_t> movie = enc::WriteMovie(layout, frames);

  MovieImage m;
  ASSERT_EQ(ReadMovieImage(movie.data(), movie.size(), &m), nullptr);
  // The size field leaves out the first 8 bytes of the movie.
  EXPECT_EQ(m.header.sizeField, movie.size() - 8);
  EXPECT_EQ(m.header.frameCount, 3u);
  EXPECT_EQ(m.header.indexCount, 5u);
  EXPECT_EQ(m.header.flags, layout.flags);
  EXPECT_EQ(m.header.trackCount, 2u);
  EXPECT_FALSE(m.summary.allKeyFrames);
  // A track's three values go to three separate tables, each looked up with the track's number:
  // track 1 has hint 2000 and id 7.
  EXPECT_EQ(TableWord(m.tables.bufferHints, 1), 2000u);
  EXPECT_EQ(TableWord(m.tables.formats, 0), 22050 | kTrackVariant0);
  EXPECT_EQ(TableWord(m.tables.ids, 1), 7u);
  // Reserved slots and the end entry all point at the movie end.
  for (uint32_t i = 3; i <= 5; ++i) EXPECT_EQ(TableWord(m.tables.index, i), movie.size()) << i;

  uint32_t largest = 0;
  for (uint32_t i = 0; i < 3; ++i) {
    const FrameSpan span = FrameAt(m.tables.index, i);
    EXPECT_EQ(span.offset % 2, 0u) << i;
    EXPECT_EQ(span.key, frames[i].key) << i;
    // A span reaches to the next frame's offset, so the padding byte counts towards the largest
    // frame size as well.
    largest = std::max(largest, span.size);
    PacketPart audio[2];
    const FramePacket f =
        LocateFramePacket(movie.data() + span.offset, span.size, 2, true, 'i', audio);
    // The parts are compared byte by byte below, so the test stops here if the audio did not fit
    // in the packet.
    ASSERT_FALSE(f.audioOverrun) << i;
    for (uint32_t t = 0; t < 2; ++t) {
      // Frame 2 gives track 1 no bytes, so an empty part is compared here too.
      EXPECT_EQ(std::vector<uint8_t>(audio[t].data, audio[t].data + audio[t].size),
                frames[i].audio[t])
          << i << " " << t;
    }
    EXPECT_EQ(f.video.alpha.size, 7u);
    EXPECT_EQ(f.video.luma.size, 9u + i);
    EXPECT_EQ(f.video.luma.data[0], 0x40);
    // Chroma runs to the packet end, so it includes the padding byte of the odd packets
    // (frames 0 and 1: 47 and 49 bytes as written).
    EXPECT_EQ(f.video.chroma.size, 11u + (i < 2 ? 1u : 0u)) << i;
    EXPECT_EQ(f.video.chroma.data[0], 0x50);
  }
  EXPECT_EQ(m.header.largestFrameSize, largest);
}

TEST(ContainerWriter, OlderVersionsHaveNoLumaLength) {
  // The length words count their own four bytes: 5 for one alpha byte, 6 for two luma bytes.
  // Version 'h' without alpha has no length word at all, and in the last case the alpha byte 9 is
  // dropped because the alpha argument is false.
  EXPECT_EQ(enc::BuildVideoPart({}, {1, 2}, {3}, false, 'h'), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(enc::BuildVideoPart({9}, {1, 2}, {3}, true, 'f'),
            (std::vector<uint8_t>{5, 0, 0, 0, 9, 1, 2, 3}));
  EXPECT_EQ(enc::BuildVideoPart({9}, {1, 2}, {3}, false, 'i'),
            (std::vector<uint8_t>{6, 0, 0, 0, 1, 2, 3}));
}

TEST(ContainerWriter, RefusesWhatCannotBeLaidOut) {
  MovieSpec layout;
  layout.tracks = {{0, 0, 0}};
  FrameSpec tooMany;
  tooMany.audio = {{1}, {2}};
  enc::ContainerWriter writer(layout);
  // Two audio parts for a layout with one track are refused as soon as the frame is added.
  EXPECT_THROW(writer.AddFrame(tooMany), std::invalid_argument);
  layout.indexCount = 1;
  // Two frames do not fit an index with one reserved slot.
  EXPECT_THROW(enc::WriteMovie(layout, std::vector<FrameSpec>(2)), std::length_error);
}

TEST(ReadMovieImage, MovieWithoutTracksStartsItsIndexAfterTheHeader) {
  // 1530 frames at 25 fps, key frames every 60, no tracks.
  MovieSpec layout;
  layout.width = 1024;
  layout.height = 640;
  layout.indexCount = 1530;
  enc::ContainerWriter writer(layout);
  for (uint32_t i = 0; i < 1530; ++i) {
    FrameSpec f;
    f.key = i % 60 == 0;
    // Sizes cycle through 2, 4 and so on up to 14, all even.
    f.video = Bytes(2 + i % 7 * 2, 0);
    writer.AddFrame(f);
  }
  const std::vector<uint8_t> movie = writer.Finish();
  MovieImage m;
  ASSERT_EQ(ReadMovieImage(movie.data(), movie.size(), &m), nullptr);
  EXPECT_EQ(m.tables.index, movie.data() + kHeaderSize);
  EXPECT_EQ(TableWord(m.tables.index, 0), 6169u);  // offset 44 + 4 * 1531, key bit set
  EXPECT_EQ(TableWord(m.tables.index, 1530), movie.size());
  EXPECT_EQ(TableWord(m.tables.index, 60), FrameAt(m.tables.index, 60).offset | 1);
  EXPECT_EQ(TableWord(m.tables.index, 61) & 1, 0u);
  EXPECT_FALSE(m.summary.allKeyFrames);
}

TEST(ReadMovieImage, ReportsTheFirstFailureInTheOpensOrder) {
  MovieSpec layout = TwoTrackSpec();
  FrameSpec frame;
  frame.video = Bytes(10, 0);
  const std::vector<uint8_t> good = enc::WriteMovie(layout, {frame, frame});
  // Three 4-byte tables for two tracks lie between header and index, so the index starts at 44 +
  // 24 = 68. Its six words end at 92: an image of 91 bytes fails and one of 92 opens.
  const size_t indexAt = kHeaderSize + 12 * 2;
  struct Case {
    const char* name;
    size_t keep;     // bytes of the image that the reader sees
    size_t patchAt;  // 0: no patch
    uint32_t patch;
    const char* message;
  } const cases[] = {
      {"whole", good.size(), 0, 0, nullptr},
      {"header only", kHeaderSize, 0, 0, kMsgHeaderReadError},
      {"short header", kHeaderSize - 1, 0, 0, kMsgNotZelk},
      {"index cut by one byte", indexAt + 4 * 6 - 1, 0, 0, kMsgHeaderReadError},
      // The index is all the open reads: missing packets are a later read error, not its own.
      {"no packets", indexAt + 4 * 6, 0, 0, nullptr},
      {"frames in the wrong order", good.size(), indexAt + 4, 50, kMsgBadFrameSizes},
      {"too many tracks", good.size(), 40, 300, kMsgCorruptHeader},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> movie = good;
    // Offset 0 can mean "no patch" because no case here changes the magic.
    if (c.patchAt) PutWord(movie, c.patchAt, c.patch);
    // An exact-size copy, so that a read past what the reader was given is caught.
    const std::vector<uint8_t> seen(movie.begin(), movie.begin() + c.keep);
    MovieImage m;
    const char* got = ReadMovieImage(seen.data(), seen.size(), &m);
    EXPECT_STREQ(got ? got : "(opens)", c.message ? c.message : "(opens)") << c.name;
  }
}

}  // namespace
}  // namespace zelk
