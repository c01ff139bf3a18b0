/*
 * Parses the WAV headers on construction and then hands out the samples piece by piece.
 * ReadHeaders walks the chunks, gives the format chunk to ReadFormat and stops at the first byte
 * of sound; Read goes on from that position, so nothing else may move the stream in between.
 * framesLeft_ and lengthKnown_ carry the announced length over to Read, which needs them to tell a
 * normal end from a cut file. Skip and Read share bytes_ as scratch space.
 */
#include "sdk/encode/media/wavreader.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace zelk::enc {

namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatExtensible = 0xFFFE;
constexpr uint32_t kMinFormatBytes = 16;
constexpr uint32_t kExtensibleFormatBytes = 40;
constexpr uint32_t kMaxRate = 65535;
// Writers that stream to a pipe cannot know the length and leave the largest size in its place.
constexpr uint32_t kUnknownLength = 0xFFFFFFFF;
// The PCM sub-format of the extensible form, after its leading format tag.
constexpr uint8_t kPcmSubformatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                           0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

uint16_t U16(const uint8_t* p) {
  return uint16_t(p[0] | p[1] << 8);
}
// Each byte is widened before its shift, since a top byte of 0x80 or more shifted as an int would
// reach the sign bit.
uint32_t U32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

// in_ borrows the stream that file_ owns, which works because the class declares file_ first and
// so initializes it first.
WavReader::WavReader(const std::string& path)
    : file_(std::make_unique<std::ifstream>(path, std::ios::binary)),
      in_(file_.get()),
      name_(path) {
  if (!*file_) Fail("cannot be opened");
  ReadHeaders();
}

WavReader::WavReader(std::istream& in, std::string name) : in_(&in), name_(std::move(name)) {
  ReadHeaders();
}

void WavReader::Fail(const std::string& reason) const {
  throw WavError(name_ + ": " + reason);
}

bool WavReader::ReadBytes(void* to, size_t bytes) {
  in_->read(static_cast<char*>(to), std::streamsize(bytes));
  return size_t(in_->gcount()) == bytes;
}

void WavReader::Skip(uint64_t bytes) {
  // Reading instead of seeking works on pipes too, and shows at once when the file ends inside the
  // chunk.
  while (bytes > 0) {
    const size_t step = size_t(std::min<uint64_t>(bytes, bytes_.size()));
    if (!ReadBytes(bytes_.data(), step)) Fail("ends inside a chunk, before the sound data");
    bytes -= step;
  }
}

void WavReader::ReadFormat(uint32_t chunkBytes) {
  if (chunkBytes < kMinFormatBytes) Fail("the format chunk is too short");
  uint8_t f[kExtensibleFormatBytes];
  const uint32_t kept = std::min(chunkBytes, kExtensibleFormatBytes);
  if (!ReadBytes(f, kept)) Fail("ends inside the format chunk");
  // Chunks take a pad byte after an odd size: a 41-byte chunk has 40 bytes kept and 2 skipped.
  Skip(chunkBytes - kept + (chunkBytes & 1));

  uint16_t tag = U16(f);
  // The length test must come before the compare, because a shorter chunk leaves the end of f
  // unset. An extensible chunk with another sub-format keeps tag 65534 and is refused below.
  if (tag == kFormatExtensible && kept == kExtensibleFormatBytes &&
      std::memcmp(f + 26, kPcmSubformatTail, sizeof kPcmSubformatTail) == 0)
    tag = U16(f + 24);
  const uint32_t channels = U16(f + 2), rate = U32(f + 4), blockAlign = U16(f + 12),
                 bits = U16(f + 14);
  // Every problem at once, so that one conversion of the file mends them all.
  std::vector<std::string> problems;
  if (tag != kFormatPcm)
    problems.push_back("the sound is not plain PCM (format tag " + std::to_string(tag) + ")");
  if (channels != 1 && channels != 2) problems.push_back(std::to_string(channels) + " channels");
  if (bits != 8 && bits != 16) problems.push_back(std::to_string(bits) + "-bit samples");
  if (rate == 0 || rate > kMaxRate)
    problems.push_back("a sample rate of " + std::to_string(rate) + " Hz");
  if (!problems.empty()) {
    std::string text;
    for (const std::string& p : problems) text += (text.empty() ? "" : ", ") + p;
    Fail(text +
         "; only mono or stereo 8- or 16-bit PCM at 1 to 65535 Hz can be read: convert the file "
         "(for example to 16-bit stereo PCM at 48000 Hz) first");
  }
  // 16-bit stereo needs 2 * 16 / 8 = 4. A match also keeps blockAlign_ between 1 and 4, so the
  // later divisions by it cannot meet a zero.
  if (blockAlign != channels * bits / 8)
    Fail("the format chunk's block size " + std::to_string(blockAlign) + " does not match " +
         std::to_string(channels) + " channels of " + std::to_string(bits) + " bits");
  info_.sampleRate = rate;
  info_.channels = channels;
  info_.bitsPerSample = bits;
  blockAlign_ = blockAlign;
}

