#include "sound.h"

#include <algorithm>
#include <array>

#include "trig.h"

namespace zelksynth {
namespace {

struct Note {
  int midi;     // 69 = A 440 Hz
  int eighths;  // length
};

// Four bars of 4/4 at 160 beats per minute, six seconds; the sound repeats them for longer clips.
constexpr std::array<Note, 14> kMelody = {{{72, 2},
                                           {76, 2},
                                           {79, 2},
                                           {84, 2},
                                           {83, 2},
                                           {79, 2},
                                           {76, 4},
                                           {74, 2},
                                           {77, 2},
                                           {81, 2},
                                           {79, 2},
                                           {77, 2},
                                           {74, 2},
                                           {72, 4}}};
constexpr std::array<Note, 4> kBass = {{{48, 8}, {53, 8}, {43, 8}, {48, 8}}};
constexpr int kPhraseEighths = 32;
constexpr int kTickMidi = 93;  // A 1760 Hz

constexpr std::array<double, 12> kSemitone = {1.0,         1.059463094, 1.122462048, 1.189207115,
                                              1.259921050, 1.334839854, 1.414213562, 1.498307077,
                                              1.587401052, 1.681792831, 1.781797436, 1.887748625};

// Phase step per sample; 0 (silence) for notes at or above half the sample rate, which would
// fold back as other pitches.
uint32_t PhaseStep(int midi, uint32_t rate) {
  const int fromA = midi - 69 + 12 * 12;  // stay positive for the division below
  double hz = 440.0 * kSemitone[fromA % 12];
  for (int octave = fromA / 12; octave < 12; ++octave) hz /= 2;
  for (int octave = 12; octave < fromA / 12; ++octave) hz *= 2;
  if (2 * hz >= rate) return 0;
  return uint32_t(hz * 4294967296.0 / rate);
}

// Loudness over a note of `length` samples at sample `at`: a quick rise, a gentle fall to 70%,
// and a fade at the end so notes never click.
int32_t Envelope(uint64_t at, uint64_t length, uint32_t rate) {
  const uint64_t rise = std::max<uint64_t>(1, std::min<uint64_t>(rate / 100, length / 4));
  const uint64_t fade = std::max<uint64_t>(1, std::min<uint64_t>(rate / 25, length / 4));
  const int64_t sustain = kSineOne - int64_t(at) * (kSineOne * 3 / 10) / int64_t(length);
  if (at < rise) return int32_t(sustain * int64_t(at) / int64_t(rise));
  if (at + fade > length) return int32_t(sustain * int64_t(length - at) / int64_t(fade));
  return int32_t(sustain);
}

struct Voice {
  int32_t sample;  // +-32767 at full loudness
  uint32_t pan;    // 0 left to 256 right
};

// A note of a looping line, with a touch of its octave for colour.
template <size_t N>
Voice LineVoice(const std::array<Note, N>& line, uint64_t t, uint32_t eighth, uint32_t rate,
                bool sweepPan, uint32_t fixedPan) {
  uint64_t at = t % (uint64_t(kPhraseEighths) * eighth);
  for (size_t i = 0; i < N; ++i) {
    const uint64_t length = uint64_t(line[i].eighths) * eighth;
    if (at >= length) {
      at -= length;
      continue;
    }
    const uint32_t step = PhaseStep(line[i].midi, rate);
    const uint32_t phase = uint32_t(uint64_t(step) * at);
    const int32_t tone = (Sine(phase) * 3 + Sine(phase * 2)) / 4;
    const uint32_t pan = sweepPan ? uint32_t(32 + 192 * i / (N - 1)) : fixedPan;
    return {int32_t(int64_t(tone) * Envelope(at, length, rate) / kSineOne), pan};
  }
  return {0, fixedPan};
}

Voice TickVoice(uint64_t t, uint32_t rate) {
  const uint64_t at = t % rate, length = rate / 25;
  if (at >= length) return {0, 128};
  const uint32_t phase = uint32_t(uint64_t(PhaseStep(kTickMidi, rate)) * at);
  return {int32_t(int64_t(Sine(phase)) * Envelope(at, length, rate) / kSineOne), 128};
}

}  // namespace

SoundSynth::SoundSynth(uint32_t sampleRate)
    : rate_(sampleRate), eighth_(std::max<uint32_t>(1, sampleRate * 3 / 16)) {}

void SoundSynth::Render(uint64_t first, std::span<int16_t> stereo) const {
  struct Mix {
    Voice voice;
    int32_t level;  // in 32768ths; the levels add up to less than one, so nothing clips
  };
  for (size_t i = 0; i + 1 < stereo.size(); i += 2) {
    const uint64_t t = first + i / 2;
    const Mix mix[] = {{LineVoice(kMelody, t, eighth_, rate_, true, 0), 13000},
                       {LineVoice(kBass, t, eighth_, rate_, false, 208), 11000},
                       {TickVoice(t, rate_), 6000}};
    int64_t left = 0, right = 0;
    for (const Mix& m : mix) {
      // Constant power: the pan turns a quarter circle from left to right.
      const uint32_t angle = m.voice.pan << 22;
      const int64_t level = int64_t(m.voice.sample) * m.level / kSineOne;
      left += level * Cosine(angle) / kSineOne;
      right += level * Sine(angle) / kSineOne;
    }
    stereo[i] = int16_t(std::clamp<int64_t>(left, -32768, 32767));
    stereo[i + 1] = int16_t(std::clamp<int64_t>(right, -32768, 32767));
  }
}

}  // namespace zelksynth
