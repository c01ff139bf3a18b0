/*
 * Turns the data chunk of a WAV file into 16-bit frames. The constructor walks the chunks until it
 * reaches the sound and leaves the stream at its first byte, so Read simply continues from there.
 * The format fields set on the way fix the frame size that both the frame count and Read depend
 * on.
 */
#include "wavreader.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace zelkenc {

namespace {

// Little-endian, from the highest byte down; n is at most 4, as the result has 32 bits.
uint32_t Le(const uint8_t* p, int n) {
  uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

}  // namespace

WavReader::WavReader(const std::string& path) : in_(path, std::ios::binary), path_(path) {
  auto fail = [&](const std::string& why) { throw std::runtime_error(path_ + ": " + why); };
  if (!in_) fail("cannot open the file");
  uint8_t riff[12];
  if (!in_.read(reinterpret_cast<char*>(riff), 12) || Le(riff, 4) != 0x46464952 ||
      Le(riff + 8, 4) != 0x45564157)
    fail("not a WAV file");
  bool haveFormat = false;
  for (;;) {
    uint8_t chunk[8];
    if (!in_.read(reinterpret_cast<char*>(chunk), 8)) fail("no sound data in the WAV file");
    const uint32_t id = Le(chunk, 4), size = Le(chunk + 4, 4);
    if (id == 0x20746d66) {  // "fmt "
      if (size < 16 || size > 4096) fail("damaged WAV format chunk");
      // Chunks are padded to an even length, so a size of 17 takes 18 bytes.
      std::vector<uint8_t> fmt(size + (size & 1));
      if (!in_.read(reinterpret_cast<char*>(fmt.data()), std::streamsize(fmt.size())))
        fail("damaged WAV format chunk");
      uint32_t tag = Le(fmt.data(), 2);
      // The extensible form names its sample coding in the first two bytes of its sub-format.
      if (tag == 0xFFFE && size >= 26) tag = Le(fmt.data() + 24, 2);
      channels_ = Le(fmt.data() + 2, 2);
      rate_ = Le(fmt.data() + 4, 4);
      bits_ = Le(fmt.data() + 14, 2);
      if (tag != 1) fail("only PCM WAV files are supported");
      if (channels_ != 1 && channels_ != 2) fail("only mono and stereo sound is supported");
      if (bits_ != 8 && bits_ != 16) fail("only 8- and 16-bit samples are supported");
      if (rate_ == 0 || rate_ > 65535) fail("sample rate must be 1 to 65535 Hz");
      haveFormat = true;
    } else if (id == 0x61746164) {  // "data"
      if (!haveFormat) fail("WAV data before its format");
      // Whole frames only: 4002 bytes of 16-bit stereo give 1000 frames, and the odd 2 bytes are
      // dropped.
      frames_ = left_ = size / (channels_ * (bits_ / 8));
      return;
    } else {
      in_.seekg(std::streamoff(size + (size & 1)), std::ios::cur);
    }
  }
}

// Returns the frames delivered, 0 once the sound is used up; out needs room for frames * channels_
// samples.
size_t WavReader::Read(int16_t* out, size_t frames) {
  const size_t want = size_t(std::min<uint64_t>(frames, left_));
  const size_t samples = want * channels_;
  const size_t bytes = samples * (bits_ / 8);
  std::vector<uint8_t> raw(bytes);
  in_.read(reinterpret_cast<char*>(raw.data()), std::streamsize(bytes));
  const size_t got = size_t(in_.gcount()) / (channels_ * (bits_ / 8));
  // 8-bit WAV samples are unsigned around 128, so 0 becomes -32768, 128 becomes 0 and 255 becomes
  // 32512.
  for (size_t i = 0; i < got * channels_; ++i)
    out[i] = bits_ == 8 ? int16_t((int(raw[i]) - 128) * 256)
                        : int16_t(uint16_t(raw[2 * i] | (raw[2 * i + 1] << 8)));
  left_ = got == want ? left_ - got : 0;  // a short file ends its sound where it ends
  return got;
}

}  // namespace zelkenc
