// SPDX-License-Identifier: GPL-3.0-or-later
// The per-sample loops of the delay network over its 64 lines, built once per instruction set
// and chosen once per `setup`. Every build performs the same operations in the same order on
// each line, so all of them give the same bits; they differ in how many lines one instruction
// handles.
#pragma once

#include "common/dsp/cpu.hpp"

#include <cstddef>
#include <cstdint>

namespace Steinberg {
namespace Synth {

// 64 state-variable filters, one per line. Plain pointers: the kernels see no library types.
struct SvfLines {
  float *ic1eq;
  float *ic2eq;
  float *g;
  float *k;
  const float *gTarget;
  const float *kTarget;
  float *den; // 1 + g (g + k), stored by every smoothing pass
};

// Glide of the delay times, then the two reads per line around the fractional delay.
struct LineRead {
  float *delayTime;
  const float *delayTarget;
  float interpRate;
  float interpKp;
  const float *ring; // interleaved: slot s of line i at s * 64 + i
  int32_t length;    // slots per ring
  int32_t writeSlot; // slot written this sample
  int32_t valid;     // slots written since the last clear
  // Whole delay of each line at the last read (-1: none) and the sample it read there, set by
  // `read`; the next read takes its older sample from them where the delay is unchanged.
  int32_t *heldAge;
  float *heldRead;
  // Whole and fractional delay of each line. Written by a read that glides; with `settled`
  // (the last glide changed no bit, nothing has changed since) the glide is skipped and they
  // are used as they are.
  int32_t *age;
  float *fraction;
  bool settled;
};

struct LineKernels {
  // The matrix product of one sample split in two, so that it can start a sample early:
  // `mixSum` sets acc_i = sum over j = 0..63, in order, of column[j * 64 + i] * prev_j and
  // returns the in-order sum of prev_j; `finishMix` writes acc_i * feedback + x to `out` and to
  // the ring's row `ringRow`.
  float (*mixSum)(const float *column, const float *prev, float *acc);
  void (*finishMix)(const float *acc, float feedback, float x, float *out, float *ringRow);
  // Returns whether the glide changed any delay time.
  bool (*read)(const LineRead &read, float *out);
  // Lowpass, then highpass of every line, in place; the two banks must not overlap. Returns
  // whether the coefficient smoothing changed any bit.
  bool (*filter)(const SvfLines &lowpass, const SvfLines &highpass, float *x, float kp);
  // The same once the smoothing has stopped changing anything: no smoothing, stored
  // denominators.
  void (*filterSettled)(const SvfLines &lowpass, const SvfLines &highpass, float *x);
  // matrix -= (v^T matrix) v over its leading n rows (row-major, 64 columns); the column
  // sums run over the rows in order.
  void (*reflect)(float *matrix, const float *v, size_t n);
  SomeDSP::SimdLevel level;
};

// The widest kernels this processor runs, no wider than `setLineKernelLimit` allows.
const LineKernels &selectLineKernels();
// Caps the choice of later `selectLineKernels` calls; `baseline` forces the portable build.
void setLineKernelLimit(SomeDSP::SimdLevel limit);
SomeDSP::SimdLevel lineKernelLimit();

extern const LineKernels portableLineKernels;

} // namespace Synth
} // namespace Steinberg
