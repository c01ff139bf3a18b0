// The WAV reader: the PCM layouts it takes, and clear errors, naming the file, for the rest.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "sdk/encode/media/wavreader.h"

namespace zelk::enc {
namespace {

// Builds WAV files in memory from small string helpers and checks how WavReader takes them. Riff
// wraps the chunks made by Chunk, Fmt and FmtExtensible, and the bytes reach the reader as a
// stream together with the name its errors must start with. Constructing the reader parses the
// headers, so the table of bad cases expects its errors there, while ReadAll drains the samples of
// files that were accepted. The later tests damage a valid file byte by byte, then try a stream
// that cannot seek and a path that cannot be opened.
std::string U16(uint32_t v) {
  return {char(v & 0xFF), char(v >> 8 & 0xFF)};
}
std::string U32(uint32_t v) {
  return U16(v & 0xFFFF) + U16(v >> 16);
}
// The size field is given apart from the body so that a header can announce more than follows. The
// pad byte after an odd body is not counted in it: "xyz" is stored with size 3 but takes 4 bytes.
std::string Chunk(const std::string& id, const std::string& body, uint32_t size) {
  return id + U32(size) + body + (body.size() % 2 ? std::string(1, '\0') : "");
}
std::string Chunk(const std::string& id, const std::string& body) {
  return Chunk(id, body, uint32_t(body.size()));
}
std::string FmtBody(uint32_t tag, uint32_t channels, uint32_t rate, uint32_t bits) {
  // Bytes of one frame over all channels: 2 channels of 16 bits give 4, and at 44100 Hz a byte
  // rate of 176400.
  const uint32_t align = channels * bits / 8;
  return U16(tag) + U16(channels) + U32(rate) + U32(rate * align) + U16(align) + U16(bits);
}
std::string Fmt(uint32_t tag, uint32_t channels, uint32_t rate, uint32_t bits) {
  return Chunk("fmt ", FmtBody(tag, channels, rate, bits));
}
// The extensible form with a sub-format GUID whose first two bytes are subTag.
std::string FmtExtensible(uint32_t channels, uint32_t rate, uint32_t bits, uint32_t subTag) {
  // The explicit length is needed because the bytes begin with a zero, which would otherwise end
  // the string at once.
  const std::string guidTail("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
  // The 22 counts what follows it: 2 bytes of valid bits, 4 of channel mask, 2 of subTag and 14 of
  // GUID tail. The mask is 3 for front left and right, 4 for front centre.
  return Chunk("fmt ", FmtBody(0xFFFE, channels, rate, bits) + U16(22) + U16(bits) +
                           U32(channels == 2 ? 3 : 4) + U16(subTag) + guidTail);
}
std::string Riff(const std::string& chunks) {
  // The RIFF size leaves out its own 8-byte header but includes the 4 bytes of "WAVE".
  return "RIFF" + U32(uint32_t(chunks.size() + 4)) + "WAVE" + chunks;
}
std::string Samples16(const std::vector<int16_t>& s) {
  std::string bytes;
  // The cast keeps the two's complement bits, so -1 is written as FF FF.
  for (int16_t v : s) bytes += U16(uint16_t(v));
  return bytes;
}

std::vector<int16_t> ReadAll(WavReader& reader) {
  std::vector<int16_t> all;
  int16_t chunk[3 * 2];  // a small buffer, so that reads span several calls
  // Read counts frames, not samples, so three frames need up to six slots, and a return of 0 ends
  // the loop. The buffer has no room for more than two channels.
  while (size_t frames = reader.Read(chunk, 3))
    all.insert(all.end(), chunk, chunk + frames * reader.info().channels);
  return all;
}

struct GoodCase {
  const char* what;
  std::string bytes;
  // Listed as rate, channels, bits and frames; the frame count is per channel, so the eight stereo
  // samples make 4.
  WavInfo info;
  std::vector<int16_t> samples;
};

TEST(AudioWavReaderTest, ReadsThePcmLayouts) {
  const std::vector<int16_t> stereo = {1, -1, 32767, -32768, 300, -300, 7, 8};
  // Bytes of 8-bit sound are expected back as (byte - 128) * 256: FF gives 127 * 256 = 32512 and
  // 7F gives -256. With unknown length, five samples in stereo make two whole frames and the fifth
  // is dropped.
  const GoodCase cases[] = {
      {"16-bit stereo",
       Riff(Fmt(1, 2, 44100, 16) + Chunk("data", Samples16(stereo))),
       {44100, 2, 16, 4},
       stereo},
      {"8-bit mono, unsigned samples",
       Riff(Fmt(1, 1, 8000, 8) + Chunk("data", std::string("\x00\x80\xFF\x81\x7F", 5))),
       {8000, 1, 8, 5},
       {-32768, 0, 32512, 256, -256}},
      {"other chunks before and between, one of odd size",
       Riff(Chunk("LIST", "INFOabcd") + Fmt(1, 1, 65535, 16) + Chunk("junk", "xyz") +
            Chunk("data", Samples16({5, 6}))),
       {65535, 1, 16, 2},
       {5, 6}},
      {"extensible PCM",
       Riff(FmtExtensible(2, 22050, 16, 1) + Chunk("data", Samples16(stereo))),
       {22050, 2, 16, 4},
       stereo},
      {"a format chunk longer than the plain one",
       Riff(Chunk("fmt ", FmtBody(1, 1, 1, 16) + U16(0)) + Chunk("data", Samples16({9}))),
       {1, 1, 16, 1},
       {9}},
      {"length unknown: to the end of the file, a partial frame dropped",
       Riff(Fmt(1, 2, 11025, 16) + "data" + U32(0xFFFFFFFF) + Samples16({1, 2, 3, 4, 5})),
       {11025, 2, 16, 2},
       {1, 2, 3, 4}},
      {"no sound at all", Riff(Fmt(1, 1, 8000, 16) + Chunk("data", "")), {8000, 1, 16, 0}, {}},
  };
  for (const GoodCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::istringstream in(c.bytes);
    WavReader reader(in, "clip.wav");
    EXPECT_EQ(reader.info().sampleRate, c.info.sampleRate);
    EXPECT_EQ(reader.info().channels, c.info.channels);
    EXPECT_EQ(reader.info().bitsPerSample, c.info.bitsPerSample);
    EXPECT_EQ(reader.info().sampleFrames, c.info.sampleFrames);
    EXPECT_EQ(ReadAll(reader), c.samples);
  }
}

struct BadCase {
  const char* what;
  std::string bytes;
  const char* message;  // after "clip.wav: "
};

TEST(AudioWavReaderTest, DamagedOrUnsupportedFilesAreClearErrors) {
  const std::string data = Chunk("data", Samples16({1, 2, 3, 4}));
  // Each case breaks one thing unless its name says otherwise. The cut at 30 bytes leaves 12 of
  // RIFF header, 8 of chunk header and 10 of the 16 format bytes; the 14-byte format chunk is
  // complete by its size but lacks the bits field.
  const BadCase cases[] = {
      {"empty", "", "not a WAV file"},
      {"another RIFF form", "RIFF" + U32(4) + "AVI ", "not a WAV file"},
      {"a big-endian RIFF", "RIFX" + U32(4) + "WAVE", "not a WAV file"},
      {"no chunks", Riff(""), "has no format chunk"},
      {"data first", Riff(data + Fmt(1, 1, 8000, 16)), "comes before the format chunk"},
      {"no data", Riff(Fmt(1, 1, 8000, 16)), "no data chunk"},
      {"float samples", Riff(Fmt(3, 1, 8000, 32) + data), "not plain PCM (format tag 3)"},
      {"extensible float", Riff(FmtExtensible(1, 8000, 32, 3) + data),
       "not plain PCM (format tag 3)"},
      {"24-bit", Riff(Fmt(1, 1, 8000, 24) + data), "24-bit samples"},
      {"three channels", Riff(Fmt(1, 3, 8000, 16) + data), "3 channels"},
      {"rate 0", Riff(Fmt(1, 1, 0, 16) + data), "sample rate of 0 Hz"},
      {"rate above 65535", Riff(Fmt(1, 2, 96000, 16) + data), "sample rate of 96000 Hz"},
      {"every problem at once", Riff(Fmt(1, 6, 96000, 24) + data),
       "6 channels, 24-bit samples, a sample rate of 96000 Hz; only mono or stereo 8- or 16-bit "
       "PCM at 1 to 65535 Hz can be read: convert the file"},
      {"block size wrong",
       Riff(Chunk("fmt ", U16(1) + U16(2) + U32(8000) + U32(32000) + U16(2) + U16(16)) + data),
       "block size 2 does not match 2 channels of 16 bits"},
      {"format chunk too short", Riff(Chunk("fmt ", FmtBody(1, 1, 8000, 16).substr(0, 14)) + data),
       "format chunk is too short"},
      {"ends inside the format chunk", Riff(Fmt(1, 1, 8000, 16)).substr(0, 30),
       "ends inside the format chunk"},
      {"ends inside another chunk", Riff(Fmt(1, 1, 8000, 16) + Chunk("LIST", "abc", 100)),
       "ends inside a chunk"},
      {"sound data cut short", Riff(Fmt(1, 1, 8000, 16) + Chunk("data", "abcd", 1000)),
       "is cut short: its sound data should take 1000 bytes, the file holds 4"},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::istringstream in(c.bytes);
    try {
      WavReader reader(in, "clip.wav");
      ADD_FAILURE() << "accepted";
    } catch (const WavError& e) {
      // Searching backwards from position 0 can match only at the start, so this demands the file
      // name as a prefix, while the message below may stand anywhere after it.
      EXPECT_EQ(std::string(e.what()).rfind("clip.wav: ", 0), 0u) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

// Every cut of a valid file, and every byte of it flipped, is either read or refused by name.
TEST(AudioWavReaderTest, AnyCutOrFlippedByteIsReadOrRefused) {
  // This file is 70 bytes long: 12 of RIFF header, 14 of LIST, 24 of format and 20 of data. The
  // loops below make 70 cuts, from empty to one byte short, and 70 changed copies.
  const std::string good = Riff(Chunk("LIST", "INFOab") + Fmt(1, 2, 22050, 16) +
                                Chunk("data", Samples16({1, 2, 3, 4, 5, 6})));
  std::vector<std::string> damaged;
  for (size_t cut = 0; cut < good.size(); ++cut) damaged.push_back(good.substr(0, cut));
  for (size_t at = 0; at < good.size(); ++at) {
    std::string flipped = good;
    // XOR with a nonzero value changes the byte whatever it held, so no copy equals the valid
    // file.
    flipped[at] = char(flipped[at] ^ 0xA5);
    damaged.push_back(flipped);
  }
  for (const std::string& bytes : damaged) {
    std::istringstream in(bytes);
    try {
      WavReader reader(in, "clip.wav");
      // Reading stays inside the try because Read may throw WavError as well. Any other exception
      // escapes and fails the test.
      const std::vector<int16_t> samples = ReadAll(reader);
      // A file that is accepted must deliver just the frames its info promised, even when the
      // damage hit a size field.
      EXPECT_EQ(samples.size(), reader.info().sampleFrames * reader.info().channels);
    } catch (const WavError& e) {
      EXPECT_EQ(std::string(e.what()).rfind("clip.wav: ", 0), 0u) << e.what();
    }
  }
}

// A stream that cannot seek, as a pipe: its shortfall shows only while reading.
class PipeBuffer : public std::streambuf {
 public:
  explicit PipeBuffer(std::string bytes) : bytes_(std::move(bytes)) {
    // The whole string is the get area. The base class's seek functions are not overridden and
    // report failure, and its underflow reports the end once the bytes are used up. The pointers
    // lead into bytes_, so it must not change afterwards.
    setg(bytes_.data(), bytes_.data(), bytes_.data() + bytes_.size());
  }

 private:
  std::string bytes_;
};

TEST(AudioWavReaderTest, SoundCutShortInAStreamFailsWhenReached) {
  // The header announces 100 bytes, or 50 mono frames, but only 4 bytes follow.
  PipeBuffer pipe(Riff(Fmt(1, 1, 8000, 16) + Chunk("data", Samples16({1, 2}), 100)));
  std::istream in(&pipe);
  // Built outside the try: the constructor must accept the stream, as the shortfall may surface
  // only in Read.
  WavReader reader(in, "pipe.wav");
  int16_t samples[50];
  try {
    reader.Read(samples, 50);
    ADD_FAILURE() << "accepted";
  } catch (const WavError& e) {
    EXPECT_STREQ(e.what(), "pipe.wav: ends before the sound data its header announced");
  }
}

TEST(AudioWavReaderTest, AMissingFileIsNamed) {
  try {
    // This constructor takes a path and opens the file itself, so the path serves as the name in
    // the error.
    WavReader reader("/nonexistent/zelk-sound.wav");
    ADD_FAILURE() << "opened";
  } catch (const WavError& e) {
    EXPECT_STREQ(e.what(), "/nonexistent/zelk-sound.wav: cannot be opened");
  }
}

}  // namespace
}  // namespace zelk::enc
