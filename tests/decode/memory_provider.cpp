/*
 * Serves a movie's bytes from a vector through the IoProvider callbacks and tallies the calls in
 * the caller's MemorySource. The open puts a pointer to that source and a read position into the
 * provider's state, where the reads, SetInfo and Close find them, so the source must outlive the
 * provider. Header and frame reads share that position and one copy routine, and differ in the cap
 * they pass.
 */
#include "decode/memory_provider.h"

#include <algorithm>
#include <cstring>

#include "sdk/decode/io/zelkio.h"

namespace zelk::test {
namespace {

struct State {
  MemorySource* source;
  uint32_t pos;
};

// Delivers the smallest of the request, the bytes left and `limit`: a 44-byte request under a
// limit of 43 gets 43 and sets readError. kIoContinue reads on from where the last read ended.
uint32_t Copy(IoProvider* io, uint32_t offset, void* dest, uint32_t size, uint32_t limit) {
  State* st = ProviderState<State>(io);
  if (offset != kIoContinue) st->pos = offset;
  const std::vector<uint8_t>& b = st->source->bytes;
  const uint32_t left = st->pos < b.size() ? uint32_t(b.size() - st->pos) : 0;
  const uint32_t got = std::min({size, left, limit});
  std::memcpy(dest, b.data() + st->pos, got);
  st->pos += got;
  if (got != size) io->readError = 1;
  io->bytesRead += got;
  return got;
}

uint32_t ReadHeader(IoProvider* io, uint32_t offset, void* dest, uint32_t size) {
  return Copy(io, offset, dest, size, ProviderState<State>(io)->source->headerLimit);
}
uint32_t ReadFrame(IoProvider* io, uint32_t, uint32_t offset, void* dest, uint32_t size) {
  ++ProviderState<State>(io)->source->frameReads;
  return Copy(io, offset, dest, size, 0xFFFFFFFF);
}
uint32_t GetBufferSize(IoProvider*, uint32_t wanted) {
  return wanted;
}
void SetInfo(IoProvider* io, void*, uint32_t size, uint32_t movieLength, uint32_t) {
  ProviderState<State>(io)->source->setInfoSize = size;
  ProviderState<State>(io)->source->setInfoLength = movieLength;
}
int32_t Idle(IoProvider*) {
  return 0;
}
void Close(IoProvider* io) {
  ++ProviderState<State>(io)->source->closes;
}
uint32_t BackgroundControl(IoProvider* io, uint32_t) {
  return io->suspended;
}

}  // namespace

int MemoryProviderOpen(IoProvider* io, const void* name, uint32_t openFlags) {
  auto* source = static_cast<MemorySource*>(const_cast<void*>(name));
  ++source->opens;
  source->openFlags = openFlags;
  if (source->failOpen) {
    if (source->failText) ZelkSetError(source->failText);
    // A refused open is taken back out of the count, since no callbacks are installed and so no
    // Close will balance it.
    --source->opens;
    return 0;
  }
  *ProviderState<State>(io) = {source, 0};
  io->ReadHeader = ReadHeader;
  io->ReadFrame = ReadFrame;
  io->GetBufferSize = GetBufferSize;
  io->SetInfo = SetInfo;
  io->Idle = Idle;
  io->Close = Close;
  io->BackgroundControl = BackgroundControl;
  return 1;
}

}  // namespace zelk::test
