// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/dsp/denormal.hpp"
#include "common/dsp/floatbits.hpp"
#include "source/dsp/fdn.hpp"
#include "source/dsp/modenvelope.hpp"
#include "source/dsp/tremolo.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>

using namespace Steinberg::Synth;

namespace {
// Row j gets nDelay - j draws, so row 0 is full and the last row holds one value; the other
// entries stay zero from the empty initializer. The generator is local, so the same seed gives the
// same table each time.
GaussianTable makeTable(uint32_t seed)
{
  SomeDSP::Pcg64 rng(seed);
  SomeDSP::NormalDistribution normal(0.0f, 1.0f);
  GaussianTable table{};
  for (size_t j = 0; j < nDelay; ++j)
    for (size_t l = 0; l < nDelay - j; ++l) table[j][l] = normal(rng);
  return table;
}

// With product set, entry (i, k) is the dot product of rows i and k, that is, the matrix times its
// own transpose, which is the identity exactly when the rows are orthonormal. Without it, the
// matrix itself is compared. The result is the largest absolute difference over all entries.
double maxDeviationFromIdentity(const FeedbackDelayNetwork &fdn, bool product)
{
  double worst = 0;
  for (size_t i = 0; i < nDelay; ++i) {
    for (size_t k = 0; k < nDelay; ++k) {
      double v = fdn.matrix[i][k];
      if (product) {
        v = 0;
        // The sum runs in double, so the check adds almost no rounding of its own to that of the
        // float matrix.
        for (size_t j = 0; j < nDelay; ++j) v += double(fdn.matrix[i][j]) * fdn.matrix[k][j];
      }
      worst = std::fmax(worst, std::fabs(v - (i == k ? 1.0 : 0.0)));
    }
  }
  return worst;
}
} // namespace

TEST(FeedbackDelayNetwork, MatrixIsOrthogonalForEverySeedAndSetting)
{
  auto fdn = std::make_unique<FeedbackDelayNetwork>();
  const float identityAmounts[] = {0.001f, 0.1f, 1.0f, 10.0f, 1000.0f};
  const float ratios[] = {0.0f, 0.2f, 1.0f};
  for (uint32_t seed : {0u, 1u, 12345u, 8388608u, 4294967295u}) {
    // The unsigned arithmetic wraps, which is well defined: seed 4294967295 gives 4294967292, and
    // 12345 gives 86418.
    const auto table = makeTable(seed * 7u + 3u);
    for (float a : identityAmounts) {
      for (float b : ratios) {
        fdn->buildMatrix(seed, a, b, table);
        EXPECT_LT(maxDeviationFromIdentity(*fdn, true), 1e-4)
          << "seed " << seed << " identity " << a << " randomize " << b;
      }
    }
  }
}

TEST(FeedbackDelayNetwork, SmallIdentityAmountGivesIdentityLargeGivesMixing)
{
  auto fdn = std::make_unique<FeedbackDelayNetwork>();
  const auto table = makeTable(9);
  fdn->buildMatrix(42, 0.001f, 0.2f, table);
  // Passing false measures the matrix itself. The orthogonality check could not tell the two
  // settings apart, because the product is near the identity for both.
  EXPECT_LT(maxDeviationFromIdentity(*fdn, false), 0.05);
  fdn->buildMatrix(42, 10.0f, 0.2f, table);
  EXPECT_GT(maxDeviationFromIdentity(*fdn, false), 0.5);

  // Randomize ratio 0 uses only the table: the seed no longer matters.
  fdn->buildMatrix(1, 1.0f, 0.0f, table);
  // A copy is needed here, because the next buildMatrix overwrites the member it is compared with.
  const auto first = fdn->matrix;
  fdn->buildMatrix(2, 1.0f, 0.0f, table);
  EXPECT_EQ(first, fdn->matrix);
  fdn->buildMatrix(2, 1.0f, 1.0f, table);
  EXPECT_NE(first, fdn->matrix);
}

