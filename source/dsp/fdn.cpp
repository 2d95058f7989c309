// SPDX-License-Identifier: GPL-3.0-or-later
#include "fdn.hpp"

#include "common/dsp/filter.hpp"

#include <algorithm>
#include <cmath>

namespace Steinberg {
namespace Synth {

using SomeDSP::epsilon23;

void SVFBank::lowpass(LineArray &x, float kp)
{
  for (size_t i = 0; i < nDelay; ++i) {
    g[i] += kp * (gTarget[i] - g[i]);
    k[i] += kp * (kTarget[i] - k[i]);
    const float bp = (ic1eq[i] + g[i] * (x[i] - ic2eq[i])) / (1.0f + g[i] * (g[i] + k[i]));
    const float lp = ic2eq[i] + g[i] * bp;
    ic1eq[i] = 2.0f * bp - ic1eq[i];
    ic2eq[i] = 2.0f * lp - ic2eq[i];
    x[i] = lp;
  }
}

void SVFBank::highpass(LineArray &x, float kp)
{
  for (size_t i = 0; i < nDelay; ++i) {
    g[i] += kp * (gTarget[i] - g[i]);
    k[i] += kp * (kTarget[i] - k[i]);
    const float bp = (ic1eq[i] + g[i] * (x[i] - ic2eq[i])) / (1.0f + g[i] * (g[i] + k[i]));
    const float lp = ic2eq[i] + g[i] * bp;
    ic1eq[i] = 2.0f * bp - ic1eq[i];
    ic2eq[i] = 2.0f * lp - ic2eq[i];
    x[i] = x[i] - k[i] * bp - lp;
  }
}

void FeedbackDelayNetwork::setup(float sampleRate, float maxDelaySecond)
{
  const double len = std::floor(double(sampleRate) * double(maxDelaySecond)) + 2.0;
  length = size_t(std::max(len, 4.0));
  delayBuffer.assign(nDelay * length, 0.0f);
  delayBuffer.shrink_to_fit();
  writeIndex = 0;
  written = length; // a fresh ring is all zeros: every slot is valid
  clear();
}

// O(1) in the rings: they are not zeroed, their count of valid slots is. Reads beyond the
// count give 0, exactly what zeroed rings would hold, so a restart never touches ~90 MB.
void FeedbackDelayNetwork::clear()
{
  for (auto &half : lineOutput) half.fill(0.0f);
  delayTarget.fill(0.0f);
  delayTime.fill(0.0f);
  written = 0;
  lowpass.clear();
  highpass.clear();
}

void FeedbackDelayNetwork::clearByWiping()
{
  clear();
  std::fill(delayBuffer.begin(), delayBuffer.end(), 0.0f);
  written = length;
}

void FeedbackDelayNetwork::buildMatrix(
  uint32_t seed, float identityAmount, float randomizeRatio, const GaussianTable &gaussianTable)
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

    for (size_t c = 0; c < nDelay; ++c) {
      float p = 0.0f;
      for (size_t m = 0; m < n; ++m) p += v[m] * matrix[m][c];
      for (size_t m = 0; m < n; ++m) matrix[m][c] -= p * v[m];
    }
  }

  for (size_t i = 0; i < nDelay; ++i)
    for (size_t j = 0; j < nDelay; ++j) column[j][i] = matrix[i][j];
}

namespace {
inline float clampDelay(float d, float maxDelay)
{
  if (!(d >= 0.0f)) return 0.0f; // NaN too
  return d > maxDelay ? maxDelay : d;
}
inline float atLeastEpsilon(float x) { return x >= epsilon23 ? x : epsilon23; } // NaN too
} // namespace

void FeedbackDelayNetwork::setDelayTarget(size_t line, float sampleRate, float overtone, float hz)
{
  delayTarget[line] = clampDelay(
    sampleRate / (atLeastEpsilon(overtone) * atLeastEpsilon(hz)), float(length - 1));
}

void FeedbackDelayNetwork::setDelayTargets(float sampleRate, const LineArray &overtone, float hz)
{
  const float f = atLeastEpsilon(hz);
  const float maxDelay = float(length - 1);
  for (size_t i = 0; i < nDelay; ++i) {
    delayTarget[i] = clampDelay(sampleRate / (atLeastEpsilon(overtone[i]) * f), maxDelay);
  }
}

