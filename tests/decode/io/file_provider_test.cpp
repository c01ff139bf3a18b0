// The default provider on its own: ring sizing, header and frame reads, the read-ahead ring with
// its skip-ahead, seek and wrap, the loop pre-read, read errors and caller descriptors.
#include <gtest/gtest.h>

#include <cstdio>
#ifdef _WIN32
#include <io.h>
#endif
#include <thread>

#include "file_fixture.h"

namespace zelk::test {
namespace {

constexpr uint32_t kHeader = 300;  // a front read that leaves the file position off a slot edge

TEST(FileProviderSizing, BufferSizeIsWholeSlotsPlusAlignmentRoom) {
  struct Case {
    uint32_t wanted, size;
  };
  constexpr Case cases[] = {{0, 0x41000},       {0x20001, 0x41000}, {0x40000, 0x41000},
                            {0x60000, 0x61000}, {0x60001, 0x81000}, {0xFFFFFFFFu, 0xFFFE1000u}};
  for (const Case& c : cases)
    EXPECT_EQ(FileGetBufferSize(nullptr, c.wanted), c.size) << std::hex << c.wanted;
}

TEST(FileProviderSizing, SetInfoAlignsTheRingAndKeepsWholeSlots) {
  ProviderHarness h;
  std::vector<uint8_t> memory(0x43000);
  const uintptr_t base = (reinterpret_cast<uintptr_t>(memory.data()) + 0xFFF) & ~uintptr_t(0xFFF);
  uint8_t* buffer = reinterpret_cast<uint8_t*>(base + 0x010);
  FileSetInfo(h.io(), buffer, 0x41000, 0x100000, 0);
  EXPECT_EQ(h.state()->ringStart, reinterpret_cast<uint8_t*>(base + 0x1000));
  EXPECT_EQ(h.io()->bufferSize, 0x40000u);
  EXPECT_EQ(h.state()->ringEnd, h.state()->ringStart + 0x40000);
  EXPECT_EQ(h.state()->ringFree, 0x40000u);
  // A preloading open gives no buffer: every frame read then goes to the file.
  FileSetInfo(h.io(), nullptr, 0, 0x100000, 0);
  EXPECT_EQ(h.io()->bufferSize, 0u);
  FileSetInfo(h.io(), buffer, 0x100, 0x100000, 0);
  EXPECT_EQ(h.io()->bufferSize, 0u);
}

TEST(FileProviderOpen, MissingFileFailsAndAPresentOneFillsEveryOperation) {
  ProviderHarness h;
  EXPECT_EQ(ZelkFileProviderOpen(h.io(), (::testing::TempDir() + "no-such-movie").c_str(), 0), 0);
  EXPECT_EQ(ZelkFileProviderOpen(h.io(), nullptr, 0), 0);
  ASSERT_EQ(ZelkFileProviderOpen(h.io(), PatternFile("open.zlk", 4096).c_str(), 0), 1);
  IoProvider* io = h.io();
  for (bool filled : {io->ReadHeader != nullptr, io->ReadFrame != nullptr,
                      io->GetBufferSize != nullptr, io->SetInfo != nullptr, io->Idle != nullptr,
                      io->Close != nullptr, io->BackgroundControl != nullptr})
    EXPECT_TRUE(filled);
}

TEST(FileProviderOpen, HeaderReadsGoOnWhereTheLastStopped) {
  ProviderHarness h;
  ASSERT_EQ(ZelkFileProviderOpen(h.io(), PatternFile("header.zlk", 1000).c_str(), 0), 1);
  uint8_t bytes[600];
  EXPECT_EQ(h.io()->ReadHeader(h.io(), 0, bytes, 44), 44u);
  EXPECT_TRUE(HoldsPattern(bytes, 0, 44));
  EXPECT_EQ(h.io()->ReadHeader(h.io(), kIoContinue, bytes, 200), 200u);
  EXPECT_TRUE(HoldsPattern(bytes, 44, 200));
  EXPECT_EQ(h.io()->readError, 0u);
  // Past the end of the file: fewer bytes than asked, and the open sees the error.
  EXPECT_EQ(h.io()->ReadHeader(h.io(), 700, bytes, 600), 300u);
  EXPECT_TRUE(HoldsPattern(bytes, 700, 300));
  EXPECT_EQ(h.io()->readError, 1u);
}

// A movie attached to a larger file: every offset counts from the movie's first byte.
TEST(FileProviderOpen, StartOffsetInsideALargerFile) {
  constexpr uint32_t kStart = 0x12345;
  const PatternFile file("attached.zlk", kStart + 0x80000);
  const std::string& path = file.path();
  ProviderHarness h;
  h.movie()->startOffset = kStart;
  ASSERT_EQ(ZelkFileProviderOpen(h.io(), path.c_str(), ZELK_OPEN_START_OFFSET), 1);
  h.InstallLocks();
  uint8_t bytes[44];
  ASSERT_EQ(h.io()->ReadHeader(h.io(), 0, bytes, 44), 44u);
  EXPECT_TRUE(HoldsPattern(bytes, kStart, 44));
  std::vector<uint8_t> ring(h.io()->GetBufferSize(h.io(), 0x40000));
  FileSetInfo(h.io(), ring.data(), uint32_t(ring.size()), 0x80000, 0);
  h.Fill();
  EXPECT_TRUE(HoldsPattern(h.ReadFrame(5000, 20000).data(), kStart + 5000, 20000));
  EXPECT_TRUE(HoldsPattern(h.ReadFrame(0x60000, 0x20000).data(), kStart + 0x60000, 0x20000));
  EXPECT_EQ(h.io()->readError, 0u);
}

// An unbuffered stream moves its descriptor exactly where it is told.
// The system's handle of the stream: a descriptor on POSIX, a file handle on Windows.
intptr_t OsHandle(FILE* f) {
#ifdef _WIN32
  return _get_osfhandle(_fileno(f));
#else
  return fileno(f);
#endif
}

FILE* OpenAt(const std::string& path, long position) {
  FILE* f = std::fopen(path.c_str(), "rb");
  std::setvbuf(f, nullptr, _IONBF, 0);
  std::fseek(f, position, SEEK_SET);
  return f;
}

TEST(FileProviderOpen, CallerDescriptorStartsWhereTheCallerLeftItAndStaysOpen) {
  const PatternFile file("descriptor.zlk", 0x10000);
  const std::string& path = file.path();
  struct Case {
    uint32_t flags;
    uint64_t startOffset;
    long callerPosition;
    uint64_t movieStart;
  };
  constexpr Case cases[] = {
      {ZELK_OPEN_FILE_HANDLE, 0, 100, 100},
      {ZELK_OPEN_FILE_HANDLE | ZELK_OPEN_START_OFFSET, 3000, 100, 3000},
  };
  for (const Case& c : cases) {
    FILE* f = OpenAt(path, c.callerPosition);
    const intptr_t fd = OsHandle(f);
    {
      ProviderHarness h;
      h.movie()->startOffset = c.startOffset;
      ASSERT_EQ(ZelkFileProviderOpen(h.io(), reinterpret_cast<const void*>(fd), c.flags), 1);
      uint8_t bytes[44];
      ASSERT_EQ(h.io()->ReadHeader(h.io(), 0, bytes, 44), 44u);
      EXPECT_TRUE(HoldsPattern(bytes, c.movieStart, 44));
    }  // closes the provider
    uint8_t after[16];
    EXPECT_EQ(NuvFileReadAt(fd, 0, after, 16), 16u) << "the caller's descriptor was closed";
    std::fclose(f);
  }
}

class FileProviderRing : public ::testing::Test {
 protected:
  static constexpr uint32_t kLength = 0x100000 + 1234;  // does not end on a slot edge
  void SetUp() override {
    h.OpenStreaming(PatternFile("ring.zlk", kLength).path(), kLength, kHeader, 0x40000);
  }
  ProviderHarness h;
};

TEST_F(FileProviderRing, FirstChunkAfterTheHeaderEndsOnASlotEdge) {
  EXPECT_EQ(h.io()->Idle(h.io()), int32_t(0x20000 - kHeader));
  EXPECT_EQ(h.state()->ringReadOff, kHeader);
  EXPECT_EQ(h.state()->filePos, 0x20000u);
  EXPECT_EQ(h.io()->Idle(h.io()), 0x20000);
  EXPECT_EQ(h.state()->filePos, 0x40000u);
  // The ring has room for one more chunk only once the head slot is used up.
  EXPECT_EQ(h.io()->Idle(h.io()), 0);
  EXPECT_EQ(h.io()->bufferUsable, h.io()->bufferUsed);
  EXPECT_EQ(h.io()->bufferHighWater, 0x40000u - kHeader);
}

TEST_F(FileProviderRing, FramesInTheRingTakeNoLockAndNoFileRead) {
  h.Fill();
  const int locks = h.log().locks;
  const uint32_t bytesRead = h.io()->bytesRead;
  uint32_t offset = kHeader;
  for (uint32_t size : {1000u, 50000u, 70000u, 1u}) {
    EXPECT_TRUE(HoldsPattern(h.ReadFrame(offset, size).data(), offset, size));
    offset += size;
  }
  EXPECT_EQ(h.log().locks, locks);
  EXPECT_EQ(h.io()->bytesRead, bytesRead);
  EXPECT_EQ(h.io()->bufferUsed, 0x40000u - offset);
}

// The whole movie in packets of many sizes, some larger than the ring, with read-ahead between
// them: the ring wraps several times and every byte arrives once and in place.
TEST_F(FileProviderRing, WholeMovieThroughAWrappingRing) {
  uint32_t offset = kHeader;
  const uint32_t sizes[] = {7000, 0x1FFFF, 0x20000, 123, 0x50000, 40000, 0x30001};
  for (size_t i = 0; offset < kLength; ++i) {
    h.Fill();
    const uint32_t size = std::min(sizes[i % std::size(sizes)], kLength - offset);
    ASSERT_TRUE(HoldsPattern(h.ReadFrame(offset, size).data(), offset, size));
    offset += size;
  }
  EXPECT_EQ(h.io()->readError, 0u);
  EXPECT_EQ(h.io()->bytesRead, kLength - kHeader);
  EXPECT_EQ(h.log().throttledBytes, h.io()->bytesRead);
  EXPECT_LE(h.io()->bufferHighWater, h.io()->bufferSize);
}

TEST_F(FileProviderRing, SkipAheadInsideTheRingAndSeekBehindIt) {
  h.Fill();
  h.ReadFrame(kHeader, 5000);
  const uint32_t bytesRead = h.io()->bytesRead;
  const uint32_t used = h.io()->bufferUsed;
  const uint32_t ahead = kHeader + 5000 + 1000;
  EXPECT_TRUE(HoldsPattern(h.ReadFrame(ahead, 3000).data(), ahead, 3000));
  EXPECT_EQ(h.io()->bytesRead, bytesRead);
  EXPECT_EQ(h.io()->bufferUsed, used - 4000);
  EXPECT_EQ(h.state()->ringFree + h.io()->bufferUsed, 0x40000u);
  // Behind readPos: the ring is emptied and the packet read from the file.
  EXPECT_TRUE(HoldsPattern(h.ReadFrame(kHeader + 10, 3000).data(), kHeader + 10, 3000));
  EXPECT_EQ(h.io()->bytesRead, bytesRead + 3000);
  EXPECT_EQ(h.io()->bufferUsed, 0u);
  EXPECT_EQ(h.state()->ringFree, 0x40000u);
  // Beyond what the ring holds: also a seek.
  EXPECT_TRUE(HoldsPattern(h.ReadFrame(0xC0000, 100).data(), 0xC0000, 100));
  EXPECT_EQ(h.state()->filePos, 0xC0000u + 100);
}

TEST_F(FileProviderRing, ChunkAfterASeekKeepsTheFilesSlotAlignment) {
  EXPECT_EQ(h.io()->ReadFrame(h.io(), 1, 0x30000, nullptr, 0), 0u);
  EXPECT_EQ(h.io()->Idle(h.io()), 0x10000);
  EXPECT_EQ(h.state()->ringReadOff, 0x10000u);
  EXPECT_EQ(h.state()->filePos, 0x40000u);
  EXPECT_TRUE(HoldsPattern(h.state()->ringStart + 0x10000, 0x30000, 0x10000));
  h.Fill();
  EXPECT_TRUE(HoldsPattern(h.ReadFrame(0x30000, 0x30000).data(), 0x30000, 0x30000));
}

TEST_F(FileProviderRing, LoopFlagAtTheEndPreReadsAndLeavesThePosition) {
  uint8_t index[8] = {uint8_t(kHeader | 1), uint8_t(kHeader >> 8), 0, 0};
  h.movie()->frameIndex = index;
  for (uint32_t offset = kHeader; offset < kLength; offset += 0x10000) {
    h.Fill();
    const uint32_t size = std::min(0x10000u, kLength - offset);
    h.ReadFrame(offset, size);
  }
  ASSERT_EQ(h.state()->filePos, kLength);
  EXPECT_EQ(h.io()->Idle(h.io()), 0);
  EXPECT_EQ(h.state()->loopPending, 0u) << "no pre-read without the loop flag";
  h.movie()->openFlags |= ZELK_OPEN_LOOPING;
  EXPECT_EQ(h.io()->Idle(h.io()), 0);
  EXPECT_EQ(h.state()->loopPending, 1u);
  EXPECT_EQ(h.movie()->openFlags & ZELK_OPEN_LOOPING, 0u);
  EXPECT_EQ(h.state()->filePos, kLength);
  EXPECT_EQ(h.io()->reading, 0u);
  // The handle's seek back to frame 1 is the next file read.
  EXPECT_TRUE(HoldsPattern(h.ReadFrame(kHeader, 2000).data(), kHeader, 2000));
  EXPECT_EQ(h.state()->loopPending, 0u);
  EXPECT_EQ(h.io()->readError, 0u);
}

TEST_F(FileProviderRing, BusyLockGivesTheStepUp) {
  h.log().tryResult = 0;
  EXPECT_EQ(h.io()->Idle(h.io()), -1);
  EXPECT_EQ(h.log().yields, 1);
  EXPECT_EQ(h.io()->bytesRead, 0u);
}

TEST_F(FileProviderRing, SuspendStopsReadAheadAndResumeAtOnceReadsAStep) {
  EXPECT_EQ(h.io()->BackgroundControl(h.io(), kIoSuspend | kIoAtOnce), 1u);
  EXPECT_EQ(h.io()->Idle(h.io()), 0);
  EXPECT_EQ(h.io()->BackgroundControl(h.io(), 0), 1u);
  EXPECT_EQ(h.io()->bytesRead, 0u);
  EXPECT_EQ(h.io()->BackgroundControl(h.io(), kIoResume | kIoAtOnce), 0u);
  EXPECT_EQ(h.io()->bytesRead, 0x20000u - kHeader);
}

// The movie claims more bytes than the file has. The background read that meets the end keeps
// what it got and reads no further; only a frame read that reaches past the end sets readError,
// after which nothing more is read or delivered.
TEST(FileProviderErrors, OnlyAFrameReachingPastTheEndIsAReadError) {
  constexpr uint32_t kFileSize = 0x30000;
  constexpr uint32_t kInside = 0x100;
  for (const bool background : {true, false}) {
    ProviderHarness h;
    h.OpenStreaming(PatternFile("short.zlk", kFileSize).path(), 0x50000, kHeader, 0x40000);
    std::vector<uint8_t> out(0x40000);
    if (background) {
      h.Fill();
      EXPECT_EQ(h.io()->bytesRead, kFileSize - kHeader);
      EXPECT_EQ(h.io()->readError, 0u);
      EXPECT_EQ(h.io()->Idle(h.io()), 0);
    }
    EXPECT_EQ(h.io()->ReadFrame(h.io(), 1, kHeader, out.data(), kInside), kInside);
    EXPECT_EQ(h.io()->readError, 0u) << background;
    EXPECT_EQ(h.io()->ReadFrame(h.io(), 2, kHeader + kInside, out.data(), 0x30000),
              kFileSize - kHeader - kInside);
    EXPECT_EQ(h.io()->readError, 1u) << background;
    EXPECT_EQ(h.io()->ReadFrame(h.io(), 3, kHeader, out.data(), 100), 0u);
    EXPECT_EQ(h.io()->Idle(h.io()), 0);
    EXPECT_EQ(h.io()->bytesRead, kFileSize - kHeader);
  }
}

// The background reader on its own thread, the frame reader on this one, as with the IO thread.
TEST(FileProviderConcurrency, ReaderAndBackgroundThreadAgreeOnEveryByte) {
  constexpr uint32_t kLength = 0x400000 + 77;
  ProviderHarness h;
  h.OpenStreaming(PatternFile("race.zlk", kLength).path(), kLength, kHeader, 0x60000);
  std::atomic<bool> done{false};
  std::thread background([&] {
    while (!done) {
      if (h.io()->Idle(h.io()) <= 0) std::this_thread::yield();
    }
  });
  uint32_t offset = kHeader;
  const uint32_t sizes[] = {5000, 31000, 0x20000, 17, 90000, 0x41000};
  bool ok = true;
  for (size_t i = 0; offset < kLength && ok; ++i) {
    uint32_t size = std::min(sizes[i % std::size(sizes)], kLength - offset);
    if (i % 7 == 3) offset = std::min(offset + 3000, kLength - size);  // skip a little
    ok = HoldsPattern(h.ReadFrame(offset, size).data(), offset, size);
    offset += size;
  }
  done = true;
  background.join();
  EXPECT_TRUE(ok);
  EXPECT_EQ(h.io()->readError, 0u);
  EXPECT_LE(h.io()->bytesRead, kLength);
}

}  // namespace
}  // namespace zelk::test
