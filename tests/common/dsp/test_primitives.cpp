// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/dsp/decimator.hpp"
#include "common/dsp/filter.hpp"
#include "common/dsp/largebuffer.hpp"
#include "common/dsp/random.hpp"
#include "common/dsp/smoother.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <vector>

using namespace SomeDSP;

// Checks the signal building blocks against closed formulas, measured responses and stored
// sequences. Filters run until they settle and are then judged by their output, while the random
// generator is compared bit for bit. The statistical tests use fixed seeds, so a failure repeats.
// Each test builds its own objects, so they can run in any order.
TEST(OnePole, ExactOneCasesAndSharedCoefficient)
{
  // 24000 is half of the rate. From there up, and for NaN, the coefficient is exactly 1, which
  // turns y += kp * (x - y) into a plain copy of the input; 23999 must still filter.
  EXPECT_EQ(cutoffToKp(48000, 24000), 1.0f);
  EXPECT_EQ(cutoffToKp(48000, 1e9), 1.0f);
  EXPECT_EQ(cutoffToKp(48000, std::nan("")), 1.0f);
  EXPECT_LT(cutoffToKp(48000, 23999), 1.0f);
  EXPECT_EQ(timeToKp(48000, 0.0), 1.0f);
  EXPECT_EQ(timeToKp(48000, 1e-17), 1.0f);
  EXPECT_EQ(timeToKp(48000, std::nan("")), 1.0f);
  // 0.01 s at 48000 is 480 samples, so the cutoff is one cycle in 480 samples.
  EXPECT_FLOAT_EQ(timeToKp(48000, 0.01), float(onePoleKp(twopi / 480.0)));

  SmootherCommon common;
  common.setRate(88200.0f);
  common.setTime(0.02f);
  // The reciprocal is taken in single precision to match the stored coefficient; the next check
  // uses the exact 50 Hz and so needs a tolerance.
  EXPECT_FLOAT_EQ(common.kp, float(onePoleKp(twopi * double(1.0f / 0.02f) / 88200.0)));
  EXPECT_NEAR(common.kp, float(onePoleKp(twopi * 50.0 / 88200.0)), 1e-7);
  common.setTime(0.0f);
  EXPECT_EQ(common.kp, 1.0f);

  // One pole at its cutoff: the steady-state gain of a sine there is -3 dB.
  const double fs = 48000, fc = 1000;
  const float kp = cutoffToKp(fs, fc);
  float y = 0, peak = 0;
  for (int n = 0; n < 48000; ++n) {
    y += kp * (float(std::sin(twopi * fc * n / fs)) - y);
    // The first half second is skipped to keep the start-up transient out of the peak. With 48
    // samples per cycle the sampled peak is at most about 0.02 dB low, inside the tolerance.
    if (n > 24000) peak = std::fmax(peak, std::fabs(y));
  }
  EXPECT_NEAR(20 * std::log10(peak), -3.0103, 0.05);
}

TEST(CutoffHelpers, KeyFollowAndPrewarp)
{
  // The last argument blends two cutoffs: at 0 it is the note's own frequency (69 gives 440 Hz),
  // at 1 the given cutoff shifted by note / 12 octaves (12 doubles 1000 to 2000). The result is in
  // cycles per sample, hence the factor 48000.
  EXPECT_NEAR(keyFollowCutoff(48000, 1000, 69, 0) * 48000, 440.0, 1e-9);
  EXPECT_NEAR(keyFollowCutoff(48000, 1000, 12, 1) * 48000, 2000.0, 1e-9);
  EXPECT_NEAR(keyFollowCutoff(48000, 1000, 0, 0.5) * 48000,
              0.5 * 1000 + 0.5 * 440 * std::exp2(-69.0 / 12), 1e-9);
  // The input is held between 1e-5 and 0.49998 because the tangent grows without bound towards
  // 0.5; NaN lands on the lower limit.
  EXPECT_FLOAT_EQ(prewarp(0.6), float(std::tan(0.49998 * pi)));
  EXPECT_FLOAT_EQ(prewarp(0.0), float(std::tan(1e-5 * pi)));
  EXPECT_FLOAT_EQ(prewarp(std::nan("")), float(std::tan(1e-5 * pi)));
  EXPECT_FLOAT_EQ(prewarp(0.25), float(std::tan(0.25 * pi)));
}

