// SPDX-License-Identifier: GPL-3.0-or-later
// 64-line feedback delay network: Householder-built orthogonal mixing matrix, fractional delay
// lines that glide at a limited rate, a lowpass and a highpass per line. Buffers are sized in
// `setup`, or swapped for ones made elsewhere by `takeRing`; every operation but `setup` is
// real-time safe.
#pragma once

#include "common/dsp/largebuffer.hpp"
#include "common/dsp/random.hpp"
#include "common/dsp/smoother.hpp"
#include "source/dsp/fdnkernels.hpp"
#include "source/dsp/ringgrower.hpp"
#include "source/dsp/voicesettings.hpp"
#include "source/parametertable.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Steinberg {
namespace Synth {

using LineArray = std::array<float, nDelay>;
using GaussianTable = std::array<LineArray, nDelay>; // row j uses entries 0..63-j

// 64 state-variable filters side by side, so the per-sample loops vectorise.
struct SVFBank {
  alignas(64) LineArray ic1eq{};
  alignas(64) LineArray ic2eq{};
  alignas(64) LineArray g{};
  alignas(64) LineArray gTarget{};
  alignas(64) LineArray k{};
  alignas(64) LineArray kTarget{};
  alignas(64) LineArray den{};

  void clear()
  {
    ic1eq.fill(0.0f);
    ic2eq.fill(0.0f);
  }

  SvfLines lines()
  {
    return {ic1eq.data(),   ic2eq.data(),   g.data(),  k.data(),
            gTarget.data(), kTarget.data(), den.data()};
  }
};

class FeedbackDelayNetwork {
public:
  std::array<LineArray, nDelay> matrix{}; // row i: weights of the line outputs feeding line i
  // Read-only outside: `process` keeps the matrix product of the current half.
  alignas(64) std::array<LineArray, 2> lineOutput{};
  uint64_t bufferIndex = 0;
  // Loop length each line is tuned to, fs / (overtone f), and the delay the loop adds on its
  // own at that frequency: the step from a line's read to its next write and its filters' phase
  // delay. The line's delay target is their difference, clamped to the ring.
  alignas(64) LineArray period{};
  alignas(64) LineArray loopDelay{};
  alignas(64) LineArray delayTarget{}; // internal samples
  alignas(64) LineArray delayTime{};
  uint64_t writeIndex = 0;  // ring slot of the next write, shared: every line writes each sample
  float interpRate = 0.25f; // largest change of a delay time per sample
  float interpKp = 1.0f;
  SVFBank lowpass;
  SVFBank highpass;

  // Rings of `maxDelaySecond`, or shorter where no delay target can pass `reachSamples`:
  // the length rounds up to whole 2 MiB pages of the interleaved rings.
  void setup(float sampleRate, float maxDelaySecond, double reachSamples = 1e300);
  // Ring length `setup` gives for these arguments.
  static size_t ringLengthFor(float sampleRate, float maxDelaySecond, double reachSamples);
  void clear() noexcept;
  // Swaps in the ring of `ringLength` slots `grower` made, if it is ready, and clears: only
  // where the lines are cleared anyway. False, and nothing changed, when none is ready.
  bool takeRing(RingGrower &grower, size_t ringLength) noexcept;
  // Same result as `clear`, by zeroing every ring in full. Reference for tests.
  void clearByWiping();

  void buildMatrix(uint32_t seed, float identityAmount, float randomizeRatio,
                   const GaussianTable &gaussianTable) noexcept;

  // Delay of one line for overtone `overtone` of frequency `hz`, clamped to the ring.
  void setDelayTarget(size_t line, float sampleRate, float overtone, float hz) noexcept;
  void setDelayTargets(float sampleRate, const LineArray &overtone, float hz) noexcept;
  // The loop delays at each line's period from the filters' target coefficients, and the
  // delay targets with them. Per block (`setFilters` calls it) and after a restart's periods.
  void updateLoopDelays() noexcept;
  void setDelayTimesToTargets() noexcept
  {
    delayTime = delayTarget;
    delaysSettled = false;
  }

  // Per-line lowpass and highpass coefficients for note frequency `noteHz`; the cutoffs are
  // multiplied by `lowpassMul` and `highpassMul` (the envelope's modulation).
  void setFilters(const NetworkFilterSettings &settings, float sampleRate, float noteHz,
                  float lowpassMul, float highpassMul, bool resetCurrent) noexcept;

  float process(float x, float feedback, float smootherKp) noexcept;

  size_t ringLength() const { return length; }
  size_t bufferBytes() const { return delayBuffer.bytes(); }
  const LineArray &currentOutput() const { return lineOutput[bufferIndex]; }
  // What line `line` holds `age` samples before the newest write (0 where cleared).
  float ringSample(size_t line, size_t age) const;
  // The next `process` reads both samples of every line from the rings instead of reusing
  // the last read. Same result; for tests.
  void forgetHeldReads() { heldAge.fill(-1); }
  // Instruction set of the kernels chosen at the last `setup`.
  SomeDSP::SimdLevel kernelLevel() const { return kernels->level; }

private:
  // Transposed matrix, for the column-wise product.
  alignas(64) std::array<LineArray, nDelay> column{};
  // The 64 rings interleaved: slot s of line i at s * 64 + i. One write is a contiguous row,
  // and the reads of short delays stay within a few pages.
  SomeDSP::LargeBuffer delayBuffer;
  uint64_t written = 0; // slots written since the last clear, at most `length`
  size_t length = 4;
  const LineKernels *kernels = &portableLineKernels;
  // Matrix product of the current outputs, made at the end of `process` for the next sample;
  // valid until the matrix or the outputs change another way.
  alignas(64) LineArray mixed{};
  bool mixReady = false;
  // The last smoothing step of both banks, at `settledKp`, changed no bit: until the targets
  // or the coefficient change, the next would not either.
  bool filtersSettled = false;
  float settledKp = 0.0f;
  // Last read of each line; see `LineRead`. Forgotten whenever the rings change another way.
  alignas(64) std::array<int32_t, nDelay> heldAge = noHeldAge();
  alignas(64) LineArray heldRead{};
  // Whole and fractional delays of the last read; valid for the next one while the glide
  // stands still at `settledRate` and `settledInterpKp`.
  alignas(64) std::array<int32_t, nDelay> readAge{};
  alignas(64) LineArray readFraction{};
  bool delaysSettled = false;
  // What each line's loop delay was last worked out from: its period and its filters' target
  // coefficients. A held note's block skips the trigonometry.
  alignas(64) LineArray loopFrom[5]{};
  bool loopFromValid = false;
  float settledRate = 0.0f;
  float settledInterpKp = 0.0f;
  static std::array<int32_t, nDelay> noHeldAge()
  {
    std::array<int32_t, nDelay> a;
    a.fill(-1);
    return a;
  }
};

} // namespace Synth
} // namespace Steinberg
