// Opening a movie from every kind of source and walking its frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "decode/memory_provider.h"
#include "decode/movie_fixture.h"
#include "platform/nuvfile.h"
#include "sdk/decode/io/zelkiothread.h"
#include "sdk/decode/zelkmovie.h"
#include "sdk/decode/frame/zelksetframe.h"

namespace zelk::test {
namespace {

constexpr uint32_t kSmallRing = ZELK_OPEN_IO_BUFFER_SIZE;  // with ZelkSetIoBufferSize(1)

// Every frame's packet, as the handle places it, equals the writer's; the step after the last
// frame comes back to frame 1.
void ExpectEveryPacket(ZelkMovie* m, const std::vector<uint8_t>& movie) {
  for (uint32_t n = 1; n <= m->frameCount + 1; ++n) {
    const uint32_t number = n > m->frameCount ? 1 : n;
    // The open has already made frame 1 current, so the first round checks that state without
    // setting a frame.
    if (n > 1) ZelkSetFrame(m, number);
    // A streamed packet may still be on its way, so its size and bytes are compared only after
    // this wait.
    ZelkWaitFrameRead(m);
    // A failing ASSERT leaves just this helper; the calling test goes on and still closes its
    // movie.
    ASSERT_EQ(m->frameNum, number);
    ASSERT_EQ(m->frameReadPending, 0u);
    const std::vector<uint8_t> want = PacketOf(movie, number);
    ASSERT_EQ(m->framePacketSize, want.size()) << "frame " << number;
    ASSERT_EQ(std::vector<uint8_t>(m->framePacket, m->framePacket + m->framePacketSize), want)
        << "frame " << number;
    // Depends on the recipe's keyEvery of 5: counted from 1, frames 1, 6, 11 and so on are keys.
    ASSERT_EQ(m->frameIsKey, (number - 1) % 5 == 0 ? 1u : 0u);
  }
}

// The two arguments for ZelkOpenMovie. `name` is borrowed, from the movie's bytes or from what
// `keep` holds, so both must last until the movie is closed.
struct Source {
  const void* name;
  uint32_t flags;
};

struct OpenCase {
  const char* label;
  MovieRecipe recipe;
  // Prepares the source; may keep what it made alive in `keep`.
  std::function<Source(const std::vector<uint8_t>& movie, std::shared_ptr<void>& keep)> prepare;
  // Bits that the handle must have, or must not have, once the open has made its choices; they
  // show whether it preloaded and whether background IO is in use.
  uint32_t flagsSet;
  uint32_t flagsClear;
};

// The returned path belongs to the TempFile. Holding the file in `keep` keeps both the string and
// the file on disk until the test ends, and shared_ptr<void> still runs the right destructor.
Source FromFile(const std::vector<uint8_t>& movie, std::shared_ptr<void>& keep, uint32_t flags) {
  auto file = std::make_shared<TempFile>(movie);
  keep = file;
  return {file->path(), flags};
}

Source StreamFromFile(const std::vector<uint8_t>& movie, std::shared_ptr<void>& keep,
                      uint32_t flags) {
  // A request of one byte is far below the movie's size, so the open streams instead of
  // preloading. It has to be set before the open, and counts through the flag added below.
  ZelkSetIoBufferSize(1);
  return FromFile(movie, keep, flags | kSmallRing);
}

// The movie stored at byte 1000 of a larger file.
Source InsideLargerFile(const std::vector<uint8_t>& movie, std::shared_ptr<void>& keep,
                        uint32_t flags) {
  // Filler surrounds the movie, with one value before it and another after, so a read that forgets
  // the start offset brings in bytes that don't match the expected packet.
  std::vector<uint8_t> outer(1000 + movie.size() + 3000, 0xA5);
  std::fill_n(outer.begin(), 1000, 0x5A);
  std::copy(movie.begin(), movie.end(), outer.begin() + 1000);
  // Has to be set before the open, which heeds it because of the start-offset flag.
  ZelkSetFileOffset(1000);
  return FromFile(outer, keep, flags | ZELK_OPEN_START_OFFSET);
}

// Each source is prepared by a lambda when its test runs, so temporary files and the library's
// settings don't exist before they are needed. As test names are made from the labels, these must
// differ in their letters and digits.
const OpenCase kCases[] = {
    {"caller memory", MovieRecipe{},
     [](const std::vector<uint8_t>& movie, std::shared_ptr<void>&) {
       return Source{movie.data(), ZELK_OPEN_FROM_MEMORY};
     },
     ZELK_OPEN_NO_BACKGROUND_IO, ZELK_OPEN_PRELOAD},
    {"small file, preloaded by the open", MovieRecipe{},
     [](const std::vector<uint8_t>& movie, std::shared_ptr<void>& keep) {
       return FromFile(movie, keep, 0);
     },
     ZELK_OPEN_PRELOAD | ZELK_OPEN_NO_BACKGROUND_IO, 0},
    {"preload asked for", StreamingRecipe(),
     [](const std::vector<uint8_t>& movie, std::shared_ptr<void>& keep) {
       return FromFile(movie, keep, ZELK_OPEN_PRELOAD);
     },
     ZELK_OPEN_PRELOAD | ZELK_OPEN_NO_BACKGROUND_IO, 0},
    {"streamed with the IO thread", StreamingRecipe(),
     [](const std::vector<uint8_t>& movie, std::shared_ptr<void>& keep) {
       return StreamFromFile(movie, keep, 0);
     },
     0, ZELK_OPEN_PRELOAD | ZELK_OPEN_NO_BACKGROUND_IO},
    {"streamed without the IO thread", StreamingRecipe(),
     [](const std::vector<uint8_t>& movie, std::shared_ptr<void>& keep) {
       return StreamFromFile(movie, keep, ZELK_OPEN_NO_BACKGROUND_IO);
     },
     ZELK_OPEN_NO_BACKGROUND_IO, ZELK_OPEN_PRELOAD},
    {"streamed, ring not filled by the open", StreamingRecipe(),
     [](const std::vector<uint8_t>& movie, std::shared_ptr<void>& keep) {
       return StreamFromFile(movie, keep, ZELK_OPEN_NO_FILL);
     },
     0, ZELK_OPEN_PRELOAD | ZELK_OPEN_NO_BACKGROUND_IO},
    {"streamed from inside a larger file", StreamingRecipe(),
     [](const std::vector<uint8_t>& movie, std::shared_ptr<void>& keep) {
       ZelkSetIoBufferSize(1);
       return InsideLargerFile(movie, keep, kSmallRing);
     },
     0, ZELK_OPEN_PRELOAD},
    {"preloaded from inside a larger file", MovieRecipe{},
     [](const std::vector<uint8_t>& movie, std::shared_ptr<void>& keep) {
       return InsideLargerFile(movie, keep, 0);
     },
     ZELK_OPEN_PRELOAD, 0},
    {"caller's provider", StreamingRecipe(),
     [](const std::vector<uint8_t>& movie, std::shared_ptr<void>& keep) {
       auto source = std::make_shared<MemorySource>();
       source->bytes = movie;
       keep = source;
       ZelkSetIoProvider(MemoryProviderOpen);
       // 64 KB is about a tenth of this movie of some 612 KB, so the open streams through the
       // provider.
       ZelkSetIoBufferSize(0x10000);
       return Source{source.get(), ZELK_OPEN_IO_PROVIDER | kSmallRing};
     },
     0, ZELK_OPEN_PRELOAD},
};

void PrintTo(const OpenCase& c, std::ostream* os) {
  *os << c.label;
}

class OpenSources : public testing::TestWithParam<OpenCase> {};

// Runs the same checks for every kind of source: the handle's state right after the open, the
// flags the open settled on, and then the packets of all frames.
TEST_P(OpenSources, OpensWithFrameOneCurrentAndDeliversEveryPacket) {
  const OpenCase& c = GetParam();
  const std::vector<uint8_t> movie = MakeMovie(c.recipe);
  std::shared_ptr<void> keep;
  const Source src = c.prepare(movie, keep);

  // A successful open must clear an older error, which the empty text expected below confirms.
  ZelkSetError("left over");
  HZELK h = ZelkOpenMovie(src.name, src.flags);
  ASSERT_NE(h, nullptr) << ZelkGetError();
  EXPECT_STREQ(ZelkGetError(), "");
  EXPECT_EQ(h->width, 64u);
  EXPECT_EQ(h->height, 48u);
  EXPECT_EQ(h->frameCount, c.recipe.frames);
  EXPECT_EQ(h->frameNum, 1u);
  // No frame came before the first one, which the handle shows as 0xFFFFFFFF.
  EXPECT_EQ(h->prevFrameNum, 0xFFFFFFFFu);
  EXPECT_EQ(h->frameRate, 25u);
  EXPECT_EQ(h->frameRateDiv, 1u);
  EXPECT_EQ(h->readError, 0u);
  EXPECT_EQ(h->openFlags & c.flagsSet, c.flagsSet);
  EXPECT_EQ(h->openFlags & c.flagsClear, 0u);

  ZelkMovie* m = MovieOf(h);
  EXPECT_NE(m->frameBuffers, nullptr);
  // The total has to cover the buffers as well, so it exceeds the handle's own structure.
  EXPECT_GT(m->memoryUsed, sizeof(ZelkMovie));
  // The alignment is checked only where packets are read into a buffer and not found in an image
  // of the whole movie. A packet at file offset 300, for example, belongs at an address that
  // leaves 44 when divided by 128.
  if (!m->fileImage) {
    // The packet sits at an address congruent to its file offset modulo 128.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(m->framePacket) % 128, m->readOffset % 128);
  }
  ExpectEveryPacket(m, movie);
  // Checked a second time because the walk above has read every frame since.
  EXPECT_EQ(h->readError, 0u);
  ZelkCloseMovie(h);
}

INSTANTIATE_TEST_SUITE_P(Handle, OpenSources, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<OpenCase>& info) {
                           // Spaces and punctuation are not allowed in a test name, so "caller's
                           // provider" becomes "callersprovider".
                           std::string name;
                           for (const char* p = info.param.label; *p; ++p)
                             if (isalnum(static_cast<unsigned char>(*p))) name += *p;
                           return name;
                         });

// The descriptor is the caller's: the movie reads through it and leaves it open.
TEST(OpenDescriptor, ReadsThroughTheCallersDescriptorAndLeavesItOpen) {
  const std::vector<uint8_t> movie = MakeMovie(StreamingRecipe());
  // Here the movie ends exactly where the file does, with filler only in front of it.
  std::vector<uint8_t> outer(500 + movie.size(), 0x11);
  std::copy(movie.begin(), movie.end(), outer.begin() + 500);
  const TempFile plain(movie);
  const TempFile larger(outer);

  struct Way {
    const TempFile* file;
    uint32_t movieAt;
    uint32_t flags;
  };
  // The first two ways stream, so they read through the descriptor while frames are walked. The
  // third preloads, and must leave the descriptor open all the same.
  const Way ways[] = {
      {&plain, 0, kSmallRing},
      {&larger, 500, ZELK_OPEN_START_OFFSET | kSmallRing},
      {&larger, 500, ZELK_OPEN_START_OFFSET | ZELK_OPEN_PRELOAD},
  };
  for (const Way& way : ways) {
    // A new descriptor for each way, as the test closes it at the end of the round.
    const NuvFileHandle fd = NuvFileOpenRead(way.file->path());
    ASSERT_NE(fd, kNuvNoFile);
    ZelkSetFileOffset(way.movieAt);
    ZelkSetIoBufferSize(1);
    HZELK h = ZelkOpenMovie(DescriptorName(fd), ZELK_OPEN_FILE_HANDLE | way.flags);
    ASSERT_NE(h, nullptr) << ZelkGetError();
    ExpectEveryPacket(MovieOf(h), movie);
    ZelkCloseMovie(h);

    uint8_t magic[4] = {};
    // The read succeeds only if closing the movie left the descriptor open, and the four bytes
    // confirm that it still refers to the same file. The fourth is the version letter.
    EXPECT_EQ(NuvFileReadAt(fd, way.movieAt, magic, 4), 4u) << "descriptor closed by the movie";
    EXPECT_EQ(std::string(reinterpret_cast<char*>(magic), 4), "ZLKi");
    NuvFileClose(fd);
  }
}

// The caller's provider sees the caller's flags and the open's calls in their order.
TEST(OpenProvider, StreamingCallsSetInfoWithTheRingAndClosesOnce) {
  MemorySource source;
  source.bytes = MakeMovie(StreamingRecipe());
  ZelkSetIoProvider(MemoryProviderOpen);
  ZelkSetIoBufferSize(0x30000);
  const uint32_t flags = ZELK_OPEN_IO_PROVIDER | ZELK_OPEN_IO_BUFFER_SIZE;
  HZELK h = ZelkOpenMovie(&source, flags);
  ASSERT_NE(h, nullptr) << ZelkGetError();
  EXPECT_EQ(source.openFlags, flags);
  // 0x30000 is 196,608 bytes, well below nine tenths of the movie, so the ring is announced just
  // as requested.
  EXPECT_EQ(source.setInfoSize, 0x30000u);
  // The length covers the whole movie, including the 8 bytes that the header's size field leaves
  // out.
  EXPECT_EQ(source.setInfoLength, source.bytes.size());
  EXPECT_EQ(MovieOf(h)->io.owner, h);
  ZelkCloseMovie(h);
  EXPECT_EQ(source.opens, 1);
  EXPECT_EQ(source.closes, 1);
}

// A preloading open reads the frames in one go and closes the provider at once.
TEST(OpenProvider, PreloadReadsOnceAndClosesBeforeReturning) {
  MemorySource source;
  source.bytes = MakeMovie(MovieRecipe{});
  ZelkSetIoProvider(MemoryProviderOpen);
  // No preload is asked for: this movie of about 10 KB is small enough for the open to choose it.
  HZELK h = ZelkOpenMovie(&source, ZELK_OPEN_IO_PROVIDER);
  ASSERT_NE(h, nullptr) << ZelkGetError();
  EXPECT_NE(h->openFlags & ZELK_OPEN_PRELOAD, 0u);
  // A preloaded movie needs no read-ahead ring.
  EXPECT_EQ(source.setInfoSize, 0u);
  EXPECT_EQ(source.frameReads, 1);
  EXPECT_EQ(source.closes, 1);
  EXPECT_EQ(MovieOf(h)->io.frameReadMs, 0u);
  ExpectEveryPacket(MovieOf(h), source.bytes);
  // Walking through the frames took every packet from memory, so the provider saw no further read.
  EXPECT_EQ(source.frameReads, 1);
  ZelkCloseMovie(h);
  // The provider was closed during the open, and closing the movie must not close it again.
  EXPECT_EQ(source.closes, 1);
}

}  // namespace
}  // namespace zelk::test
