// The work of a frame on a worker thread: wait for the packet, walk its audio parts, decode the
// video part. Two parts of one frame may run at once; they write different planes and share
// only the statistics and the change percentage, which are updated atomically.
#include <algorithm>
#include <atomic>

#include "sdk/decode/video/decodeflags.h"
#include "sdk/decode/video/videoframe.h"
#include "sdk/decode/zelkclock.h"
#include "sdk/decode/zelkdoframe.h"
#include "sdk/decode/zelkiothread.h"
#include "sdk/decode/zelkmovie.h"

namespace zelk {
namespace {

std::atomic<TrackPacketDecoder> g_trackPacketDecoder{nullptr};

uint32_t Load(uint32_t& field) {
  return std::atomic_ref<uint32_t>(field).load(std::memory_order_acquire);
}

// The playing position of file track `track`, or -1 when it is not played.
int32_t PlayingSlot(const ZelkMovie* m, uint32_t track) {
  for (uint32_t j = 0; j < m->playingTrackCount; ++j)
    if (m->playingTracks[j] == track) return int32_t(j);
  return -1;
}

// Steps over one length-prefixed part per file track and returns the offset where the video
// begins; past the packet's end (no video then) when a length runs outside the packet. With the
// audio part wanted, each playing track's part goes to its decoder.
uint64_t WalkAudio(ZelkMovie* m, bool wantAudio) {
  const uint8_t* packet = m->framePacket;
  const uint64_t size = m->framePacketSize;
  const TrackPacketDecoder decoder = g_trackPacketDecoder.load(std::memory_order_acquire);
  uint64_t at = 0;
  for (uint32_t track = 0; track < m->trackCount && at <= size; ++track) {
    if (size - at < 4) return size + 1;  // no room for the length word
    const uint32_t length = LoadLe32(packet + at);
    const uint64_t next = at + 4 + length;
    if (next > size) return next;
    if (wantAudio && length != 0 && decoder) {
      const int32_t slot = PlayingSlot(m, track);
      if (slot >= 0) decoder(m, uint32_t(slot), packet + at + 4, length);
    }
    at = next;
  }
  return at;
}

void RaiseChangedPercent(ZelkMovie* m, uint32_t percent) {
  std::atomic_ref<uint32_t> changed(m->changedPercent);
  uint32_t seen = changed.load();
  while (percent > seen && !changed.compare_exchange_weak(seen, percent)) {
  }
}

}  // namespace

void InstallTrackPacketDecoder(TrackPacketDecoder decoder) {
  g_trackPacketDecoder.store(decoder, std::memory_order_release);
}

uint32_t PartDecodeFlags(uint32_t openFlags, uint32_t parts) {
  uint32_t flags = openFlags;
  if (openFlags & kDecodeOldLayout) return flags;
  if (!(parts & kPartLuma)) flags |= kDecodeSkipLuma;
  if (!(parts & kPartRest)) flags = (flags | kDecodeSkipChroma) & ~kDecodeAlphaPlane;
  return flags;
}

uint32_t ZelkDecodeCore(ZelkMovie* m, uint32_t parts) {
  if (Load(m->closing)) return 0;
  ZelkWaitFrameRead(m);
  if (Load(m->readError) || Load(m->closing)) return 0;

  const uint32_t t0 = HandleMilliseconds();
  const uint64_t videoAt = WalkAudio(m, (parts & kPartRest) != 0);
  const uint32_t t1 = HandleMilliseconds();

  const bool oldLayout = (m->openFlags & kDecodeOldLayout) != 0;
  const bool decodesVideo = m->videoOn && m->frameBuffers && !(oldLayout && parts == kPartLuma) &&
                            videoAt <= m->framePacketSize;
  if (decodesVideo) {
    const uint8_t* end = m->framePacket + m->framePacketSize;
    const uint32_t percent = ZelkDecodeVideoFrame(
        m->videoState, *m->frameBuffers, m->changeMapDecode, m->blockStride,
        m->framePacket + videoAt, end, PartDecodeFlags(m->openFlags, parts), m->headerFlags);
    RaiseChangedPercent(m, percent);
  }
  std::atomic_ref<uint32_t>(m->audioMs).fetch_add(t1 - t0);
  std::atomic_ref<uint32_t>(m->videoMs).fetch_add(HandleMilliseconds() - t1);
  return 1;
}

}  // namespace zelk