TEST(SVF, HighpassOfConstantSettlesToZeroLowpassToInput)
{
  for (float cutoff : {0.001f, 0.05f, 0.3f}) {
    for (float q : {0.01f, 0.5f, 0.70710677f}) {
      SVF hp, lp;
      hp.g.reset(prewarp(cutoff));
      hp.k.reset(1.0f / q);
      lp.g = hp.g;
      lp.k = hp.k;
      // Both start at the opposite of their expected end value, so a filter that returned nothing
      // useful could not pass.
      float h = 1, l = 0;
      // The lowest cutoff with the lowest Q settles slowest and sets the length of the run.
      for (int n = 0; n < 2000000; ++n) {
        h = hp.highpass(1.0f, 1.0f);
        l = lp.lowpass(1.0f, 1.0f);
      }
      EXPECT_NEAR(h, 0.0f, 1e-4f) << cutoff << " " << q;
      // Single precision stalls a little short of 1 at very low g with very low Q.
      EXPECT_NEAR(l, 1.0f, 2e-3f) << cutoff << " " << q;
    }
  }
}

namespace {
// Feeds a unit sine at the internal rate, two consecutive samples per output, and returns the
// output level in dB relative to the input.
double decimatedGainDb(double cyclesPerInternalSample)
{
  HalfBandDecimator d;
  // RMS, not the peak: a sampled sine's peak depends on where the samples fall.
  double energy = 0;
  int count = 0;
  for (int n = 0; n < 40000; ++n) {
    const float s0 = float(std::sin(twopi * cyclesPerInternalSample * (2 * n)));
    const float s1 = float(std::sin(twopi * cyclesPerInternalSample * (2 * n + 1)));
    const float y = d.process(s0, s1);
    if (n >= 20000) {
      energy += double(y) * y;
      ++count;
    }
  }
  // A unit sine has a mean square of 1/2, so doubling the mean makes unity gain read 0 dB.
  return 10 * std::log10(2 * energy / count);
}
} // namespace

TEST(HalfBandDecimator, SettlesToOneAndHasHalfBandResponse)
{
  HalfBandDecimator d;
  float y = 0;
  for (int n = 0; n < 10000; ++n) y = d.process(1.0f, 1.0f);
  EXPECT_NEAR(y, 1.0f, 1e-5f);

  // Internal rate is twice the host rate: a quarter of it is the host Nyquist.
  for (double f : {0.01, 0.1, 0.2, 0.22}) EXPECT_NEAR(decimatedGainDb(f), 0.0, 0.1) << f;
  // Whatever survived here would fold into the audible band: 0.3 internally is 0.6 at the host
  // rate and comes back as 0.4.
  for (double f : {0.3, 0.35, 0.45}) EXPECT_LT(decimatedGainDb(f), -60.0) << f;

  // The filter still holds the settled ones, so an exact zero shows that clear dropped them.
  d.clear();
  EXPECT_EQ(d.process(0.0f, 0.0f), 0.0f);
}

// Carries no state; it only gives the typed tests a parameter, the 128-bit type that the generator
// calculates with.
template<typename U> class Pcg64Paths : public ::testing::Test {
};
#if defined(__SIZEOF_INT128__)
using Pcg64Types = ::testing::Types<UInt128Portable, UInt128Native>;
#else
using Pcg64Types = ::testing::Types<UInt128Portable>;
#endif
TYPED_TEST_SUITE(Pcg64Paths, Pcg64Types);

TYPED_TEST(Pcg64Paths, SeedingReproducesKnownSequence)
{
  struct Known {
    uint32_t seed;
    uint64_t out[4];
  };
  // From an independent big-integer model of the generator.
  const Known known[] = {
    {0,
     {0x1070196e695f8f1ull, 0x703ec840c59f4493ull, 0xe54954914b3a44faull, 0x96130ff204b9285eull}},
    {1,
     {0xe175e32ed3507bfaull, 0xc0bf922a0b283109ull, 0x140bfa21e68785bbull, 0xc5ec8bcc4fe35830ull}},
    {8388608,
     {0x2aa7620d4b16325bull, 0x6b8d5e59e3663d93ull, 0x85f4e154349b32daull, 0xba9d6be954ca9718ull}},
    {4294967295u,
     {0x418a18b1eb114d6full, 0xaffa36a274e9d6dcull, 0x75c52a07dbf40e48ull, 0x268384e17c8d4e5full}},
  };
  for (const auto &k : known) {
    Pcg64T<TypeParam> rng(k.seed);
    for (uint64_t expected : k.out) EXPECT_EQ(rng(), expected) << "seed " << k.seed;
  }
}

TEST(Random, PortableAndNativePathsAgreeOverLongRuns)
{
#if defined(__SIZEOF_INT128__)
  Pcg64T<UInt128Portable> a(12345);
  Pcg64T<UInt128Native> b(12345);
  for (int i = 0; i < 100000; ++i) ASSERT_EQ(a(), b());
#else
  GTEST_SKIP() << "no native 128-bit type on this compiler";
#endif
}