void FeedbackDelayNetwork::setFilters(const GlobalParameter &param, float sampleRate,
                                      float noteHz, float lowpassMul, float highpassMul,
                                      bool resetCurrent)
{
  using namespace ParameterID;
  auto raw = [&](size_t id) { return param.value[id]->getDouble(); };
  auto clampQ = [](double q) {
    if (!(q >= 0.01)) return 0.01; // NaN too
    return q > 0.70710677 ? 0.70710677 : q;
  };

  const double lpCut = raw(fdnLowpassCutoffSemi);
  const double lpCutSlope = raw(fdnLowpassCutoffSlope);
  const double lpQ = raw(fdnLowpassQ);
  const double lpQSlope = raw(fdnLowpassQSlope);
  const double lpFollow = double(param.value[fdnLowpassKeyFollow]->getInt());
  const double hpCut = raw(fdnHighpassCutoffSemi);
  const double hpCutSlope = raw(fdnHighpassCutoffSlope);
  const double hpQ = raw(fdnHighpassQ);
  const double hpQSlope = raw(fdnHighpassQSlope);
  const double hpFollow = double(param.value[fdnHighpassKeyFollow]->getInt());

  for (size_t i = 0; i < nDelay; ++i) {
    const double di = double(i);
    const double lc = lpCut + di * lpCutSlope + raw(lowpassCutoffSemi0 + i);
    lowpass.gTarget[i] = SomeDSP::prewarp(
      SomeDSP::keyFollowCutoff(sampleRate, noteHz, lc, lpFollow) * double(lowpassMul));
    lowpass.kTarget[i] = float(1.0 / clampQ(lpQ + di * lpQSlope + raw(fdnLowpassQ0 + i)));

    const double hc = hpCut + di * hpCutSlope + raw(fdnHighpassCutoffSemi0 + i);
    highpass.gTarget[i] = SomeDSP::prewarp(
      SomeDSP::keyFollowCutoff(sampleRate, noteHz, hc, hpFollow) * double(highpassMul));
    highpass.kTarget[i] = float(1.0 / clampQ(hpQ + di * hpQSlope + raw(fdnHighpassQ0 + i)));
  }
  if (resetCurrent) {
    lowpass.g = lowpass.gTarget;
    lowpass.k = lowpass.kTarget;
    highpass.g = highpass.gTarget;
    highpass.k = highpass.kTarget;
  }
}

float FeedbackDelayNetwork::ringSample(size_t line, size_t age) const
{
  age %= length;
  if (age >= written) return 0.0f;
  const size_t w = size_t(writeIndex) == 0 ? length - 1 : size_t(writeIndex) - 1;
  return delayBuffer[(w >= age ? w - age : w + length - age) * nDelay + line];
}

float FeedbackDelayNetwork::process(float x, float feedback, float smootherKp)
{
  bufferIndex ^= 1;
  LineArray &out = lineOutput[bufferIndex];
  const LineArray &prev = lineOutput[bufferIndex ^ 1];

  // Column by column, so each line keeps the order of its additions (j = 0..63); blocks of
  // 32 lines stay in registers across all 64 columns.
  constexpr size_t block = 32;
  for (size_t b = 0; b < nDelay; b += block) {
    float acc[block] = {};
    for (size_t j = 0; j < nDelay; ++j) {
      const float p = prev[j];
      const float *col = column[j].data() + b;
      for (size_t i = 0; i < block; ++i) acc[i] += col[i] * p;
    }
    for (size_t i = 0; i < block; ++i) out[b + i] = acc[i] * feedback + x;
  }

  const float rate = interpRate;
  for (size_t i = 0; i < nDelay; ++i) {
    const float step = (delayTarget[i] - delayTime[i]) * interpKp;
    const float limited = step < -rate ? -rate : step;
    delayTime[i] += step > rate ? rate : limited;
  }

  // Write this sample's row, then read each line n and n + 1 slots back.
  const int32_t len = int32_t(length);
  const int32_t w = int32_t(writeIndex);
  std::copy(out.begin(), out.end(), delayBuffer.begin() + ptrdiff_t(size_t(w) * nDelay));
  if (written < length) ++written;
  const int32_t valid = int32_t(written);

  // Element-wise selects only, so these loops vectorise; NaN delays land on 0.
  const float maxDelay = float(length - 1);
  std::array<int32_t, nDelay> age;
  for (size_t i = 0; i < nDelay; ++i) {
    float d = delayTime[i];
    d = d >= 0.0f ? d : 0.0f;
    d = d <= maxDelay ? d : maxDelay;
    const int32_t n = int32_t(d); // d <= length - 1 < 2^31
    fraction[i] = d - float(n);
    age[i] = n;
    int32_t s0 = w - n;
    s0 = s0 < 0 ? s0 + len : s0;
    int32_t s1 = s0 - 1;
    s1 = s1 < 0 ? s1 + len : s1;
    readOffset0[i] = s0 * int32_t(nDelay) + int32_t(i);
    readOffset1[i] = s1 * int32_t(nDelay) + int32_t(i);
  }
  const float *ring = delayBuffer.data();
  for (size_t i = 0; i < nDelay; ++i) {
    read0[i] = ring[readOffset0[i]];
    read1[i] = ring[readOffset1[i]];
  }
  for (size_t i = 0; i < nDelay; ++i) {
    // Slots older than the last clear read as 0; slot n + 1 == length is the one just written.
    const int32_t n1 = age[i] + 1;
    const float r0 = age[i] < valid ? read0[i] : 0.0f;
    const float r1 = (n1 < valid) | (n1 == len) ? read1[i] : 0.0f;
    out[i] = r0 + fraction[i] * (r1 - r0);
  }
  writeIndex = size_t(w) + 1 >= length ? 0 : size_t(w) + 1;

  lowpass.lowpass(out, smootherKp);
  highpass.highpass(out, smootherKp);

  float sum = 0.0f;
  for (size_t i = 0; i < nDelay; ++i) sum += out[i];
  return sum;
}

} // namespace Synth
} // namespace Steinberg
