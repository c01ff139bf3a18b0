// The work of a frame on a worker thread: wait for the packet, walk its audio parts, decode the
// video part. Two parts of one frame may run at once; they write different planes and share
// only the statistics and the change percentage, which are updated atomically.
#include <atomic>

#include "sdk/decode/audio/audiopacket.h"
#include "sdk/decode/clock/zelkclock.h"
#include "sdk/decode/frame/zelkdoframe.h"
#include "sdk/decode/io/zelkiothread.h"
#include "sdk/decode/video/decodeflags.h"
#include "sdk/decode/video/videoframe.h"
#include "sdk/decode/zelkmovie.h"

namespace zelk {
namespace {

uint32_t Load(uint32_t& field) {
  return std::atomic_ref<uint32_t>(field).load(std::memory_order_acquire);
}

// Steps over the length-prefixed part of every file track and returns the offset where the
// video begins (past the packet's end when a length runs outside it). With the audio wanted,
// each playing track's part is decoded into that track's ring.
uint64_t WalkAudio(ZelkMovie* m, bool wantAudio) {
  const AudioTrackSet tracks{m->trackCount, m->playingTracks, m->playingTrackCount,
                             &m->tracks[0].ring, sizeof(AudioTrack)};
  const uint8_t* packet = m->framePacket;
  const uint8_t* end = packet + m->framePacketSize;
  const uint8_t* video = ZelkDecodeAudioPackets(tracks, wantAudio, packet, packet, end);
  return uint64_t(reinterpret_cast<uintptr_t>(video) - reinterpret_cast<uintptr_t>(packet));
}

void RaiseChangedPercent(ZelkMovie* m, uint32_t percent) {
  std::atomic_ref<uint32_t> changed(m->changedPercent);
  uint32_t seen = changed.load();
  while (percent > seen && !changed.compare_exchange_weak(seen, percent)) {
  }
}

}  // namespace

uint32_t PartDecodeFlags(uint32_t openFlags, uint32_t parts) {
  uint32_t flags = openFlags;
  if (openFlags & kDecodeOldLayout) return flags;
  if (!(parts & kPartLuma)) flags |= kDecodeSkipLuma;
  if (!(parts & kPartRest)) flags = (flags | kDecodeSkipChroma) & ~kDecodeAlphaPlane;
  return flags;
}

uint32_t ZelkDecodeCore(ZelkMovie* m, uint32_t parts) {
  if (Load(m->closing)) return 0;
  ZelkWaitFrameRead(m, false);
  if (ReadFailed(m) || Load(m->closing)) return 0;

  const uint32_t t0 = HandleMilliseconds();
  const uint64_t videoAt = WalkAudio(m, (parts & kPartRest) != 0);
  const uint32_t t1 = HandleMilliseconds();

  const uint32_t flags = OpenFlags(m);
  const bool oldLayout = (flags & kDecodeOldLayout) != 0;
  const bool decodesVideo = m->videoOn && m->frameBuffers && !(oldLayout && parts == kPartLuma) &&
                            videoAt <= m->framePacketSize;
  if (decodesVideo) {
    const uint8_t* end = m->framePacket + m->framePacketSize;
    const auto decode = [&](uint32_t which, uint8_t* map) {
      const uint32_t percent = ZelkDecodeVideoFrame(m->videoState, *m->frameBuffers, map,
                                                    m->blockStride, m->framePacket + videoAt, end,
                                                    PartDecodeFlags(flags, which), m->headerFlags);
      if (percent == kVideoOutOfMemory)
        std::atomic_ref<uint32_t>(m->partOutOfMemory).store(1, std::memory_order_relaxed);
      else
        RaiseChangedPercent(m, percent);
    };
    // With a change map, luma and the rest count their unchanged blocks against maps of their
    // own, so the frame's figure is the same whether its parts run together or apart.
    if (parts == kPartWhole && !oldLayout && m->changeMapRest) {
      decode(kPartLuma, m->changeMapDecode);
      decode(kPartRest, m->changeMapRest);
    } else {
      decode(parts, parts == kPartRest && m->changeMapRest ? m->changeMapRest : m->changeMapDecode);
    }
  }
  std::atomic_ref<uint32_t>(m->audioMs).fetch_add(t1 - t0);
  std::atomic_ref<uint32_t>(m->videoMs).fetch_add(HandleMilliseconds() - t1);
  return 1;
}

}  // namespace zelk