TEST(FeedbackDelayNetwork, DelayTargetStaysInsideTheRing)
{
  auto fdn = std::make_unique<FeedbackDelayNetwork>();
  fdn->setup(1000.0f, 4.0f);
  const float maxDelay = float(fdn->ringLength() - 1);
  // 1000 Hz times 4 s is 4000 samples, plus 2 slots. The longest delay is therefore 4001.
  EXPECT_EQ(fdn->ringLength(), 4002u);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // The target is the sample rate over overtone times hz: 1000 / (2 * 100) = 5. A product that is
  // zero, negative or NaN falls to the longest delay, while an infinite one gives 0.
  struct Case {
    float overtone, hz, expected;
  } cases[] = {
    {1.0f, 100.0f, 10.0f},    {2.0f, 100.0f, 5.0f},    {1.0f, 0.0f, maxDelay},
    {0.0f, 440.0f, maxDelay}, {-3.0f, 1.0f, maxDelay}, {nan, 100.0f, maxDelay},
    {1.0f, nan, maxDelay},    {1.0f, inf, 0.0f},       {inf, inf, 0.0f},
  };
  for (const auto &c : cases) {
    fdn->setDelayTarget(3, 1000.0f, c.overtone, c.hz);
    EXPECT_EQ(fdn->delayTarget[3], c.expected) << c.overtone << " " << c.hz;
  }
}

// Runs a network with long and gliding delays, clears it, and runs it on.
static std::vector<float> runAcrossClear(bool wipe, size_t beforeClear, size_t afterClear)
{
  auto fdn = std::make_unique<FeedbackDelayNetwork>();
  fdn->setup(1000.0f, 4.0f); // rings of 4002 slots
  fdn->buildMatrix(5, 1.0f, 0.5f, makeTable(5));
  for (size_t i = 0; i < nDelay; ++i) {
    // Each coefficient starts equal to its target, so the filters are settled from the first
    // sample and only the delays move.
    fdn->lowpass.gTarget[i] = fdn->lowpass.g[i] = 2.0f;
    fdn->lowpass.kTarget[i] = fdn->lowpass.k[i] = 1.4f;
    fdn->highpass.gTarget[i] = fdn->highpass.g[i] = 0.01f;
    fdn->highpass.kTarget[i] = fdn->highpass.k[i] = 1.4f;
  }
  // A delay may change by up to 3 samples per sample, so it can grow faster than time passes.
  // After the clear, a line can thus reach back to slots written before it, which is where a
  // counted clear and a wipe could differ.
  fdn->interpRate = 3.0f;
  SomeDSP::Pcg64 rng(77);
  auto setDelays = [&](float scale) {
    for (size_t i = 0; i < nDelay; ++i) fdn->setDelayTarget(i, 1000.0f, float(i + 1) * scale, 0.3f);
  };
  std::vector<float> out;
  setDelays(1.0f);
  // Jumps to the targets, so the part before the clear runs with its long delays at once instead
  // of gliding up to them.
  fdn->setDelayTimesToTargets();
  for (size_t n = 0; n < beforeClear; ++n)
    out.push_back(fdn->process(SomeDSP::uniformFloat(rng) - 0.5f, 0.9f, 0.1f));
  if (wipe) fdn->clearByWiping();
  else fdn->clear();
  setDelays(0.7f); // targets glide from 0 after a clear
  for (size_t n = 0; n < afterClear; ++n) {
    // Only 50 samples of noise go in; after that the feedback of 0.9 carries the sound. Both runs
    // draw the same numbers in the same order, so the kind of clear is their only difference.
    out.push_back(fdn->process(n < 50 ? SomeDSP::uniformFloat(rng) - 0.5f : 0.0f, 0.9f, 0.1f));
    if (n == afterClear / 2) setDelays(1.3f);
  }
  return out;
}

