// ZelkGetSummary: a snapshot of the whole run's accumulators; nothing is reset.
#include <atomic>

#include "sdk/decode/clock/zelkclock.h"
#include "sdk/decode/zelkmovie.h"
#include "sdk/decode/stats/zelkstats.h"

static_assert(sizeof(PlaybackSummary) == 31 * 4, "PlaybackSummary is 31 words");

namespace zelk {
namespace {

uint32_t Load(const uint32_t& field) {
  return std::atomic_ref<const uint32_t>(field).load(std::memory_order_relaxed);
}

// Under a second of reading the factor 1000 / (readMs + 1) is taken first, in whole numbers; the
// + 1 keeps a read that took no measurable time from dividing by zero.
uint32_t ReadSpeed(uint32_t bytesRead, uint32_t readMs) {
  if (readMs < 1000) return bytesRead * (1000 / (readMs + 1));
  return static_cast<uint32_t>(uint64_t(bytesRead) * 1000 / readMs);
}

// The divisor is a 32-bit product; one that wraps to 0 gives 0 instead of a division fault.
uint32_t AverageDataRate(uint32_t frameBytes, uint32_t fileRate, uint32_t fileRateDiv,
                         uint32_t frameCount) {
  const uint32_t divisor = frameCount * fileRateDiv;
  return divisor ? static_cast<uint32_t>(uint64_t(frameBytes) * fileRate / divisor) : 0;
}

}  // namespace
}  // namespace zelk

extern "C" void ZelkGetSummary(HZELK movie, PlaybackSummary* summary) {
  using namespace zelk;
  ZelkMovie* m = MovieOf(movie);
  if (!m || !summary) return;
  const uint32_t now = HandleMilliseconds();
  CloseBlitInterval(m, now);
  const IoProvider& io = m->io;
  // The bytes from the first frame packet to the end of the movie, less 8.
  const uint32_t frameBytes = m->sizeField - (IndexEntry(m, 0) & ~1u);

  PlaybackSummary s{};
  s.width = m->width;
  s.height = m->height;
  s.totalMs = now - m->firstFrameTime;
  s.fileFrameRate = m->fileFrameRate;
  s.fileFrameRateDiv = m->fileFrameRateDiv;
  s.frameRate = m->frameRate;
  s.frameRateDiv = m->frameRateDiv;
  s.openMs = m->openMs;
  s.frameCount = m->frameCount;
  s.framesPlayed = m->framesDecoded;
  s.skippedFrames = 0;
  s.skippedBlits = m->skippedBlits;
  s.soundSkips = m->soundResyncs;
  s.blitMs = m->blitMs;
  s.frameReadMs = Load(io.frameReadMs);
  s.videoMs = Load(m->videoMs);
  s.audioMs = Load(m->audioMs);
  s.idleReadMs = Load(io.idleReadMs);
  s.busyReadMs = Load(io.busyReadMs);
  s.readSpeed = ReadSpeed(Load(io.bytesRead), Load(io.readMs));
  s.slowestFrameMs = m->slowestFrameMs;
  s.secondSlowestMs = m->secondSlowestMs;
  s.slowestFrame = m->slowestFrame;
  s.secondSlowestFrame = m->secondSlowestFrame;
  s.averageDataRate =
      AverageDataRate(frameBytes, m->fileFrameRate, m->fileFrameRateDiv, m->frameCount);
  s.averageFrameSize = frameBytes / m->frameCount;
  s.totalMemory = m->memoryUsed;
  s.ioBufferSize = Load(io.bufferSize);
  s.ioHighWater = Load(io.bufferHighWater);
  s.peakDataRate = m->peakSecondBytes;
  s.peakFrame = m->peakSecondFrame + 1;
  *summary = s;
}
