// The provider's reads slowed to a simulated speed by the handle's throttle: whether the bytes
// come in one read, in many small ones or as background chunks, the run takes its due time.
#include <gtest/gtest.h>

#include "file_fixture.h"
#include "platform/nuvclock.h"

namespace zelk::test {
namespace {

TEST(FileProviderThrottle, ARunOfReadsTakesTheSimulatedTime) {
  struct Case {
    const char* name;
    uint32_t rate;  // bytes per second
    uint32_t reads, readSize;
    bool background;
  };
  // Each run is due to take 500 ms.
  constexpr Case cases[] = {
      {"one read", 100000, 1, 50000, false},
      {"many reads", 100000, 50, 1000, false},
      {"background chunks", 0x80000, 2, 0x20000, true},
  };
  const PatternFile file("throttle.zlk", 0x80000);
  const std::string& path = file.path();
  for (const Case& c : cases) {
    ProviderHarness h;
    // Without background IO the handle's lock callbacks take no lock.
    h.movie()->openFlags = ZELK_OPEN_NO_BACKGROUND_IO;
    h.movie()->simulateRate = c.rate;
    InstallIoClock(h.io());
    ASSERT_EQ(ZelkFileProviderOpen(h.io(), path.c_str(), 0), 1);
    InstallIoLocks(h.io());
    std::vector<uint8_t> ring(c.background ? h.io()->GetBufferSize(h.io(), 0x40000) : 0);
    h.io()->SetInfo(h.io(), ring.data(), uint32_t(ring.size()), 0x80000, c.rate);
    std::vector<uint8_t> packet(c.readSize);
    const uint32_t start = NuvMilliseconds();
    for (uint32_t i = 0; i < c.reads; ++i) {
      const uint32_t got = c.background ? uint32_t(h.io()->Idle(h.io()))
                                        : h.io()->ReadFrame(h.io(), i + 1, i * c.readSize,
                                                            packet.data(), c.readSize);
      ASSERT_EQ(got, c.readSize) << c.name;
    }
    const uint32_t elapsed = NuvMilliseconds() - start;
    EXPECT_GE(elapsed, 500u) << c.name;
    EXPECT_LT(elapsed, 2000u) << c.name << ": far slower than simulated";
  }
}

}  // namespace
}  // namespace zelk::test
