// Every way an open can fail: the last error, a null handle, the provider closed and (under the
// sanitizer build) nothing leaked.
#include <gtest/gtest.h>

#include <functional>

#include "decode/memory_provider.h"
#include "decode/movie_fixture.h"

namespace zelk::test {
namespace {

constexpr char kNotZelk[] = "Not a Zelk file.";
constexpr char kNoFrames[] = "The file doesn't contain any compressed frames yet.";
constexpr char kCorrupt[] = "The file has a corrupt header.";
constexpr char kTableRead[] = "Error reading Zelk header.";
constexpr char kBadSizes[] = "This file has bad frame size data.";
constexpr char kNoMemory[] = "Out of memory.";

// Byte offsets in the 44-byte header. The track count is its last word, and the index follows
// directly in a movie without tracks.
constexpr size_t kSizeField = 4, kFrameCount = 8, kLargest = 12, kTrackCount = 40;

// One way to spoil a fresh default movie. `extraFlags` is added to the flags of both opens that
// the test makes, and `message` is what both must leave as the last error.
struct Damage {
  const char* label;
  std::function<void(std::vector<uint8_t>&)> apply;
  uint32_t extraFlags;
  const char* message;
};

// Gives the raw entry of frame i, counted from 0, with the key flag still in bit 0.
uint32_t IndexAt(const std::vector<uint8_t>& b, uint32_t i) {
  return GetLe32(b.data() + 44 + 4 * i);  // the fixture movie has no tracks
}

// A label also becomes the test's name once everything but letters and digits is dropped, so
// labels must still differ after that.
const Damage kDamages[] = {
    {"wrong magic", [](auto& b) { b[3] = 'j'; }, 0, kNotZelk},
    {"shorter than a header", [](auto& b) { b.resize(20); }, 0, kNotZelk},
    {"no frames, other fields bad too",
     [](auto& b) {
       // A track count of 999 alone would be reported as a corrupt header; the message expected
       // here shows that the frame count is tested first.
       PutLe32(b, kFrameCount, 0);
       PutLe32(b, kTrackCount, 999);
     },
     0, kNoFrames},
    {"257 tracks", [](auto& b) { PutLe32(b, kTrackCount, 257); }, 0, kCorrupt},
    {"largest frame beyond the size",
     [](auto& b) { PutLe32(b, kLargest, GetLe32(b.data() + kSizeField) + 1); }, 0, kCorrupt},
    {"cut inside the index", [](auto& b) { b.resize(44 + 8); }, 0, kTableRead},
    {"second frame at the first one's offset without its key bit",
     [](auto& b) { PutLe32(b, 44 + 4 * 1, IndexAt(b, 0) & ~1u); }, 0, kBadSizes},
    {"preload larger than memory can address", [](auto& b) { PutLe32(b, kSizeField, 0xFFFFFFF0); },
     ZELK_OPEN_PRELOAD, kNoMemory},
    {"frame rate whose statistics rings memory cannot address",
     [](auto& b) { PutLe32(b, 28, 0x24924925); }, 0, kNoMemory},
    {"packet buffer larger than memory can address",
     [](auto& b) {
       // The largest frame stays below the stated size, so the header test passes and the failure
       // comes from the memory request.
       PutLe32(b, kSizeField, 0xFFFFFFF0);
       PutLe32(b, kLargest, 0xFFFFFF00);
     },
     0, kNoMemory},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Damage; without it a failure would print the struct's raw bytes.
void PrintTo(const Damage& d, std::ostream* os) {
  *os << d.label;
}

class OpenDamaged : public testing::TestWithParam<Damage> {};

// Opens the same damaged bytes twice, first through the counting provider and then from a
// temporary file, and expects the same message from both.
TEST_P(OpenDamaged, FailsWithItsMessageAndClosesTheProvider) {
  const Damage& d = GetParam();
  std::vector<uint8_t> bytes = MakeMovie(MovieRecipe{});
  d.apply(bytes);

  MemorySource source;
  source.bytes = bytes;
  ZelkSetIoProvider(MemoryProviderOpen);
  EXPECT_EQ(ZelkOpenMovie(&source, ZELK_OPEN_IO_PROVIDER | d.extraFlags), nullptr);
  EXPECT_STREQ(ZelkGetError(), d.message);
  EXPECT_EQ(source.opens, 1);
  // The provider had accepted its open, so the failing movie open must close it, and just once.
  EXPECT_EQ(source.closes, 1);

  const TempFile file(bytes);
  EXPECT_EQ(ZelkOpenMovie(file.path(), d.extraFlags), nullptr);
  EXPECT_STREQ(ZelkGetError(), d.message);
}

INSTANTIATE_TEST_SUITE_P(Handle, OpenDamaged, testing::ValuesIn(kDamages),
                         [](const testing::TestParamInfo<Damage>& info) {
                           // GoogleTest allows letters, digits and underscores in a parameter
                           // name: "257 tracks" becomes "257tracks".
                           std::string name;
                           for (const char* p = info.param.label; *p; ++p)
                             if (isalnum(static_cast<unsigned char>(*p))) name += *p;
                           return name;
                         });

// In caller memory there is no provider, and the header tests still hold.
TEST(OpenFailure, MovieInCallerMemoryIsValidatedToo) {
  std::vector<uint8_t> bytes = MakeMovie(MovieRecipe{});
  bytes[0] = 'X';
  EXPECT_EQ(ZelkOpenMovie(bytes.data(), ZELK_OPEN_FROM_MEMORY), nullptr);
  EXPECT_STREQ(ZelkGetError(), kNotZelk);
  bytes = MakeMovie(MovieRecipe{});
  // Entry 3 now equals entry 2, and neither has the key bit, so frame 2 would be empty. That
  // counts as bad size data.
  PutLe32(bytes, 44 + 4 * 3, IndexAt(bytes, 2));
  EXPECT_EQ(ZelkOpenMovie(bytes.data(), ZELK_OPEN_FROM_MEMORY), nullptr);
  EXPECT_STREQ(ZelkGetError(), kBadSizes);

  // A header whose stated length ends inside the tables: the image is only that long, so the
  // tables are never read past its end.
  bytes = MakeMovie(MovieRecipe{});
  // With n index slots the image is cut to 4n + 8 bytes, while header and index together take 44 +
  // 4(n + 1) = 4n + 48, so it ends 40 bytes too early.
  const uint32_t indexCount = GetLe32(bytes.data() + 16);
  const uint32_t sizeField = 4 * indexCount;
  PutLe32(bytes, kSizeField, sizeField);
  // The old value could exceed the reduced size and be reported as a corrupt header before the
  // tables are reached.
  PutLe32(bytes, kLargest, 0);
  bytes.resize(sizeField + 8);
  EXPECT_EQ(ZelkOpenMovie(bytes.data(), ZELK_OPEN_FROM_MEMORY), nullptr);
  EXPECT_STREQ(ZelkGetError(), kTableRead);
}

// A missing file and a provider that refuses without a word both end in the general message, while
// a text set by the provider itself is kept. A provider that refused its open is not closed.
TEST(OpenFailure, MissingFileAndRefusingProviders) {
  EXPECT_EQ(ZelkOpenMovie("/nonexistent/zelk/movie.zlk", 0), nullptr);
  EXPECT_STREQ(ZelkGetError(), "Error opening file.");

  MemorySource silent;
  silent.failOpen = true;
  ZelkSetIoProvider(MemoryProviderOpen);
  EXPECT_EQ(ZelkOpenMovie(&silent, ZELK_OPEN_IO_PROVIDER), nullptr);
  EXPECT_STREQ(ZelkGetError(), "Error opening file.");

  MemorySource speaking;
  speaking.failOpen = true;
  speaking.failText = "The archive is locked.";
  ZelkSetIoProvider(MemoryProviderOpen);
  EXPECT_EQ(ZelkOpenMovie(&speaking, ZELK_OPEN_IO_PROVIDER), nullptr);
  EXPECT_STREQ(ZelkGetError(), "The archive is locked.");
  EXPECT_EQ(speaking.closes, 0);
}

// A provider whose header read comes up short has set readError; that alone rejects the file.
TEST(OpenFailure, ShortHeaderReadIsNotAZelkFile) {
  MemorySource source;
  source.bytes = MakeMovie(MovieRecipe{});
  // One byte less than the header, although the bytes themselves form a good movie.
  source.headerLimit = 43;
  ZelkSetIoProvider(MemoryProviderOpen);
  EXPECT_EQ(ZelkOpenMovie(&source, ZELK_OPEN_IO_PROVIDER), nullptr);
  EXPECT_STREQ(ZelkGetError(), kNotZelk);
  EXPECT_EQ(source.closes, 1);
}

}  // namespace
}  // namespace zelk::test
