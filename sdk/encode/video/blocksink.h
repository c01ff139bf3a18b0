// Where single blocks are written: the bundle values and the direct bits of the current row of a
// plane, or one block recorded for a later choice.
#pragma once
#include <cstdint>

#include "sdk/encode/bitwriter.h"

namespace zelk::enc {

class BlockSink {
 public:
  // A value of a bundle, in the order the blocks take them.
  virtual void Value(uint32_t bundle, int v) = 0;
  // Bits the blocks read directly, in order.
  virtual VideoBitWriter& Bits() = 0;

 protected:
  ~BlockSink() = default;
};

}  // namespace zelk::enc