TEST(FeedbackDelayNetwork, CountedClearSoundsExactlyLikeAFullWipe)
{
  // Before the first wrap, after several wraps, and a clear soon after another.
  for (size_t before : {300u, 9000u}) {
    // With 4002 slots, 300 samples leave most of the ring unwritten, while 9000 make two full laps
    // and 996 slots more. The 9000 samples after the clear also lap the ring twice, so old slots
    // are both read and rewritten.
    const auto counted = runAcrossClear(false, before, 9000);
    const auto wiped = runAcrossClear(true, before, 9000);
    ASSERT_EQ(counted.size(), wiped.size());
    size_t nonzero = 0;
    for (size_t n = 0; n < counted.size(); ++n) {
      ASSERT_EQ(counted[n], wiped[n]) << "sample " << n << " before " << before;
      nonzero += counted[n] != 0.0f;
    }
    // Two silent runs would also match, so more than half of the samples must be nonzero.
    EXPECT_GT(nonzero, counted.size() / 2);
  }
}

TEST(FeedbackDelayNetwork, ClearedRingReadsZeroUntilRewritten)
{
  auto fdn = std::make_unique<FeedbackDelayNetwork>();
  fdn->setup(1000.0f, 4.0f);
  fdn->buildMatrix(1, 0.001f, 0.0f, makeTable(1));
  // With feedback 0 each written row is just the input, so every line holds exactly 1.0 whatever
  // the matrix is.
  for (size_t n = 0; n < 100; ++n) fdn->process(1.0f, 0.0f, 1.0f);
  EXPECT_EQ(fdn->ringSample(0, 10), 1.0f);
  fdn->clear();
  for (size_t age = 0; age < fdn->ringLength(); age += 97) EXPECT_EQ(fdn->ringSample(7, age), 0.0f);
  fdn->process(0.5f, 0.0f, 1.0f);
  // Age 0 is the newest slot. Age 1 was written before the clear and held 1.0, so it must still
  // read as zero after the ring has moved on by one.
  EXPECT_EQ(fdn->ringSample(7, 0), 0.5f);
  EXPECT_EQ(fdn->ringSample(7, 1), 0.0f);
}

// The row written each sample is the matrix times the previous outputs, summed in line order,
// also on the first sample after the matrix is rebuilt or the network cleared.
TEST(FeedbackDelayNetwork, EachRowIsTheMatrixTimesThePreviousOutputs)
{
  auto fdn = std::make_unique<FeedbackDelayNetwork>();
  fdn->setup(1000.0f, 0.5f);
  fdn->buildMatrix(1, 1.0f, 0.5f, makeTable(1));
  for (size_t i = 0; i < nDelay; ++i) {
    fdn->lowpass.gTarget[i] = fdn->lowpass.g[i] = 2.0f;
    fdn->lowpass.kTarget[i] = fdn->lowpass.k[i] = 1.4f;
    fdn->highpass.gTarget[i] = fdn->highpass.g[i] = 0.01f;
    fdn->highpass.kTarget[i] = fdn->highpass.k[i] = 1.4f;
    // Lines with i % 5 equal to 0 ask for a frequency of 0 and get the longest delay. The others
    // get 1000 / (overtone * 100), from 10 down to 2.5 samples.
    fdn->setDelayTarget(i, 1000.0f, float(i % 5), 100.0f); // 0 to 10 samples
  }
  fdn->setDelayTimesToTargets();
  SomeDSP::Pcg64 rng(3);
  size_t nonzero = 0;
  for (size_t n = 0; n < 400; ++n) {
    if (n == 100) fdn->buildMatrix(2, 1.0f, 0.9f, makeTable(2));
    if (n == 200) fdn->clear();
    // This rebuild comes one sample after the clear, so a sum prepared ahead with the old matrix
    // would show up here.
    if (n == 201) fdn->buildMatrix(3, 0.5f, 0.2f, makeTable(3));
    if (n == 300) fdn->clearByWiping();
    // Taken after any rebuild or clear but before process, which replaces these outputs with the
    // new ones.
    const LineArray prev = fdn->currentOutput();
    const float x = n % 50 < 5 ? SomeDSP::uniformFloat(rng) - 0.5f : 0.0f;
    const float feedback = n < 250 ? 0.9f : -0.7f;
    fdn->process(x, feedback, 0.5f);
    for (size_t i = 0; i < nDelay; ++i) {
      float acc = 0.0f;
      for (size_t j = 0; j < nDelay; ++j) acc += fdn->matrix[i][j] * prev[j];
      ASSERT_EQ(fdn->ringSample(i, 0), acc * feedback + x) << "sample " << n << " line " << i;
    }
    for (float v : prev) nonzero += v != 0.0f;
  }
  EXPECT_GT(nonzero, 64u * 200u);
}

