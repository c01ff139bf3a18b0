// The SIMD forms of the vector variant against its portable form: identical bytes for every
// format, scaling mode and width, and identical kernel behaviour from odd start columns.
#include <gtest/gtest.h>

#include "tests/decode/convert/convert_fixture.h"

namespace zelk::testing {
namespace {

TEST(VectorForms, WholeConversionsMatchThePortableForm) {
  const std::vector<VectorForm> forms = AvailableForms();
  if (forms.size() < 2) GTEST_SKIP() << "only the portable form runs here";
  const uint32_t widths[] = {1, 2, 7, 9, 23, 61, 300};
  const uint32_t extraFlags[] = {0, ConvertShowAlpha, ConvertGrey};
  uint32_t seed = 1;
  for (uint32_t width : widths) {
    Picture pic(width, 5, true);
    pic.Randomise(seed++);
    for (uint32_t format = 0; format < 16; ++format) {
      for (uint32_t mode = 0; mode < 8; ++mode) {
        for (uint32_t extra : extraFlags) {
          SCOPED_TRACE(::testing::Message() << "width " << width << " format " << format << " mode "
                                            << mode << " flags " << extra);
          const Request r{.flags = format | Mode(mode) | extra};
          Target reference = MakeTarget(width, 5, format);
          ConvertState base = FreshState(VectorForm::kPortable);
          Convert(base, pic, reference, r);
          // Index 0 is taken to be the portable form, so the comparison starts at 1. Whole targets
          // are compared, so a byte that only one form writes outside the lines fails too.
          for (size_t f = 1; f < forms.size(); ++f) {
            Target t = MakeTarget(width, 5, format);
            ConvertState s = FreshState(forms[f]);
            Convert(s, pic, t, r);
            ASSERT_EQ(t.bytes, reference.bytes) << "form " << int(forms[f]);
          }
        }
      }
    }
  }
}

// The SIMD 24/32-bit paths rearrange the lane sums; every (Y, U, V) must still give the lane
// arithmetic's bytes. Even V with Xrgb32, odd V with Abgr32 and an alpha plane.
TEST(VectorForms, Wide32MatchesThePortableFormForEverySampleTriple) {
  const std::vector<VectorForm> forms = AvailableForms();
  if (forms.size() < 2) GTEST_SKIP() << "only the portable form runs here";
  Picture pic(256, 512, true);
  // Y runs along the columns and U down the rows, two rows per U because chroma has half the
  // height: rows 0 and 1 hold U 0, rows 510 and 511 hold U 255. One picture thus holds all 65536
  // pairs of Y and U, and the loop over V completes the triples.
  for (uint32_t row = 0; row < 512; ++row) {
    for (uint32_t x = 0; x < 256; ++x) {
      pic.Y(x, row) = uint8_t(x);
      pic.U(x, row) = uint8_t(row / 2);
      // Alpha wraps modulo 256 and differs between neighbouring pixels, so a shifted or swapped
      // alpha would show.
      pic.A(x, row) = uint8_t(x * 7 + row);
    }
  }
  ConvertState reference = FreshState(VectorForm::kPortable);
  std::vector<ConvertState> states;
  for (size_t f = 1; f < forms.size(); ++f) states.push_back(FreshState(forms[f]));
  Target want = MakeTarget(256, 512, Xrgb32), got = MakeTarget(256, 512, Xrgb32);
  for (uint32_t v = 0; v < 256; ++v) {
    std::fill(pic.chromaV.begin(), pic.chromaV.end(), uint8_t(v));
    const uint32_t format = v & 1 ? Abgr32 : Xrgb32;
    Convert(reference, pic, want, {.flags = format});
    // The list of states leaves out the portable form, so states[f] belongs to forms[f + 1].
    for (size_t f = 0; f < states.size(); ++f) {
      Convert(states[f], pic, got, {.flags = format});
      ASSERT_EQ(got.bytes, want.bytes) << "V " << v << " form " << int(forms[f + 1]);
    }
  }
}

// One kernel call from column x, with the pointers and the returned rest compared.
struct KernelRun {
  std::vector<uint8_t> out;
  uint32_t left;
  ptrdiff_t destMoved, lumaMoved, chromaMoved;
};

KernelRun RunKernel(VectorForm form, uint32_t format, Picture& pic, uint32_t x, uint32_t count) {
  ConvertState s = FreshState(form);
  s.features = kWithMmx;
  SelectKernel(s, format, true);
  // Room for 64 pixels of 4 bytes. The largest count used is 33, so the zeros behind the output
  // also show when a form writes too far.
  KernelRun run{std::vector<uint8_t>(4 * 64, 0), 0, 0, 0, 0};
  ConvertCursor c{};
  c.state = &s;
  c.dest = run.out.data();
  c.luma = pic.luma.data() + x;
  c.alpha = pic.alpha.data() + x;
  // An odd column starts inside a pair: x = 5 begins at chroma sample 2, which it shares with
  // column 4.
  c.chromaV = pic.chromaV.data() + x / 2;
  c.chromaU = pic.chromaU.data() + x / 2;
  run.left = s.kernel.baseKernel(&c, count, x);
  run.destMoved = c.dest - run.out.data();
  run.lumaMoved = c.luma - (pic.luma.data() + x);
  run.chromaMoved = c.chromaV - (pic.chromaV.data() + x / 2);
  // Only the V movement is returned, so U has to be checked here to move by the same amount.
  EXPECT_EQ(c.chromaU - (pic.chromaU.data() + x / 2), run.chromaMoved);
  return run;
}

TEST(VectorForms, KernelsFromOddAndEvenColumnsMatchThePortableForm) {
  const std::vector<VectorForm> forms = AvailableForms();
  Picture pic(64, 2, true);
  pic.Randomise(99);
  for (uint32_t format : {Pal332, Xrgb32, Abgr32, Rgb24, Argb4444, Rgb565, YUY2, UYVY}) {
    for (uint32_t x : {0u, 1u, 3u, 5u, 8u, 13u}) {
      for (uint32_t count : {1u, 2u, 3u, 8u, 9u, 16u, 21u, 33u}) {
        SCOPED_TRACE(::testing::Message()
                     << "format " << format << " x " << x << " count " << count);
        const KernelRun ref = RunKernel(VectorForm::kPortable, format, pic, x, count);
        const uint32_t done = count - ref.left;
        // The kernel stops only at a chroma pair boundary (or after a lone last pixel).
        EXPECT_EQ(ref.lumaMoved, ptrdiff_t(done));
        // Counts the chroma samples used: x = 1 with 3 pixels done gives (1 + 3) / 2 + 0 = 2, and
        // x = 0 with 1 done gives 0 + 1 = 1, since a lone pixel uses up its sample.
        EXPECT_EQ(ref.chromaMoved, ptrdiff_t(((x & 1) + done) / 2 + ((x + done) & 1)));
        // Runs of 8 or more may leave up to 7 pixels to the caller.
        if (count >= 8) {
          EXPECT_LT(ref.left, 8u);
        } else {
          // Short runs leave one pixel when they would end inside a pair: x = 0 with count 3 does
          // 2 and leaves 1. A count of 1 is done whatever the column.
          EXPECT_EQ(ref.left, count != 1 && ((x + count) & 1) ? 1u : 0u);
        }
        for (size_t f = 1; f < forms.size(); ++f) {
          const KernelRun run = RunKernel(forms[f], format, pic, x, count);
          ASSERT_EQ(run.out, ref.out);
          ASSERT_EQ(run.left, ref.left);
          ASSERT_EQ(run.destMoved, ref.destMoved);
          ASSERT_EQ(run.lumaMoved, ref.lumaMoved);
          ASSERT_EQ(run.chromaMoved, ref.chromaMoved);
        }
      }
    }
  }
}

}  // namespace
}  // namespace zelk::testing
