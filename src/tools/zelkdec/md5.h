// MD5 (RFC 1321), for the digests of --md5 and --frame-md5.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace zelkdec {

class Md5 {
 public:
  Md5();
  void Update(const uint8_t* data, size_t size);
  // The digest as 32 lower-case hex digits; the object is spent afterwards.
  std::string HexDigest();

 private:
  void Block(const uint8_t* block);
  uint32_t state_[4];
  uint64_t length_ = 0;  // bytes so far
  uint8_t buffer_[64];
};

}  // namespace zelkdec