TEST(Random, NormalAndUniformStatistics)
{
  Pcg64 rng(7);
  NormalDistribution normal(0.0f, 1.0f);
  const int n = 200000;
  double sum = 0, sum2 = 0, uniformSum = 0;
  for (int i = 0; i < n; ++i) {
    const double x = normal(rng);
    sum += x;
    sum2 += x * x;
    const float u = uniformFloat(rng);
    ASSERT_GE(u, 0.0f);
    ASSERT_LE(u, 1.0f);
    uniformSum += u;
  }
  const double mean = sum / n, deviation = std::sqrt(sum2 / n - mean * mean);
  EXPECT_NEAR(mean, 0.0, 5.0 / std::sqrt(double(n))); // five standard errors
  // The standard error of a deviation of 1 is sqrt(1 / 2n), which makes the tolerance about 0.0079
  // for 200000 draws.
  EXPECT_NEAR(deviation, 1.0, 5.0 * std::sqrt(0.5 / n));
  // A uniform value on 0 to 1 has variance 1/12.
  EXPECT_NEAR(uniformSum / n, 0.5, 5.0 * std::sqrt(1.0 / 12 / n));

  NormalDistribution scaled(2.0f, 1.0f / 3.0f);
  double s = 0;
  for (int i = 0; i < n; ++i) s += scaled(rng);
  EXPECT_NEAR(s / n, 2.0, 5.0 / 3.0 / std::sqrt(double(n)));
}

TEST(Random, UniformIntegerBoundsAndFullRange)
{
  Pcg64 a(99), b(99);
  // The span of 2^32 values does not fit in 32 bits, so the full range is a case of its own: it
  // must return the low half of the draw, as the twin generator b shows.
  EXPECT_EQ(uniformUInt(a, 0, 4294967295u), uint32_t(b()));
  std::vector<int> histogram(7, 0);
  for (int i = 0; i < 70000; ++i) {
    const uint32_t x = uniformUInt(a, 3, 9);
    ASSERT_GE(x, 3u);
    ASSERT_LE(x, 9u);
    ++histogram[x - 3];
  }
  // 70000 draws over 7 values give 10000 each with a deviation of about 93, so 500 is more than
  // five deviations.
  for (int c : histogram) EXPECT_NEAR(c, 10000, 500);
  EXPECT_EQ(uniformUInt(a, 5, 5), 5u);
}

TEST(LargeBuffer, ZeroedAlignedAndRetakenWhole)
{
  SomeDSP::LargeBuffer buffer;
  EXPECT_EQ(buffer.data(), nullptr);
  // The sizes grow and then shrink to 5, which also covers reuse after a larger block. The last
  // pass leaves 2 in element 4, which the copy checks below read.
  for (size_t count : {size_t(1), size_t(1000), size_t(3) << 20, size_t(5)}) {
    buffer.allocate(count);
    ASSERT_NE(buffer.data(), nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer.data()) % SomeDSP::LargeBuffer::alignment, 0u);
    EXPECT_EQ(buffer.size(), count);
    EXPECT_GE(buffer.bytes(), count * sizeof(float));
    EXPECT_EQ(buffer.bytes() % SomeDSP::LargeBuffer::alignment, 0u);
    for (size_t i = 0; i < count; i += 997) ASSERT_EQ(buffer[i], 0.0f) << count << " " << i;
    EXPECT_EQ(buffer[count - 1], 0.0f);
    buffer[count - 1] = 2.0f; // the next allocation must not keep it
  }
  SomeDSP::LargeBuffer copy(buffer);
  EXPECT_NE(copy.data(), buffer.data());
  EXPECT_EQ(copy.size(), buffer.size());
  EXPECT_EQ(copy[4], 2.0f);
  copy.zero();
  EXPECT_EQ(copy[4], 0.0f);
  buffer.release();
  EXPECT_EQ(buffer.data(), nullptr);
  EXPECT_EQ(buffer.size(), 0u);
  buffer.allocate(0);
  EXPECT_EQ(buffer.data(), nullptr);

  // Sizes no system gives: refused with bad_alloc, and nothing is left held.
  buffer.allocate(16);
  // The first count overflows when turned into bytes; the second does not, but asks for 2^48
  // bytes.
  for (size_t count : {SIZE_MAX / 2, size_t(1) << 46}) {
    EXPECT_THROW(buffer.allocate(count), std::bad_alloc) << count;
    EXPECT_EQ(buffer.data(), nullptr);
    EXPECT_EQ(buffer.size(), 0u);
  }
}
