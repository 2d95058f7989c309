// SPDX-License-Identifier: GPL-3.0-or-later
// The wide builds of the line kernels against the portable one: same inputs, same bits, both
// kernel by kernel on awkward inputs and for a whole phrase through the engine.
#include "common/dsp/cpu.hpp"
#include "common/dsp/random.hpp"
#include "enginefixture.hpp"
#include "source/dsp/fdnkernels.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <vector>

using namespace Steinberg::Synth;
using namespace VantrelTest;
using SomeDSP::SimdLevel;
namespace PID = Steinberg::Synth::ParameterID;

namespace {

// Restores the default choice however a test ends.
struct KernelLimit {
  // The limit outlives the call that sets it and is shared by later kernel selections, hence the
  // guard object.
  explicit KernelLimit(SimdLevel level) { setLineKernelLimit(level); }
  // This lifts the cap to the highest level instead of restoring the previous one, so an inner
  // KernelLimit would cancel an outer one when it ends.
  ~KernelLimit() { setLineKernelLimit(SimdLevel::avx512); }
};

// Every level this processor runs above the portable one.
std::vector<SimdLevel> wideLevels()
{
  std::vector<SimdLevel> levels;
  for (SimdLevel level : {SimdLevel::avx2, SimdLevel::avx512}) {
    KernelLimit limit(level);
    // Only an exact match counts: a processor that stops at AVX2 cannot answer the second probe
    // with avx512, so that level is left out.
    if (selectLineKernels().level == level) levels.push_back(level);
  }
  return levels;
}

// Comparing bytes tells -0 from +0 and accepts a NaN with the same pattern, neither of which == on
// floats does.
bool sameBits(const float *a, const float *b, size_t n)
{
  return std::memcmp(a, b, n * sizeof(float)) == 0;
}

// Inputs for one call of each kernel; copies of it go through each build.
struct KernelCase {
  std::vector<float> column = std::vector<float>(nDelay * nDelay);
  std::vector<float> prev = std::vector<float>(nDelay);
  std::vector<float> x = std::vector<float>(nDelay);
  std::vector<float> delayTime = std::vector<float>(nDelay);
  std::vector<float> delayTarget = std::vector<float>(nDelay);
  std::vector<float> ring;
  std::vector<int32_t> heldAge = std::vector<int32_t>(nDelay);
  std::vector<int32_t> age = std::vector<int32_t>(nDelay);
  std::vector<float> fraction = std::vector<float>(nDelay);
  std::vector<float> heldRead = std::vector<float>(nDelay);
  std::vector<float> svf[14]; // ic1eq, ic2eq, g, k, gTarget, kTarget, den of each bank
  int32_t length = 0, writeSlot = 0, valid = 0;
  float sum = 0.0f;
  bool moved = false, glided = false;

  // The values come from one generator in a fixed order, so equal seeds build equal cases. Adding
  // a draw in the middle changes what follows it.
  explicit KernelCase(uint32_t seed)
  {
    SomeDSP::Pcg64 rng(seed);
    auto u = [&](float lo, float hi) { return lo + (hi - lo) * SomeDSP::uniformFloat(rng); };
    length = 50 + int32_t(seed % 7);
    writeSlot = int32_t(seed % uint32_t(length));
    // Seeds divisible by 3 get a full ring, the others a partly filled one: seed 9 gives length 52
    // and valid 52, seed 10 gives length 53 and valid 10.
    valid = seed % 3 == 0 ? length : int32_t(seed % uint32_t(length));
    ring.resize(size_t(length) * nDelay);
    for (auto &v : ring) v = u(-1.0f, 1.0f);
    for (auto &v : column) v = u(-0.3f, 0.3f);
    for (size_t i = 0; i < nDelay; ++i) {
      prev[i] = u(-2.0f, 2.0f);
      x[i] = u(-1.0f, 1.0f);
      // The range reaches past both ends of the ring on purpose, so the kernels have to clamp.
      delayTime[i] = u(-2.0f, float(length) + 3.0f);
      delayTarget[i] = u(0.0f, float(length));
    }
    // Delays off the ring, on whole slots, at the edges and NaN; tiny differences.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float edge[] = {nan,
                          -0.0f,
                          0.0f,
                          -5.0f,
                          1e30f,
                          float(length - 1),
                          float(length - 2),
                          float(valid),
                          float(valid - 1) + 0.5f,
                          3.0f};
    for (size_t i = 0; i < std::size(edge); ++i) delayTime[i * 5] = edge[i];
    delayTarget[3] = nan;
    for (size_t i = 0; i < nDelay; ++i) {
      // Held reads at the current whole delay for some lines, stale or none for others.
      const float d = std::isnan(delayTime[i]) ? 0.0f : delayTime[i];
      // The clamp comes before the conversion because casting NaN or 1e30 to an integer is
      // undefined. With length 51, 1e30 becomes 50.
      const int32_t n = int32_t(std::fmin(std::fmax(d, 0.0f), float(length - 1)));
      heldAge[i] = i % 3 == 0 ? -1 : i % 3 == 1 ? n : n + 1;
      heldRead[i] = u(-1.0f, 1.0f);
    }
    prev[9] = 1e-30f;
    for (size_t b = 0; b < 14; ++b) {
      svf[b].resize(nDelay);
      // The first two vectors of each bank are filter states and take both signs; the coefficients
      // stay between 0 and 3.
      for (auto &v : svf[b]) v = b % 7 < 2 ? u(-1.0f, 1.0f) : u(0.0f, 3.0f);
    }
    svf[2][11] = svf[4][11]; // settled lines
    svf[10][12] = svf[12][12];
  }