// Each sample reuses the last read of a line whose whole delay stayed put; forgetting those
// reads every sample must change nothing, through glides, the longest delay, wraps and clears.
TEST(FeedbackDelayNetwork, ReusedReadsSoundExactlyLikeFreshOnes)
{
  auto make = [] {
    auto fdn = std::make_unique<FeedbackDelayNetwork>();
    fdn->setup(1000.0f, 0.2f); // rings of 202 slots
    fdn->buildMatrix(4, 1.0f, 0.5f, makeTable(4));
    for (size_t i = 0; i < nDelay; ++i) {
      fdn->lowpass.gTarget[i] = fdn->lowpass.g[i] = 2.0f;
      fdn->lowpass.kTarget[i] = fdn->lowpass.k[i] = 1.4f;
      fdn->highpass.gTarget[i] = fdn->highpass.g[i] = 0.01f;
      fdn->highpass.kTarget[i] = fdn->highpass.k[i] = 1.4f;
    }
    // At no more than 0.3 samples per step, the whole part of a gliding delay stays put for
    // several samples while its fraction moves, so held reads are used during glides too.
    fdn->interpRate = 0.3f;
    return fdn;
  };
  auto reused = make(), fresh = make();
  auto setDelays = [&](float hz) {
    for (auto *fdn : {reused.get(), fresh.get()})
      for (size_t i = 0; i < nDelay; ++i) // line 0 at the longest delay, then shorter ones
        fdn->setDelayTarget(i, 1000.0f, i == 0 ? 1e-9f : float(i % 9 + 1), hz);
  };
  SomeDSP::Pcg64 rng(9);
  setDelays(20.0f);
  size_t nonzero = 0;
  for (size_t n = 0; n < 3000; ++n) {
    if (n == 700) setDelays(35.0f); // glides through many whole-sample steps
    if (n == 1500) {
      reused->clear();
      fresh->clear();
      setDelays(11.0f);
    }
    if (n == 2200) {
      reused->clearByWiping();
      fresh->clearByWiping();
      setDelays(60.0f);
    }
    const float x = n % 300 < 3 ? SomeDSP::uniformFloat(rng) - 0.5f : 0.0f;
    // Only this network drops its held reads, and it does so before each process call; everything
    // else is done to both alike.
    fresh->forgetHeldReads();
    const float a = reused->process(x, 0.95f, 0.5f);
    const float b = fresh->process(x, 0.95f, 0.5f);
    ASSERT_EQ(a, b) << "sample " << n;
    // Comparing every line as well catches a difference that the single output sample might hide.
    ASSERT_EQ(reused->currentOutput(), fresh->currentOutput()) << "sample " << n;
    nonzero += a != 0.0f;
  }
  EXPECT_GT(nonzero, 2500u);
}

TEST(FeedbackDelayNetwork, GlideIsRateLimited)
{
  auto fdn = std::make_unique<FeedbackDelayNetwork>();
  fdn->setup(1000.0f, 4.0f);
  fdn->interpRate = 0.25f;
  fdn->interpKp = 1.0f;
  // From a delay of 0, a limit of 0.25 per sample takes 100 / 0.25 = 400 steps. As 0.25 is exact
  // in binary, the count can be tested for equality. The bound of 1000 ends the loop should the
  // glide never arrive.
  fdn->delayTarget.fill(100.0f);
  size_t steps = 0;
  while (fdn->delayTime[0] < 100.0f && steps < 1000) {
    fdn->process(0.0f, 0.0f, 1.0f);
    ++steps;
  }
  EXPECT_EQ(steps, 400u);
}

