// A split-radix decimation-in-frequency FFT. Each stage of P points splits into the even half
// (P/2 points, recursed) and the two odd quarters (P/4 points each, recursed) after multiplying
// them by W^p and W^3p; the result comes out in bit-reversed order and one permutation at the end
// puts it in natural order. The twiddles come from the table level made for P points (levels
// hold p < P/8; the rest follow by symmetry), and for the largest size, twice the first level,
// the odd twiddles are interpolated from their neighbours with the level's half-angle factors.
#include "sdk/decode/audio/audiofft.h"

#include <utility>

namespace zelk {

namespace {

struct Twiddle {
  float c1, s1, c3, s3;  // cos θ, sin θ, cos 3θ, sin 3θ for θ = 2πp/P
};

// p = 0 of a stage: no rotation.
template <int S>
inline void ButterflyUnrotated(float* a, uint32_t q) {
  float* x0 = a;
  float* x1 = a + 2 * q;
  float* x2 = a + 4 * q;
  float* x3 = a + 6 * q;
  const float t1r = x0[0] - x2[0], t1i = x0[1] - x2[1];
  const float t2r = x1[0] - x3[0], t2i = x1[1] - x3[1];
  x0[0] += x2[0];
  x0[1] += x2[1];
  x1[0] += x3[0];
  x1[1] += x3[1];
  x2[0] = t1r - S * t2i;
  x2[1] = t1i + S * t2r;
  x3[0] = t1r + S * t2i;
  x3[1] = t1i - S * t2r;
}

template <int S>
inline void Butterfly(float* a, uint32_t q, uint32_t p, float c1, float s1, float c3, float s3) {
  float* x0 = a + 2 * p;
  float* x1 = x0 + 2 * q;
  float* x2 = x0 + 4 * q;
  float* x3 = x0 + 6 * q;
  const float t1r = x0[0] - x2[0], t1i = x0[1] - x2[1];
  const float t2r = x1[0] - x3[0], t2i = x1[1] - x3[1];
  x0[0] += x2[0];
  x0[1] += x2[1];
  x1[0] += x3[0];
  x1[1] += x3[1];
  const float ur = t1r - S * t2i, ui = t1i + S * t2r;
  const float vr = t1r + S * t2i, vi = t1i - S * t2r;
  x2[0] = ur * c1 - S * ui * s1;
  x2[1] = ui * c1 + S * ur * s1;
  x3[0] = vr * c3 - S * vi * s3;
  x3[1] = vi * c3 + S * vr * s3;
}

// One split stage of P ≥ 8 points; fetch(p) gives the twiddles for 0 < p < P/8.
template <int S, class Fetch>
inline void SplitStage(float* a, uint32_t points, float wn4r, Fetch fetch) {
  const uint32_t q = points / 4;
  const uint32_t eighth = points / 8;
  ButterflyUnrotated<S>(a, q);
  for (uint32_t p = 1; p < eighth; ++p) {
    const Twiddle t = fetch(p);
    Butterfly<S>(a, q, p, t.c1, t.s1, t.c3, t.s3);
    // θ' = π/2 − θ: cos θ' = sin θ, sin θ' = cos θ, cos 3θ' = −sin 3θ, sin 3θ' = −cos 3θ.
    Butterfly<S>(a, q, q - p, t.s1, t.c1, -t.s3, -t.c3);
  }
  Butterfly<S>(a, q, eighth, wn4r, wn4r, -wn4r, wn4r);
}

template <int S>
inline void Leaf2(float* a) {
  const float r = a[0] - a[2], i = a[1] - a[3];
  a[0] += a[2];
  a[1] += a[3];
  a[2] = r;
  a[3] = i;
}

template <int S>
inline void Leaf4(float* a) {
  ButterflyUnrotated<S>(a, 1);
  Leaf2<S>(a);
}

// The small sizes end the recursion with their fixed twiddles written out.
constexpr float kCos1Of8 = 0.70710678f;   // cos(π/4)
constexpr float kCos1Of16 = 0.92387953f;  // cos(π/8) = sin(3π/8)
constexpr float kSin1Of16 = 0.38268343f;  // sin(π/8) = cos(3π/8)

template <int S>
inline void Leaf8(float* a) {
  ButterflyUnrotated<S>(a, 2);
  Butterfly<S>(a, 2, 1, kCos1Of8, kCos1Of8, -kCos1Of8, kCos1Of8);
  Leaf4<S>(a);
  Leaf2<S>(a + 8);
  Leaf2<S>(a + 12);
}

template <int S>
inline void Leaf16(float* a) {
  ButterflyUnrotated<S>(a, 4);
  Butterfly<S>(a, 4, 1, kCos1Of16, kSin1Of16, kSin1Of16, kCos1Of16);
  Butterfly<S>(a, 4, 3, kSin1Of16, kCos1Of16, -kCos1Of16, -kSin1Of16);
  Butterfly<S>(a, 4, 2, kCos1Of8, kCos1Of8, -kCos1Of8, kCos1Of8);
  Leaf8<S>(a);
  Leaf4<S>(a + 16);
  Leaf4<S>(a + 24);
}

template <int S>
void SplitRadix(float* a, uint32_t points, uint32_t nw, const float* w) {
  switch (points) {
    case 16:
      return Leaf16<S>(a);
    case 8:
      return Leaf8<S>(a);
    case 4:
      return Leaf4<S>(a);
    case 2:
      return Leaf2<S>(a);
    case 1:
      return;
  }
  if (points <= nw) {
    const float* level = w + (nw - points);
    SplitStage<S>(a, points, w[1], [level](uint32_t p) {
      const float* g = level + 4 * p;
      return Twiddle{g[0], g[1], g[2], g[3]};
    });
  } else {
    // points = 2 nw: the first level holds the even twiddles; an odd one is the sum of its two
    // neighbours times 0.5 / cos(2π/P) (and 0.5 / cos(6π/P) for the threefold angle).
    const float wn4r = w[1], csc1 = w[2], csc3 = w[3];
    const uint32_t lastGroup = nw / 8;
    auto group = [w, wn4r, lastGroup](uint32_t g) {
      if (g == 0) return Twiddle{1.0f, 0.0f, 1.0f, 0.0f};
      if (g == lastGroup) return Twiddle{wn4r, wn4r, -wn4r, wn4r};
      const float* e = w + 4 * g;
      return Twiddle{e[0], e[1], e[2], e[3]};
    };
    SplitStage<S>(a, points, wn4r, [group, csc1, csc3](uint32_t p) {
      const Twiddle lo = group(p / 2);
      if ((p & 1) == 0) return lo;
      const Twiddle hi = group(p / 2 + 1);
      return Twiddle{(lo.c1 + hi.c1) * csc1, (lo.s1 + hi.s1) * csc1, (lo.c3 + hi.c3) * csc3,
                     (lo.s3 + hi.s3) * csc3};
    });
  }
  SplitRadix<S>(a, points / 2, nw, w);
  SplitRadix<S>(a + points, points / 4, nw, w);
  SplitRadix<S>(a + points * 3 / 2, points / 4, nw, w);
}

void BitReversePoints(float* a, uint32_t points) {
  uint32_t j = 0;
  for (uint32_t i = 0; i < points; ++i) {
    if (i < j) {
      std::swap(a[2 * i], a[2 * j]);
      std::swap(a[2 * i + 1], a[2 * j + 1]);
    }
    uint32_t bit = points >> 1;
    while (j & bit) {
      j ^= bit;
      bit >>= 1;
    }
    j |= bit;
  }
}

template <int S>
void ComplexFft(uint32_t n, float* a, uint32_t nw, const float* w) {
  SplitRadix<S>(a, n / 2, nw, w);
  BitReversePoints(a, n / 2);
}

}  // namespace

void ComplexFftPlus(uint32_t n, float* a, uint32_t nw, const float* w) {
  ComplexFft<1>(n, a, nw, w);
}

void ComplexFftMinus(uint32_t n, float* a, uint32_t nw, const float* w) {
  ComplexFft<-1>(n, a, nw, w);
}

}  // namespace zelk