  // Bank 0 starts at svf[0] and bank 1 at svf[7]. The pointers refer to this case's own vectors,
  // so the filters update the state that is compared later.
  SvfLines bank(size_t b)
  {
    auto *v = svf + 7 * b;
    return {v[0].data(), v[1].data(), v[2].data(), v[3].data(),
            v[4].data(), v[5].data(), v[6].data()};
  }

  // Chains the kernels so that each result feeds the next, and leaves the changed state in place
  // for a further call. A single differing bit therefore tends to spread instead of staying
  // hidden.
  void run(const LineKernels &k, float feedback, float kp)
  {
    std::vector<float> acc(nDelay), mixed(nDelay), row(nDelay);
    sum = k.mixSum(column.data(), prev.data(), acc.data());
    k.finishMix(acc.data(), feedback, x[0], mixed.data(), row.data());
    // row is local and not compared, so it is folded into mixed, which becomes prev.
    for (size_t i = 0; i < nDelay; ++i) mixed[i] += row[i] * 0.5f;
    prev = mixed;
    const LineRead read{
      delayTime.data(), delayTarget.data(), 0.7f,  0.3f,           ring.data(),
      length,           writeSlot,          valid, heldAge.data(), heldRead.data(),
      age.data(),       fraction.data(),    false};
    glided = k.read(read, x.data());
    // Again on the delays just found, without the glide, a slot later.
    LineRead again = read;
    // Takes the path without the glide, using the held reads the first call left behind. Only the
    // copy's write slot moves; the case keeps its own.
    again.settled = true;
    again.writeSlot = (writeSlot + 1) % length;
    std::vector<float> y(nDelay);
    k.read(again, y.data());
    // y is folded in at half weight so that the second read also reaches the compared x.
    for (size_t i = 0; i < nDelay; ++i) x[i] += mixed[i] + 0.5f * y[i];
    moved = k.filter(bank(0), bank(1), x.data(), kp);
    k.filterSettled(bank(0), bank(1), x.data()); // on the denominators just stored
  }

  // Compares the state and flags that run() leaves behind; column, ring and delayTarget are not
  // checked. Floats go through sameBits because NaN inputs would make an ordinary comparison fail.
  bool operator==(const KernelCase &o) const
  {
    bool same = sameBits(&sum, &o.sum, 1) && sameBits(prev.data(), o.prev.data(), nDelay)
      && sameBits(x.data(), o.x.data(), nDelay)
      && sameBits(delayTime.data(), o.delayTime.data(), nDelay)
      && sameBits(heldRead.data(), o.heldRead.data(), nDelay) && heldAge == o.heldAge
      && age == o.age && sameBits(fraction.data(), o.fraction.data(), nDelay);
    same = same && moved == o.moved && glided == o.glided;
    for (size_t b = 0; b < 14; ++b) same = same && sameBits(svf[b].data(), o.svf[b].data(), nDelay);
    return same;
  }
};

