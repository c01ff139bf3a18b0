// A caller's IO provider over bytes in memory, which counts what the handle asks of it.
#pragma once
#include <cstdint>
#include <vector>

#include "zelk/zelk.h"

namespace zelk::test {

struct MemorySource {
  std::vector<uint8_t> bytes;
  bool failOpen = false;
  const char* failText = nullptr;     // set as the last error by a failing open
  uint32_t headerLimit = 0xFFFFFFFF;  // bytes that a header read delivers at most
  int opens = 0;
  int closes = 0;
  int frameReads = 0;
  uint32_t openFlags = 0;
  uint32_t setInfoSize = 0xFFFFFFFF;
  uint32_t setInfoLength = 0;
};

// name: a MemorySource*.
int MemoryProviderOpen(IoProvider* io, const void* name, uint32_t openFlags);

}  // namespace zelk::test
