// The audio encoder through the real decoder: packets of the right shape and duration for both
// variants, mono and stereo, several rates and frame rates; the quality of the sound that comes
// back; the track table words; the source running out; configurations it refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "decode/audio/audio_fixture.h"
#include "encode/audio_encoder_fixture.h"
#include "sdk/decode/audio/audioblock.h"
#include "sdk/encode/audio/audioframesplit.h"
#include "sdk/encode/media/wavreader.h"

namespace zelk::enc {
namespace {

using namespace audiotest;

uint32_t LoadWord(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The blocks of a packet start on words and fill it exactly: decoding them one by one consumes
// every byte after the byte count, in as many blocks as the count needs.
void ExpectBlocksFillThePacket(uint32_t formatWord, std::span<const uint8_t> packet) {
  const uint32_t channels = formatWord & (1u << 29) ? 2 : 1;
  const uint32_t variant = formatWord >> 31 ? 0 : kAudioVariantDct;
  zelk::audiotest::TestDecoder t =
      zelk::audiotest::MakeDecoder(formatWord & 0xFFFF, channels, variant);
  const AudioDecoder& d = *t.decoder;
  const uint32_t decoded = LoadWord(packet.data()) & ~15u;
  const uint32_t blocks =
      (decoded + d.blockBytes - d.overlapBytes - 1) / (d.blockBytes - d.overlapBytes);
  std::vector<float> work(2 * d.blockBytes);
  const uint8_t* data = packet.data() + 4;
  for (uint32_t b = 0; b < blocks; ++b)
    data += AudioDecodeBlock(*t.decoder, data, packet.data() + packet.size(), work.data(),
                             reinterpret_cast<int16_t*>(work.data()), 0);
  EXPECT_EQ(data, packet.data() + packet.size());
}

struct Layout {
  AudioVariant variant;
  uint32_t rate, channels, frameRate, frameRateDiv;
};

std::string Describe(const Layout& l) {
  return std::string(l.variant == AudioVariant::Dct ? "dct " : "rdft ") + std::to_string(l.rate) +
         " Hz, " + std::to_string(l.channels) + " ch, " + std::to_string(l.frameRate) + "/" +
         std::to_string(l.frameRateDiv) + " fps";
}

const Layout kLayouts[] = {
    {AudioVariant::Dct, 44100, 2, 25, 1},       {AudioVariant::Rdft, 44100, 2, 25, 1},
    {AudioVariant::Dct, 22050, 1, 30000, 1001}, {AudioVariant::Rdft, 22050, 1, 30000, 1001},
    {AudioVariant::Dct, 8000, 2, 24, 1},        {AudioVariant::Rdft, 11025, 2, 15, 1},
    {AudioVariant::Dct, 48000, 1, 60000, 1001}, {AudioVariant::Rdft, 32000, 2, 30, 1},
    {AudioVariant::Rdft, 65535, 1, 12, 1},
};

// A tone for the first second, then noise: the tone's packets and the noise's each come back
// with at least 30 dB at the default quality, in packets the decoder takes as they are.
TEST(AudioEncoderTest, RoundTripThroughTheDecoder) {
  for (const Layout& l : kLayouts) {
    SCOPED_TRACE(Describe(l));
    std::vector<int16_t> source = Tone(l.rate, l.channels, l.rate, 441.0);
    const std::vector<int16_t> noise = Noise(l.channels, l.rate, l.rate);
    source.insert(source.end(), noise.begin(), noise.end());
    VectorSource input(source, l.channels);
    AudioEncoder encoder(
        {l.rate, l.channels, 16, l.variant, kAudioQualityDefault, l.frameRate, l.frameRateDiv},
        input);
    TrackPlayer player(encoder.FormatWord());

    std::vector<int16_t> decoded;
    uint64_t exactFrames = 0;  // the split's own count, to compare the decoded total with
    AudioFrameSplit split(l.rate, l.channels, l.frameRate, l.frameRateDiv);
    while (!encoder.SourceDone()) {
      const uint32_t frames = encoder.NextFrameSamples();
      ASSERT_EQ(frames, split.Next());
      exactFrames += frames;
      const std::span<const uint8_t> packet = encoder.NextPacket();
      ASSERT_EQ(packet.empty(), frames == 0);
      if (packet.empty()) continue;
      ASSERT_EQ(packet.size() % 4, 0u);
      ASSERT_EQ(LoadWord(packet.data()), frames * l.channels * 2);
      ExpectBlocksFillThePacket(encoder.FormatWord(), packet);
      const std::vector<int16_t> pcm = player.Decode(packet);
      ASSERT_EQ(pcm.size(), frames * l.channels);
      decoded.insert(decoded.end(), pcm.begin(), pcm.end());
    }
    ASSERT_EQ(decoded.size(), exactFrames * l.channels);
    ASSERT_GE(decoded.size(), source.size());

    const size_t half = source.size() / 2;
    const std::span<const int16_t> want(source), got(decoded);
    EXPECT_GT(SnrDb(want.first(half), got.first(half)), 30.0);
    EXPECT_GT(SnrDb(want.subspan(half), got.subspan(half, half)), 30.0);
    EXPECT_NEAR(encoder.SignalToNoiseDb(), SnrDb(want, got.first(source.size())), 1e-9);
  }
}

// More quality costs more bytes and gives back less noise.
TEST(AudioEncoderTest, QualityTradesBytesForNoise) {
  double lastSnr = -100;
  size_t lastBytes = 0;
  for (uint32_t quality : {1u, 25u, 50u, 75u, 100u}) {
    SCOPED_TRACE(quality);
    VectorSource input(Noise(2, 44100, 5), 2);
    AudioEncoder encoder({44100, 2, 16, AudioVariant::Dct, quality, 25, 1}, input);
    size_t bytes = 0;
    while (!encoder.SourceDone()) bytes += encoder.NextPacket().size();
    EXPECT_GT(encoder.SignalToNoiseDb(), lastSnr + 5);
    EXPECT_GT(bytes, lastBytes);
    lastSnr = encoder.SignalToNoiseDb();
    lastBytes = bytes;
  }
}

// After the source the packets go on, silent, so that the sound keeps its place by the video.
// Frames too short for a 16-byte unit of sound carry none: their packets are empty.
TEST(AudioEncoderTest, SilenceAfterTheSourceAndEmptyPacketsForFramesWithoutSound) {
  VectorSource input(Tone(100, 1, 50, 10.0), 1);
  AudioEncoder encoder({100, 1, 16, AudioVariant::Rdft, kAudioQualityDefault, 60, 1}, input);
  TrackPlayer player(encoder.FormatWord());
  uint32_t empty = 0, frames = 0;
  while (!encoder.SourceDone()) {
    const std::span<const uint8_t> packet = encoder.NextPacket();
    empty += packet.empty();
    ++frames;
    player.Decode(packet);
  }
  // 100 Hz at 60 fps: 5/3 samples a frame, so a unit of 8 about every fifth frame; the 50
  // samples are in packets once 56 are, after frame 32 (53 1/3 samples, rounded to 56).
  EXPECT_EQ(frames, 32u);
  EXPECT_EQ(empty, 32u - 56 / 8);
  EXPECT_TRUE(std::isfinite(encoder.SignalToNoiseDb()));
  // Within a block's length (512 samples at this rate) of the end the blocks still reach back
  // into the tone; after that the sound is silent.
  std::vector<int16_t> after;
  for (int i = 0; i < 1000; ++i) {
    const std::vector<int16_t> pcm = player.Decode(encoder.NextPacket());
    after.insert(after.end(), pcm.begin(), pcm.end());
  }
  ASSERT_GT(after.size(), 1024u);
  for (size_t i = 512; i < after.size(); ++i) ASSERT_EQ(after[i], 0) << i;
  EXPECT_TRUE(encoder.SourceDone());
}

TEST(AudioEncoderTest, SilenceDecodesExactly) {
  VectorSource input(std::vector<int16_t>(44100 * 2, 0), 2);
  AudioEncoder encoder({44100, 2, 16, AudioVariant::Dct, kAudioQualityDefault, 25, 1}, input);
  size_t bytes = 0;
  while (!encoder.SourceDone()) bytes += encoder.NextPacket().size();
  EXPECT_EQ(encoder.SignalToNoiseDb(), std::numeric_limits<double>::infinity());
  // Each block: the float and quantizer fields of both channels and a few run headers.
  EXPECT_LE(bytes, 25u * 80);
}

// 8-bit sound from a WAV file: the track is marked 8-bit and keeps what the 8 bits held.
TEST(AudioEncoderTest, EightBitWavInput) {
  const uint32_t rate = 11025;
  std::string bytes = "RIFF" + std::string(4, '\0') + "WAVEfmt ";
  auto u32 = [](uint32_t v) {
    return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
  };
  auto u16 = [](uint32_t v) { return std::string{char(v), char(v >> 8)}; };
  bytes += u32(16) + u16(1) + u16(1) + u32(rate) + u32(rate) + u16(1) + u16(8) + "data" + u32(rate);
  const std::vector<int16_t> tone = Tone(rate, 1, rate, 300.0, 100.0);
  for (int16_t v : tone) bytes += char(uint8_t(128 + v));
  std::istringstream in(bytes);
  WavReader wav(in, "tone8.wav");
  AudioEncoder encoder({wav.info().sampleRate, wav.info().channels, wav.info().bitsPerSample,
                        AudioVariant::Dct, kAudioQualityDefault, 25, 1},
                       wav);
  EXPECT_EQ(encoder.FormatWord(), rate | 1u << 28);
  while (!encoder.SourceDone()) encoder.NextPacket();
  EXPECT_GT(encoder.SignalToNoiseDb(), 30.0);
}

struct FormatCase {
  AudioEncoderConfig config;
  uint32_t formatWord;
};

TEST(AudioEncoderTest, FormatWordAndBufferHint) {
  const FormatCase cases[] = {
      {{44100, 2, 16, AudioVariant::Dct, 70, 25, 1}, 44100u | 1u << 28 | 1u << 29 | 1u << 30},
      {{44100, 2, 16, AudioVariant::Rdft, 70, 25, 1}, 44100u | 1u << 29 | 1u << 30 | 1u << 31},
      {{8000, 1, 8, AudioVariant::Rdft, 70, 30000, 1001}, 8000u | 1u << 31},
      {{65535, 1, 16, AudioVariant::Dct, 70, 1, 1}, 65535u | 1u << 28 | 1u << 30},
      {{22050, 2, 8, AudioVariant::Dct, 70, 2, 1}, 22050u | 1u << 28 | 1u << 29},
      {{64, 1, 16, AudioVariant::Rdft, 70, 25, 1}, 64u | 1u << 30 | 1u << 31},  // the slowest
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.formatWord);
    VectorSource input({}, c.config.channels);
    AudioEncoder encoder(c.config, input);
    EXPECT_EQ(encoder.FormatWord(), c.formatWord);
    // The open's sizing: (hint × 5 ÷ 4) rounded up to 256, refused above two seconds.
    const uint64_t ring = (uint64_t(encoder.BufferHint()) * 5 / 4 + 255) / 256 * 256;
    const AudioEncoderConfig& k = c.config;
    const uint64_t perSecond = uint64_t(k.sampleRate) * k.channels * 2;
    const uint64_t limit = uint64_t(k.channels) * k.bitsPerSample * k.sampleRate * 2 / 8;
    const uint64_t largest =
        uint64_t(AudioFrameSplit(k.sampleRate, k.channels, k.frameRate, k.frameRateDiv)
                     .MaxFrameSamples()) *
        k.channels * 2;
    EXPECT_LE(ring, limit);
    EXPECT_GE(ring, largest);
    // Room for the 750 ms of silence a restart puts first and two packets, as far as it fits.
    EXPECT_GE(ring, std::min(perSecond * 3 / 4 + 2 * largest, limit / 256 * 256));
  }
}

TEST(AudioEncoderTest, RefusesWhatTheFormatCannotCarry) {
  const struct {
    AudioEncoderConfig config;
    const char* message;
  } cases[] = {
      {{0, 1, 16, AudioVariant::Dct, 70, 25, 1}, "sample rate 0 Hz"},
      {{65536, 1, 16, AudioVariant::Dct, 70, 25, 1}, "sample rate 65536 Hz"},
      {{8000, 3, 16, AudioVariant::Dct, 70, 25, 1}, "3 channels"},
      {{8000, 1, 24, AudioVariant::Dct, 70, 25, 1}, "24-bit samples"},
      {{8000, 1, 16, AudioVariant::Dct, 0, 25, 1}, "quality 0"},
      {{8000, 1, 16, AudioVariant::Dct, 101, 25, 1}, "quality 101"},
      {{8000, 1, 16, AudioVariant::Dct, 70, 0, 1}, "frame rate 0/1"},
      {{8000, 1, 16, AudioVariant::Dct, 70, 1, 0}, "frame rate 1/0"},
      // A second of 8-bit sound a frame: a ring may take a second of it (as 16-bit PCM), rounded
      // down to 256 bytes.
      {{22050, 2, 8, AudioVariant::Dct, 70, 1, 1}, "lasts too long"},
      {{8000, 1, 16, AudioVariant::Dct, 70, 1, 3}, "lasts too long"},
      // Two seconds of it are less than the smallest ring.
      {{63, 1, 16, AudioVariant::Dct, 70, 25, 1}, "63 Hz cannot play"},
      {{127, 1, 8, AudioVariant::Dct, 70, 25, 1}, "127 Hz cannot play"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    VectorSource input({}, 1);
    try {
      AudioEncoder encoder(c.config, input);
      ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace zelk::enc