// A phrase with a restart, a glide, overlapping notes and a release tail.
std::vector<float> renderPhrase(SimdLevel limitTo, SimdLevel &used)
{
  // The limit must be in place before the fixture is built, so that the voice's network is set up
  // under it.
  KernelLimit limit(limitTo);
  EngineFixture f(16000.0);
  // Hands back the level really in use, so that callers can check it.
  used = f.voice().fdn.kernelLevel();
  f.set(PID::fdnSeed, 3);
  f.set(PID::resetAtNoteOn, 1);
  f.set(PID::modEnvelopeToFdnPitch, -3.0);
  f.set(PID::modEnvelopeToFdnLowpassCutoff, 20.0);
  f.set(PID::fdnOvertoneRandomness, 0.1);
  f.set(PID::fdnFeedback, 0.98);
  // At 16 kHz, 0.05 s is 800 frames, or five of the 160-frame blocks below.
  f.set(PID::slideTimeSecond, 0.05);
  f.set(PID::gateReleaseSecond, 0.3);
  f.engine->reset();
  std::vector<float> all;
  for (size_t b = 0; b < 60; ++b) {
    if (b == 0) f.noteOn(1, 57, 0, 0.8f);
    if (b == 15) f.noteOn(2, 64, 31);
    // Note 2 restarts the voice; with the restart switched off here, note 3 slides instead.
    if (b == 22) f.set(PID::resetAtNoteOn, 0);
    if (b == 25) f.noteOn(3, 45, 5);
    // Releasing note 3 hands the voice back to note 2, and releasing that one to note 1. The last
    // release leaves 18 blocks, 0.18 s, within the 0.3 s release setting.
    if (b == 35) f.noteOff(3);
    if (b == 40) f.noteOff(2, 100);
    if (b == 42) f.noteOff(1);
    const auto &out = f.render(160);
    all.insert(all.end(), out.begin(), out.end());
  }
  return all;
}

} // namespace

TEST(LineKernels, LimitSelectsThePortableBuild)
{
  KernelLimit limit(SimdLevel::baseline);
  EXPECT_EQ(selectLineKernels().level, SimdLevel::baseline);
  // Comparing addresses shows that the portable table itself is chosen, not another one reporting
  // the same level.
  EXPECT_EQ(&selectLineKernels(), &portableLineKernels);
  FeedbackDelayNetwork fdn;
  fdn.setup(100.0f, 0.1f);
  EXPECT_EQ(fdn.kernelLevel(), SimdLevel::baseline);
}

TEST(LineKernels, EveryBuildMatchesThePortableOneOnAwkwardInputs)
{
  // Runs before this test sets its own limit, because the probes inside lift the cap when they
  // end.
  const auto levels = wideLevels();
  if (levels.empty()) GTEST_SKIP() << "this processor runs only the portable kernels";
  for (SimdLevel level : levels) {
    KernelLimit limit(level);
    const LineKernels &wide = selectLineKernels();
    // Lengths repeat every 7 seeds and full rings every 3, so 21 consecutive seeds already pair
    // each length with both a full and a partial ring.
    for (uint32_t seed = 1; seed <= 24; ++seed) {
      KernelCase portable(seed), dispatched(seed);
      // State carries over between the steps, and the last one switches the feedback to -1.
      for (int step = 0; step < 3; ++step) {
        const float feedback = step == 2 ? -1.0f : 0.97f;
        portable.run(portableLineKernels, feedback, 0.2f);
        dispatched.run(wide, feedback, 0.2f);
        ASSERT_TRUE(portable == dispatched)
          << "level " << int(level) << " seed " << seed << " step " << step;
      }
    }
  }
}

TEST(LineKernels, PhraseRendersTheSameBitsThroughEveryBuild)
{
  const auto levels = wideLevels();
  if (levels.empty()) GTEST_SKIP() << "this processor runs only the portable kernels";
  SimdLevel used;
  const auto portable = renderPhrase(SimdLevel::baseline, used);
  ASSERT_EQ(used, SimdLevel::baseline);
  ASSERT_TRUE(allFinite(portable));
  // Silence would match in every build, so the phrase must be audible for the comparison to mean
  // something.
  ASSERT_GT(peakAbs(portable), 1e-3);
  for (SimdLevel level : levels) {
    const auto wide = renderPhrase(level, used);
    // Without this check, a fallback to the portable kernels would compare them with themselves
    // and pass.
    ASSERT_EQ(used, level);
    ASSERT_EQ(wide.size(), portable.size());
    // Going sample by sample lets a failure name the first sample that differs.
    for (size_t n = 0; n < wide.size(); ++n)
      ASSERT_TRUE(sameBits(&wide[n], &portable[n], 1))
        << "level " << int(level) << " sample " << n << ": " << wide[n] << " vs " << portable[n];
  }
}