// Envelope tables: each interpolation checked against its defining property.
TEST(ModEnvelope, TablesFollowTheirInterpolation)
{
  SomeDSP::Pcg64 rng(3);
  float points[128];
  // Zeros are mixed in among the random values, giving flat runs and sharp turns for the cubic
  // case.
  for (auto &p : points) p = SomeDSP::uniformFloat(rng) < 0.2f ? 0.0f : SomeDSP::uniformFloat(rng);
  points[10] = points[11] = points[12] = 1.0f; // a plateau, where a cubic would overshoot

  auto env = std::make_unique<ModEnvelope>();
  for (int type : {ModEnvelope::step, ModEnvelope::linear, ModEnvelope::pchip}) {
    env->setPoints(type, [&](int i) { return points[i]; });
    env->buildTable(0);
    const auto &table = env->tables[0];
    EXPECT_EQ(table[ModEnvelope::tableSize], 0.0f);
    for (size_t k = 0; k < ModEnvelope::tableSize; ++k) {
      // The table spans 129 segments in 1024 entries: k = 512 gives x = 64.5, halfway between
      // points 64 and 65. The last entries reach i = 128, so point must also answer for index 129.
      const float x = float(129.0 * double(k) / 1024.0);
      const int i = int(x);
      const float fr = x - float(i);
      const float y1 = env->point(i), y2 = env->point(i + 1);
      if (type == ModEnvelope::step) {
        ASSERT_EQ(table[k], y1) << k;
      } else if (type == ModEnvelope::linear) {
        ASSERT_FLOAT_EQ(table[k], y1 + fr * (y2 - y1)) << k;
      } else {
        ASSERT_GE(table[k], std::fmin(y1, y2) - 1e-6f) << k; // never overshoots its neighbours
        ASSERT_LE(table[k], std::fmax(y1, y2) + 1e-6f) << k;
        ASSERT_GE(table[k], -1.0f);
        ASSERT_LE(table[k], 1.0f);
      }
    }
    // Point 127 is forced to 0, so everything from x = 127 on is 0.
    for (size_t k = size_t(std::ceil(127.0 * 1024.0 / 129.0)); k <= 1024; ++k)
      EXPECT_EQ(table[k], 0.0f) << k;
  }
}

TEST(ModEnvelope, ConstantCurveHoldsThenFalls)
{
  auto env = std::make_unique<ModEnvelope>();
  env->setPoints(ModEnvelope::linear, [](int) { return 1.0f; });
  env->reset();
  // Each of the 129 segments lasts 100 steps. The fall runs from point 126, near step 12600, to
  // point 127. The first table entry past that is 1009, near step 12711, hence the loose bounds of
  // 12550 and 12720.
  env->noteOn(1.0f, 12900.0f); // 12900 steps
  for (int n = 1; n <= 12900; ++n) {
    const float v = env->process();
    if (n < 12550) {
      ASSERT_FLOAT_EQ(v, 1.0f) << n;
    }
    if (n >= 12720) {
      ASSERT_LE(v, 1e-6f) << n;
    }
  }
  EXPECT_EQ(env->process(), 0.0f); // past the end stays 0

  // 0.00001 s at 12900 Hz is 0.129 of a step, which becomes a length of 0 and must give silence.
  env->noteOn(0.00001f, 12900.0f); // shorter than a sample
  EXPECT_EQ(env->length, 0u);
  EXPECT_EQ(env->process(), 0.0f);
}

