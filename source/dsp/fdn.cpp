// SPDX-License-Identifier: GPL-3.0-or-later
#include "fdn.hpp"

#include "common/dsp/filter.hpp"
#include "common/dsp/floatbits.hpp"

#include <algorithm>
#include <cmath>

namespace Steinberg {
namespace Synth {

using SomeDSP::epsilon23;

size_t FeedbackDelayNetwork::ringLengthFor(float sampleRate, float maxDelaySecond,
                                           double reachSamples)
{
  const double ceiling =
    std::max(std::floor(double(sampleRate) * double(maxDelaySecond)) + 2.0, 4.0);
  // Reads go one slot past the delay, and a ring of length L holds delays up to L - 1.
  if (!(reachSamples >= 0.0) || !(std::ceil(reachSamples) + 2.0 < ceiling)) return size_t(ceiling);
  // Whole 2 MiB pages of the interleaved rings: 8192 slots.
  constexpr size_t pageSlots = SomeDSP::LargeBuffer::alignment / (nDelay * sizeof(float));
  constexpr double page = double(pageSlots);
  const double len = std::ceil((std::ceil(reachSamples) + 2.0) / page) * page;
  return size_t(std::min(len, ceiling));
}

void FeedbackDelayNetwork::setup(float sampleRate, float maxDelaySecond, double reachSamples)
{
  length = ringLengthFor(sampleRate, maxDelaySecond, reachSamples);
  kernels = &selectLineKernels();
  mixReady = false;
  try {
    delayBuffer.allocate(nDelay * length); // the old rings go first
  } catch (...) {
    // Left consistent (the shortest rings) for whoever catches the failure.
    length = 4;
    delayBuffer.allocate(nDelay * length);
    writeIndex = 0;
    written = length;
    clear();
    throw;
  }
  writeIndex = 0;
  written = length; // a fresh ring is all zeros: every slot is valid
  clear();
}

// O(1) in the rings: they are not zeroed, their count of valid slots is. Reads beyond the
// count give 0, exactly what zeroed rings would hold, so a restart never touches ~90 MB.
void FeedbackDelayNetwork::clear() noexcept
{
  for (auto &half : lineOutput) half.fill(0.0f);
  mixReady = false;
  forgetHeldReads();
  period.fill(0.0f);
  loopFromValid = false;
  delayTarget.fill(0.0f);
  delayTime.fill(0.0f);
  delaysSettled = false;
  written = 0;
  lowpass.clear();
  highpass.clear();
}

bool FeedbackDelayNetwork::takeRing(RingGrower &grower, size_t ringLength) noexcept
{
  if (!grower.exchange(delayBuffer, length, ringLength)) return false;
  writeIndex = 0;
  clear();
  return true;
}

void FeedbackDelayNetwork::clearByWiping()
{
  clear();
  delayBuffer.zero();
  forgetHeldReads();
  written = length;
}

void FeedbackDelayNetwork::buildMatrix(uint32_t seed, float identityAmount, float randomizeRatio,
                                       const GaussianTable &gaussianTable) noexcept
{
  SomeDSP::Pcg64 rng(seed);
  SomeDSP::NormalDistribution normal(0.0f, 1.0f);

  for (size_t i = 0; i < nDelay; ++i) {
    matrix[i].fill(0.0f);
    matrix[i][i] = 1.0f;
  }

  // Product of 64 Householder reflections, reflection j acting on the leading 64 - j rows.
  LineArray v{};
  for (size_t j = 0; j < nDelay; ++j) {
    const size_t n = nDelay - j;
    v[0] = 1.0f;
    for (size_t l = 1; l < n; ++l) {
      const float t = gaussianTable[j][l];
      const float r = normal(rng);
      v[l] = identityAmount * (t + randomizeRatio * (r - t));
    }
    float s = 0.0f;
    for (size_t m = 0; m < n; ++m) s += v[m] * v[m];
    v[0] = 1.0f + std::sqrt(s);
    const float d = std::sqrt((s - 1.0f + v[0] * v[0]) / 2.0f);
    for (size_t m = 0; m < n; ++m) v[m] /= d;

    kernels->reflect(matrix[0].data(), v.data(), n);
  }

  for (size_t i = 0; i < nDelay; ++i)
    for (size_t j = 0; j < nDelay; ++j) column[j][i] = matrix[i][j];
  mixReady = false;
}

namespace {
inline float clampDelay(float d, float maxDelay)
{
  if (!(d >= 0.0f)) return 0.0f; // NaN too
  return d > maxDelay ? maxDelay : d;
}
inline float atLeastEpsilon(float x) { return x >= epsilon23 ? x : epsilon23; } // NaN too
} // namespace

void FeedbackDelayNetwork::setDelayTarget(size_t line, float sampleRate, float overtone,
                                          float hz) noexcept
{
  delaysSettled = false;
  period[line] = sampleRate / (atLeastEpsilon(overtone) * atLeastEpsilon(hz));
  delayTarget[line] = clampDelay(period[line] - loopDelay[line], float(length - 1));
}

void FeedbackDelayNetwork::setDelayTargets(float sampleRate, const LineArray &overtone,
                                           float hz) noexcept
{
  delaysSettled = false;
  const float f = atLeastEpsilon(hz);
  const float maxDelay = float(length - 1);
  for (size_t i = 0; i < nDelay; ++i) {
    period[i] = sampleRate / (atLeastEpsilon(overtone[i]) * f);
    delayTarget[i] = clampDelay(period[i] - loopDelay[i], maxDelay);
  }
}

namespace {
// Phase lag of the trapezoidal lowpass 1 / (s^2 + k s + 1) at s = j w (w relative to its
// cutoff), up to the quarter turn it has at the cutoff. Beyond the cutoff a line hardly rings
// at its own frequency, and a delay that made up the whole half turn would move it far off.
// The highpass leads by the lowpass's lag at 1 / w.
inline double filterLag(double w, double k)
{
  return w < 1.0 ? std::atan2(k * w, 1.0 - w * w) : 0.5 * SomeDSP::pi;
}
} // namespace

// A line's loop: its read at delay d, its lowpass and highpass, then one sample before the
// mix reaches its next write. It rings where the loop's phase turns by whole cycles, so the
// line's delay is its period less one sample and less the filters' phase delay there. The
// linear interpolation's own phase delay is left: at the period p it differs from the
// fraction by about (2 pi / p)^2 / 60 of a sample at most, 0.1 cent at p = 21.
void FeedbackDelayNetwork::updateLoopDelays() noexcept
{
  const float maxDelay = float(length - 1);
  for (size_t i = 0; i < nDelay; ++i) {
    const float from[5] = {period[i], lowpass.gTarget[i], lowpass.kTarget[i], highpass.gTarget[i],
                           highpass.kTarget[i]};
    bool same = loopFromValid;
    for (size_t j = 0; j < 5; ++j) {
      same = same && SomeDSP::sameBits(from[j], loopFrom[j][i]);
      loopFrom[j][i] = from[j];
    }
    if (same) continue; // loopDelay and delayTarget already follow from these
    const double p = double(period[i]);
    const double w = p > 2.0 ? SomeDSP::twopi / p : SomeDSP::pi; // NaN too
    const double t = std::tan(0.5 * w); // bilinear frequency, times the cutoff's
    const double lag = filterLag(t / double(lowpass.gTarget[i]), double(lowpass.kTarget[i]));
    const double lead = filterLag(double(highpass.gTarget[i]) / t, double(highpass.kTarget[i]));
    // Above the host's Nyquist (a period under 4) a line is not heard; the mend fades out
    // toward the network's, so lines pushed past it keep their delays as they were.
    const double fade = p >= 4.0 ? 1.0 : p > 2.0 ? 0.5 * (p - 2.0) : 0.0;
    loopDelay[i] = float((1.0 + (lag - lead) / w) * fade);
    const float target = clampDelay(period[i] - loopDelay[i], maxDelay);
    if (!SomeDSP::sameBits(target, delayTarget[i])) {
      delayTarget[i] = target;
      delaysSettled = false;
    }
  }
  loopFromValid = true;
}

void FeedbackDelayNetwork::setFilters(const NetworkFilterSettings &settings, float sampleRate,
                                      float noteHz, float lowpassMul, float highpassMul,
                                      bool resetCurrent) noexcept
{
  filtersSettled = false; // the next sample smooths and looks again
  auto clampQ = [](double q) {
    if (!(q >= 0.01)) return 0.01; // NaN too
    return q > 0.70710677 ? 0.70710677 : q;
  };
  const NetworkFilterSide &lp = settings.lowpass;
  const NetworkFilterSide &hp = settings.highpass;

  for (size_t i = 0; i < nDelay; ++i) {
    const double di = double(i);
    const double lc = lp.cutoffSemi + di * lp.cutoffSlope + lp.cutoffOffsetSemi[i];
    lowpass.gTarget[i] = SomeDSP::prewarp(
      SomeDSP::keyFollowCutoff(sampleRate, noteHz, lc, lp.keyFollow) * double(lowpassMul));
    lowpass.kTarget[i] = float(1.0 / clampQ(lp.q + di * lp.qSlope + lp.qOffset[i]));

    const double hc = hp.cutoffSemi + di * hp.cutoffSlope + hp.cutoffOffsetSemi[i];
    highpass.gTarget[i] = SomeDSP::prewarp(
      SomeDSP::keyFollowCutoff(sampleRate, noteHz, hc, hp.keyFollow) * double(highpassMul));
    highpass.kTarget[i] = float(1.0 / clampQ(hp.q + di * hp.qSlope + hp.qOffset[i]));
  }
  if (resetCurrent) {
    lowpass.g = lowpass.gTarget;
    lowpass.k = lowpass.kTarget;
    highpass.g = highpass.gTarget;
    highpass.k = highpass.kTarget;
  }
  updateLoopDelays();
}

float FeedbackDelayNetwork::ringSample(size_t line, size_t age) const
{
  age %= length;
  if (age >= written) return 0.0f;
  const size_t w = size_t(writeIndex) == 0 ? length - 1 : size_t(writeIndex) - 1;
  return delayBuffer[(w >= age ? w - age : w + length - age) * nDelay + line];
}

float FeedbackDelayNetwork::process(float x, float feedback, float smootherKp) noexcept
{
  bufferIndex ^= 1;
  LineArray &out = lineOutput[bufferIndex];
  const LineArray &prev = lineOutput[bufferIndex ^ 1];
  if (!mixReady) kernels->mixSum(column[0].data(), prev.data(), mixed.data());

  // Finish the mix into this sample's ring row, then read each line n and n + 1 slots back.
  const size_t w = size_t(writeIndex);
  kernels->finishMix(mixed.data(), feedback, x, out.data(), delayBuffer.data() + w * nDelay);
  if (written < length) ++written;
  const bool settled = delaysSettled && SomeDSP::sameBits(interpRate, settledRate)
    && SomeDSP::sameBits(interpKp, settledInterpKp);
  const LineRead read{
    delayTime.data(), delayTarget.data(),  interpRate,       interpKp,       delayBuffer.data(),
    int32_t(length),  int32_t(w),          int32_t(written), heldAge.data(), heldRead.data(),
    readAge.data(),   readFraction.data(), settled};
  delaysSettled = !kernels->read(read, out.data());
  settledRate = interpRate;
  settledInterpKp = interpKp;
  writeIndex = w + 1 >= length ? 0 : w + 1;

  if (filtersSettled && SomeDSP::sameBits(smootherKp, settledKp)) {
    kernels->filterSettled(lowpass.lines(), highpass.lines(), out.data());
  } else {
    filtersSettled = !kernels->filter(lowpass.lines(), highpass.lines(), out.data(), smootherKp);
    settledKp = smootherKp;
  }

  // The next sample's product needs only these outputs and the matrix. Started now, its long
  // chains of additions overlap the chain of the output sum, which walks the same lines.
  const float sum = kernels->mixSum(column[0].data(), out.data(), mixed.data());
  mixReady = true;
  return sum;
}

} // namespace Synth
} // namespace Steinberg
