/*
 * Parses the stream header once, then hands out raw planar pictures. The constructor fixes the
 * size and rate from the header's tokens, and Next relies on that size to know how many bytes
 * follow each frame line, since the frames carry no length. The stream is borrowed and read
 * strictly forward, so it must outlive the reader.
 */
#include "y4mreader.h"

#include <charconv>
#include <sstream>
#include <stdexcept>

namespace zelkenc {

namespace {

// A line of at most `limit` bytes, without its newline; false when the stream ends first.
bool ReadLine(std::istream& in, std::string& line, size_t limit) {
  // The newline is tested before the limit, so a line of exactly `limit` bytes still passes. On
  // false, `line` keeps what was read so far.
  line.clear();
  char c;
  while (in.get(c)) {
    if (c == '\n') return true;
    if (line.size() == limit) return false;
    line.push_back(c);
  }
  return false;
}

// The whole text must be digits: "12x" stores 12 in v but returns false, and an empty text fails
// too.
bool ParseNumber(std::string_view s, uint32_t& v) {
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return ec == std::errc() && end == s.data() + s.size();
}

}  // namespace

Y4mReader::Y4mReader(std::istream& in, const std::string& name) : in_(in), name_(name) {
  std::string line;
  const bool complete = ReadLine(in_, line, 4096);
  if (line.rfind("YUV4MPEG2", 0) != 0 || !complete)
    throw std::runtime_error(name_ + ": not a YUV4MPEG2 file");
  std::istringstream tokens(line.substr(9));
  std::string t;
  // Records whether the latest W and H parsed cleanly, since a bad number such as "W12x" can still
  // leave a plausible width_.
  bool sized[2] = {};
  while (tokens >> t) {
    const std::string_view value = std::string_view(t).substr(1);
    switch (t[0]) {
      case 'W':
        sized[0] = ParseNumber(value, width_);
        break;
      case 'H':
        sized[1] = ParseNumber(value, height_);
        break;
      case 'F': {
        const size_t colon = value.find(':');
        // "F30000:1001" gives 30000 and 1001; without an F token the default of 25:1 stands.
        if (colon == std::string_view::npos || !ParseNumber(value.substr(0, colon), rateNum_) ||
            !ParseNumber(value.substr(colon + 1), rateDen_) || rateNum_ == 0 || rateDen_ == 0)
          throw std::runtime_error(name_ + ": bad frame rate \"" + t + "\"");
        break;
      }
      case 'C':
        // 4:2:0 in any of its siting variants, 8 bits a sample.
        if (value != "420" && value != "420jpeg" && value != "420paldv" && value != "420mpeg2")
          throw std::runtime_error(name_ + ": colour space \"" + t +
                                   "\" is not supported (only 4:2:0 with 8-bit samples)");
        break;
      case 'I':
        if (value != "p" && value != "?")
          throw std::runtime_error(name_ + ": interlaced pictures are not supported");
        break;
      default:
        break;  // aspect, extensions: no bearing on the pictures
    }
  }
  if (!sized[0] || !sized[1] || width_ == 0 || height_ == 0 || width_ > 32767 || height_ > 32767)
    throw std::runtime_error(name_ + ": picture size must be 1 to 32767 in each direction");
}

bool Y4mReader::Next(Y4mPicture& out) {
  std::string line;
  // Only an end exactly between frames counts as the end of the stream; any later one throws.
  if (in_.peek() == std::char_traits<char>::eof()) return false;
  if (!ReadLine(in_, line, 4096) || line.rfind("FRAME", 0) != 0)
    throw std::runtime_error(name_ + ": damaged frame header");
  out.width = width_;
  out.height = height_;
  // Rounded up so that odd sizes keep their last column and row: 641x481 has 321x241 chroma.
  const size_t cw = (width_ + 1) / 2, ch = (height_ + 1) / 2;
  // A picture passed in again keeps its storage, as the size is the same for every frame.
  out.y.resize(size_t{width_} * height_);
  out.u.resize(cw * ch);
  out.v.resize(cw * ch);
  for (std::vector<uint8_t>* plane : {&out.y, &out.u, &out.v}) {
    in_.read(reinterpret_cast<char*>(plane->data()), std::streamsize(plane->size()));
    if (size_t(in_.gcount()) != plane->size())
      throw std::runtime_error(name_ + ": the stream ends inside a frame");
  }
  return true;
}

}  // namespace zelkenc