TEST(ModEnvelope, CurveChangeArrivesOverTheRefreshPeriod)
{
  auto env = std::make_unique<ModEnvelope>();
  env->setPoints(ModEnvelope::step, [](int) { return 1.0f; });
  env->reset();
  env->noteOn(100.0f, 1000.0f); // long, so the position hardly moves
  // Runs past one refresh period of 512 samples, so the first curve has fully arrived before it is
  // changed.
  for (int n = 0; n < 700; ++n) {
    env->refresh();
    env->process();
  }
  env->setPoints(ModEnvelope::step, [](int) { return 0.25f; });
  float previous = env->process();
  EXPECT_FLOAT_EQ(previous, 1.0f);
  float largestStep = 0;
  int settledAt = -1;
  for (int n = 0; n < 1100; ++n) {
    env->refresh();
    const float v = env->process();
    largestStep = std::fmax(largestStep, std::fabs(v - previous));
    if (settledAt < 0 && v == 0.25f) settledAt = n;
    previous = v;
  }
  // The change of 0.75 is spread over 512 samples, about 0.00146 each, with 1% left for rounding.
  // Arrival takes at least one such period, and up to about two if the edit falls just after a
  // period began.
  EXPECT_LE(largestStep, 0.75f / 512.0f * 1.01f);
  EXPECT_GT(settledAt, 511);
  EXPECT_LT(settledAt, 1030);
}

namespace {
// The tremolo's formula taken in full every sample, to hold its zero-mix shortcut to the bits.
struct FullTremolo {
  // Supplies the state, setup and clear; only the per-sample step is replaced, so both versions
  // can be compared field by field.
  Tremolo t;
  float process(float y, float x, float kp, float delayOffset, float delaySamples, float depth,
                float mix)
  {
    t.mod1 += kp * (x - t.mod1);
    t.mod2 += kp * (t.mod1 - t.mod2);
    t.offset += t.offsetKp * (delayOffset - t.offset);
    const size_t size = t.buffer.size();
    float d = (t.offset + t.mod2) * delaySamples;
    // Written as a negated test so that NaN, for which every comparison is false, also becomes 0
    // before the conversion to an index.
    if (!(d >= 0.0f)) d = 0.0f;
    if (d > float(size - 1)) d = float(size - 1);
    const size_t n = std::min(size_t(d), size - 1);
    const float fr = d - float(n);
    const size_t w = size_t(t.writeIndex);
    // The write comes before the reads, so a delay of 0 returns the current sample.
    t.buffer[w] = y;
    // Steps back around the ring: with 102 slots, w = 5 and n = 7 give i0 = 100, and i1 = 99 is
    // one sample older.
    const size_t i0 = w >= n ? w - n : w + size - n;
    const size_t i1 = i0 == 0 ? size - 1 : i0 - 1;
    const float r0 = t.buffer[i0];
    const float r1 = t.buffer[i1];
    t.writeIndex = w + 1 >= size ? 0 : w + 1;
    const float delayed = r0 + fr * (r1 - r0);
    const float gain = 1.0f + depth * (t.mod2 - 1.0f);
    // A mix of 0 does not always leave y alone: zero times an infinite wet term is NaN, and adding
    // +0 turns -0 into +0.
    return y + mix * (gain * delayed - y);
  }
};
} // namespace

