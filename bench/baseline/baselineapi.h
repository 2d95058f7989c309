// SPDX-License-Identifier: GPL-3.0-or-later
// The earlier engine as a table of plain functions: nothing of its types crosses over.
#pragma once

#include <cstddef>
#include <cstdint>

struct VantrelBaselineApi {
  void *(*create)(double sampleRate);
  void (*destroy)(void *engine);
  void (*setup)(void *engine, double sampleRate);
  void (*reset)(void *engine);
  void (*setRaw)(void *engine, uint32_t id, double raw);
  void (*pushNoteEvent)(void *engine, bool isNoteOn, int64_t frame, int32_t id, int32_t pitch,
                        float tuning, float velocity);
  // setParameters, then process: one block as the processor runs it.
  void (*block)(void *engine, uint64_t frames, float *out0, float *out1);
  size_t (*memoryBytes)(const void *engine);
  // 0 portable, 1 AVX2, 2 AVX-512: the widest line kernels later set-ups may choose.
  void (*setKernelLimit)(int level);
  int (*kernelLevel)(const void *engine);
};

extern "C" const VantrelBaselineApi *vantrelBaselineApi();
