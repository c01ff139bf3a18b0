/*
 * Runs LocateFramePacket over small hand-built packets and compares the parts it reports with
 * expected states, offsets and sizes. One table holds packets without sound and varies the alpha
 * flag and the version letter; the other puts audio parts in front of the video. Packet turns a
 * case into bytes, the locator reports through a FramePacket and the audio span, and Check
 * compares one part at a time. Damaged lengths must give clamped or missing parts, not data
 * outside the packet.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "sdk/decode/zelkpacket.h"

namespace zelk {
namespace {

// Packet bytes from little-endian words and single bytes: values above 0xFF are words.
struct Piece {
  uint32_t value;
  // Decides the width, whatever the value: W(6) becomes 06 00 00 00, B(6) a single byte.
  bool word;
};
Piece W(uint32_t v) {
  return {v, true};
}
Piece B(uint8_t v) {
  return {v, false};
}

std::vector<uint8_t> Packet(std::initializer_list<Piece> pieces) {
  std::vector<uint8_t> out;
  for (const Piece& p : pieces) {
    out.push_back(uint8_t(p.value));
    if (p.word) {
      for (int b = 1; b < 4; ++b) out.push_back(uint8_t(p.value >> (8 * b)));
    }
  }
  return out;
}

using S = PartState;

struct Expect {
  S state;
  uint32_t offset;  // of data from the packet start
  uint32_t size;
};

// Data and size count only for whole and clamped parts; the zeros that the tables give for other
// states are fillers.
void Check(const char* name, const std::vector<uint8_t>& packet, const PacketPart& part, Expect e,
           const char* which) {
  EXPECT_EQ(int(part.state), int(e.state)) << name << " " << which;
  if (e.state == S::kWhole || e.state == S::kClamped) {
    EXPECT_EQ(part.data - packet.data(), e.offset) << name << " " << which;
    EXPECT_EQ(part.size, e.size) << name << " " << which;
  }
}

// A video length word counts itself. In the first case W(6) leaves 2 alpha bytes at 4, W(5) at 6
// leaves 1 luma byte at 10, and chroma is the rest, 2 bytes at 11. A length below 4, such as W(2),
// clamps to size 0, and the sections behind a clamped one are missing.
TEST(LocateFramePacket, FindsTheVideoSectionsOrReportsThemMissing) {
  struct Case {
    const char* name;
    std::vector<uint8_t> packet;
    bool alpha;
    char version;
    Expect alphaPart, luma, chroma;
  } const cases[] = {
      {"i with alpha",
       Packet({W(6), B(1), B(2), W(5), B(3), B(4), B(5)}),
       true,
       'i',
       {S::kWhole, 4, 2},
       {S::kWhole, 10, 1},
       {S::kWhole, 11, 2}},
      {"i grey: chroma empty",
       Packet({W(6), B(1), B(2)}),
       false,
       'i',
       {S::kAbsent, 0, 0},
       {S::kWhole, 4, 2},
       {S::kWhole, 6, 0}},
      {"h: luma and chroma in one run",
       Packet({W(4), B(1), B(2), B(3)}),
       true,
       'h',
       {S::kWhole, 4, 0},
       {S::kWhole, 4, 3},
       {S::kAbsent, 0, 0}},
      {"alpha length past the end",
       Packet({W(100), B(1), B(2)}),
       true,
       'i',
       {S::kClamped, 4, 2},
       {S::kMissing, 0, 0},
       {S::kMissing, 0, 0}},
      {"alpha length inside its own word",
       Packet({W(2), W(8), B(1)}),
       true,
       'i',
       {S::kClamped, 4, 0},
       {S::kMissing, 0, 0},
       {S::kMissing, 0, 0}},
      {"alpha length wraps",
       Packet({W(0xFFFFFFFF), B(1)}),
       true,
       'i',
       {S::kClamped, 4, 1},
       {S::kMissing, 0, 0},
       {S::kMissing, 0, 0}},
      {"no room for the alpha length",
       Packet({B(1), B(2), B(3)}),
       true,
       'i',
       {S::kMissing, 0, 0},
       {S::kMissing, 0, 0},
       {S::kMissing, 0, 0}},
      {"no room for the luma length",
       Packet({W(4), B(1), B(2), B(3)}),
       true,
       'i',
       {S::kWhole, 4, 0},
       {S::kMissing, 0, 0},
       {S::kMissing, 0, 0}},
      {"luma length past the end",
       Packet({W(9), B(1), B(2)}),
       false,
       'i',
       {S::kAbsent, 0, 0},
       {S::kClamped, 4, 2},
       {S::kMissing, 0, 0}},
      {"empty video", {}, false, 'g', {S::kAbsent, 0, 0}, {S::kWhole, 0, 0}, {S::kAbsent, 0, 0}},
  };
  for (const Case& c : cases) {
    // Exact-size heap copy: the sanitizer build catches any read past the packet.
    const std::vector<uint8_t> packet = c.packet;
    // With no tracks and an empty span, the video begins at the packet's first byte.
    const FramePacket f =
        LocateFramePacket(packet.data(), uint32_t(packet.size()), 0, c.alpha, c.version, {});
    ASSERT_EQ(f.videoStart, packet.data()) << c.name;
    Check(c.name, packet, f.video.alpha, c.alphaPart, "alpha");
    Check(c.name, packet, f.video.luma, c.luma, "luma");
    Check(c.name, packet, f.video.chroma, c.chroma, "chroma");
  }
}

// An audio length leaves out its own word: W(1) at 0 covers the byte at 4, W(0) at 5 nothing, W(2)
// at 9 the bytes 13 and 14, so the video starts at 15. 0xFFFFFFFC plus its 4-byte word is 0 in 32
// bits, which would pass a plain end check.
TEST(LocateFramePacket, WalksTheAudioPartsInsideThePacket) {
  struct Case {
    const char* name;
    std::vector<uint8_t> packet;
    uint32_t tracks;
    uint32_t found;
    bool overrun;
    Expect last;  // the last part found
    int videoAt;  // -1: no video part
  } const cases[] = {
      {"three tracks, one silent",
       Packet({W(1), B(9), W(0), W(2), B(8), B(7), W(4)}),
       3,
       3,
       false,
       {S::kWhole, 13, 2},
       15},
      {"length past the end",
       Packet({W(1), B(9), W(50), B(1), B(2)}),
       3,
       2,
       true,
       {S::kClamped, 9, 2},
       -1},
      {"length wraps", Packet({W(0xFFFFFFFC), B(1)}), 2, 1, true, {S::kClamped, 4, 1}, -1},
      {"no room for a length word",
       Packet({W(0), B(1), B(2), B(3)}),
       2,
       1,
       true,
       {S::kWhole, 4, 0},
       -1},
      {"audio fills the packet", Packet({W(2), B(1), B(2)}), 1, 1, false, {S::kWhole, 4, 2}, 6},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> packet = c.packet;
    PacketPart audio[3];
    const FramePacket f = LocateFramePacket(packet.data(), uint32_t(packet.size()), c.tracks, false,
                                            'i', std::span(audio, c.tracks));
    EXPECT_EQ(f.audioParts, c.found) << c.name;
    EXPECT_EQ(f.audioOverrun, c.overrun) << c.name;
    // Needs found to be at least 1 in each case, or the index wraps.
    Check(c.name, packet, audio[c.found - 1], c.last, "last audio part");
    for (uint32_t t = c.found; t < c.tracks; ++t) {
      EXPECT_EQ(int(audio[t].state), int(S::kMissing)) << c.name << " track " << t;
    }
    if (c.videoAt < 0) {
      EXPECT_EQ(f.videoStart, nullptr) << c.name;
      EXPECT_EQ(int(f.video.luma.state), int(S::kMissing)) << c.name;
    } else {
      // Sound that ends exactly at the packet's end still gives a video start, one past the last
      // byte: 6 in the last case.
      EXPECT_EQ(f.videoStart - packet.data(), c.videoAt) << c.name;
    }
  }
}

}  // namespace
}  // namespace zelk