// With the mix at zero the wet term is skipped while it cannot matter. Zeros of either sign,
// a history or a gain large enough to overflow the wet term, and non-finite samples must still
// come out as the whole formula has them.
TEST(Tremolo, ZeroMixGivesTheBitsOfTheWholeFormula)
{
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char *name;
    std::vector<float> y;
    float depth, mix;
  };
  const Case cases[] = {
    {"ordinary", {0.3f, -0.2f, 0.7f, 1e-3f, -0.9f}, 0.5f, 0.0f},
    {"signed zeros", {-0.0f, 0.0f, 0.5f, -0.0f, -0.25f, 0.0f, -0.0f}, 0.5f, -0.0f},
    {"huge history", {1e35f, -3e38f, 0.5f, 0.25f, 1e-30f, -0.5f}, 3.0f, 0.0f},
    {"huge gain", {1e29f, 0.5f, -1e29f, 0.25f}, 1e12f, 0.0f},
    {"not finite", {0.5f, inf, 0.25f, nan, -inf, 0.125f}, 0.5f, 0.0f},
    {"subnormal", {1e-40f, -1e-41f, 0.5f, -1e-40f}, 0.5f, 0.0f},
  };
  // As the engine runs it (subnormals flushed) and as plain arithmetic has it.
  for (const bool flush : {true, false}) {
    // The optional lets the scoped mode start only for the flushing pass and end with that pass.
    std::optional<SomeDSP::ScopedNoDenormals> mode;
    if (flush) mode.emplace();
    for (const Case &c : cases) {
      Tremolo fast;
      FullTremolo full;
      for (Tremolo *t : {&fast, &full.t}) {
        t->setup(1000.0f, 0.1f);
        t->clear(0.2f);
      }
      // Each sample is read back at several delays, the current slot among them.
      for (int n = 0; n < 400; ++n) {
        const float y = c.y[size_t(n) % c.y.size()];
        const float x = float(n % 7) * 0.1f;
        const float delay = float(n % 5) * 7.0f;
        const float a = fast.process(y, x, 0.3f, 0.2f, delay, c.depth, c.mix);
        const float b = full.process(y, x, 0.3f, 0.2f, delay, c.depth, c.mix);
        // Bits are compared because == takes 0 and -0 as equal and a NaN as different from itself.
        ASSERT_EQ(SomeDSP::bitsOf(a), SomeDSP::bitsOf(b))
          << c.name << (flush ? ", flushing" : "") << ", sample " << n << ": " << a << " vs " << b;
      }
      // Skipping the wet term must not skip the state: the samples still have to be stored and the
      // index moved on, or a later nonzero mix would read a wrong history.
      EXPECT_EQ(fast.writeIndex, full.t.writeIndex) << c.name;
      EXPECT_EQ(
        0,
        std::memcmp(fast.buffer.data(), full.t.buffer.data(), fast.buffer.size() * sizeof(float)))
        << c.name;
      // A clear forgets the huge history: the shortcut applies again.
      fast.clear(0.2f);
      full.t.clear(0.2f);
      for (int n = 0; n < 50; ++n)
        ASSERT_EQ(SomeDSP::bitsOf(fast.process(0.5f, 0.1f, 0.3f, 0.2f, 3.0f, c.depth, c.mix)),
                  SomeDSP::bitsOf(full.process(0.5f, 0.1f, 0.3f, 0.2f, 3.0f, c.depth, c.mix)))
          << c.name << " after a clear, sample " << n;
    }
  }
}

TEST(Tremolo, MixZeroPassesDryAndDelayStaysInBuffer)
{
  Tremolo tremolo;
  tremolo.setup(1000.0f, 0.1f);
  EXPECT_EQ(tremolo.buffer.size(), 102u);
  tremolo.clear(0.1f);
  SomeDSP::Pcg64 rng(1);
  for (int n = 0; n < 500; ++n) {
    const float y = SomeDSP::uniformFloat(rng);
    // The delay of 1e9 is far beyond the 102 slots and depth is 10, yet with the mix at 0 the
    // input must come back exactly.
    EXPECT_EQ(tremolo.process(y, 5.0f, 0.5f, 0.1f, 1e9f, 10.0f, 0.0f), y);
  }
  // Depth 0, mix 1, offset 1 of a 3-sample delay, no modulation: the dry signal 3 samples late.
  tremolo.clear(1.0f);
  std::vector<float> out;
  out.reserve(20);
  for (int n = 0; n < 20; ++n)
    out.push_back(tremolo.process(n == 5 ? 1.0f : 0.0f, 0.0f, 1.0f, 1.0f, 3.0f, 0.0f, 1.0f));
  // The impulse enters at sample 5 and leaves at 5 + 3 = 8. Full mix cancels the dry part, so
  // sample 5 itself is 0.
  for (int n = 0; n < 20; ++n) EXPECT_EQ(out[size_t(n)], n == 8 ? 1.0f : 0.0f) << n;

  // Nonsense delay values land on a bound, never outside the buffer.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (float delay : {nan, 1e30f, -1e30f}) {
    for (int n = 0; n < 10; ++n)
      EXPECT_TRUE(std::isfinite(tremolo.process(1.0f, 0.5f, 0.5f, 0.1f, delay, 1.0f, 1.0f)));
    EXPECT_LT(tremolo.writeIndex, tremolo.buffer.size());
  }
}