void WavReader::ReadHeaders() {
  uint8_t riff[12];
  if (!ReadBytes(riff, sizeof riff) || std::memcmp(riff, "RIFF", 4) != 0 ||
      std::memcmp(riff + 8, "WAVE", 4) != 0)
    Fail("not a WAV file (no RIFF WAVE header)");
  // The RIFF size is not trusted: many writers get it wrong, and the chunks say all that counts.
  bool haveFormat = false;
  uint32_t dataBytes = 0;
  for (;;) {
    uint8_t chunk[8];
    if (!ReadBytes(chunk, sizeof chunk))
      Fail(haveFormat ? "has no sound data (no data chunk)" : "has no format chunk");
    const uint32_t bytes = U32(chunk + 4);
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      ReadFormat(bytes);
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      // The block size from the format chunk is needed to count frames. Chunks behind the data are
      // not looked at, as the loop ends here.
      if (!haveFormat) Fail("the sound data comes before the format chunk");
      dataBytes = bytes;
      break;
    } else {
      // Widened first, since a size of 0xFFFFFFFF plus its pad byte would wrap to 0 in 32 bits.
      Skip(uint64_t(bytes) + (bytes & 1));
    }
  }

  // What the rest of the file holds, when the stream can tell.
  int64_t rest = -1;
  // Measures by seeking to the end and back. On a pipe this fails and rest stays -1.
  const std::streampos here = in_->tellg();
  if (here != std::streampos(-1) && in_->seekg(0, std::ios::end)) {
    rest = int64_t(in_->tellg() - here);
    in_->seekg(here);
  }
  // A failed probe leaves error bits set, and with them every later read would return nothing.
  in_->clear();
  lengthKnown_ = dataBytes != kUnknownLength;
  if (lengthKnown_ && rest >= 0 && uint64_t(rest) < dataBytes)
    Fail("is cut short: its sound data should take " + std::to_string(dataBytes) +
         " bytes, the file holds " + std::to_string(rest));
  const uint64_t known = lengthKnown_ ? dataBytes : rest > 0 ? uint64_t(rest) : 0;
  // Bytes short of a whole frame are dropped: 10 bytes at 4 per frame give 2 frames.
  info_.sampleFrames = known / blockAlign_;
  // The largest value never limits a request in Read, so a stream of unknown length goes on until
  // a short read ends it.
  framesLeft_ = lengthKnown_ ? info_.sampleFrames : UINT64_MAX;
}

// Refills the buffer until the request is met, so a count below `frames` means that the sound is
// over.
size_t WavReader::Read(int16_t* out, size_t frames) {
  const uint32_t channels = info_.channels;
  size_t done = 0;
  while (done < frames && framesLeft_ > 0) {
    // Whole frames only, as many as the 4096-byte buffer holds: 1024 for 16-bit stereo.
    const size_t want = size_t(std::min<uint64_t>(
        {uint64_t(frames - done), framesLeft_, uint64_t(bytes_.size() / blockAlign_)}));
    in_->read(reinterpret_cast<char*>(bytes_.data()), std::streamsize(want * blockAlign_));
    const size_t got = size_t(in_->gcount()) / blockAlign_;
    const uint8_t* b = bytes_.data();
    int16_t* o = out + done * channels;
    if (info_.bitsPerSample == 8) {
      // 0 becomes -32768, 128 becomes 0 and 255 becomes 32512.
      for (size_t i = 0; i < got * channels; ++i) o[i] = int16_t((b[i] - 128) * 256);
    } else {
      for (size_t i = 0; i < got * channels; ++i) o[i] = int16_t(U16(b + 2 * i));
    }
    done += got;
    framesLeft_ -= got;
    if (got < want) {
      // A stream of unknown length simply ends; a stated length that the file does not reach
      // (a pipe, which could not be measured up front) is damage.
      if (lengthKnown_) Fail("ends before the sound data its header announced");
      framesLeft_ = 0;
    }
  }
  return done;
}

}  // namespace zelk::enc
