// SPDX-License-Identifier: GPL-3.0-or-later
// Bodies of the line kernels, compiled once per instruction set by the files that include
// this header. Internal linkage and no library templates, so no build of one file can stand
// in for another's at link time. Element-wise loops only, apart from the product, whose
// additions keep their order per line.
#pragma once

#include "source/dsp/fdnkernels.hpp"

#include <cstring>

// Never fuse a product into a sum: the builds must round exactly alike.
#if defined(__clang__)
  #pragma clang fp contract(off)
#elif defined(_MSC_VER)
  #pragma fp_contract(off)
#endif
#if defined(__AVX2__) || defined(__AVX512F__)
  #include <immintrin.h>
#endif

// Inlined twice into one function, a block of the product loses its sums from the registers
// (GCC 12 spills them to the stack).
#if defined(_MSC_VER) && !defined(__clang__)
  #define VANTREL_KERNEL_NOINLINE __declspec(noinline)
#else
  #define VANTREL_KERNEL_NOINLINE __attribute__((noinline))
#endif

namespace Steinberg {
namespace Synth {
namespace {

constexpr int32_t lines = 64;

// SomeDSP::bitsOf again, with internal linkage: that one is an external inline function, and
// one instruction set's build of it could stand in for the others' at link time.
inline uint32_t bitsOf(float x)
{
  uint32_t u;
  std::memcpy(&u, &x, sizeof u);
  return u;
}

// acc_i = sum over j of column[j * 64 + i] * prev_j, and returns the plain sum of prev_j, both
// in the order j = 0..63. `block` lines at a time keep their sums in registers across all 64
// columns; the extra sum runs alongside the first block's.
template<size_t block, bool withSum>
VANTREL_KERNEL_NOINLINE float mixBlock(const float *__restrict column, const float *__restrict prev,
                                       float *__restrict acc)
{
  float sum = 0.0f;
  float a[block] = {};
  for (size_t j = 0; j < size_t(lines); ++j) {
    const float p = prev[j];
    if (withSum) sum += p;
    const float *col = column + j * size_t(lines);
    for (size_t i = 0; i < block; ++i) a[i] += col[i] * p;
  }
  for (size_t i = 0; i < block; ++i) acc[i] = a[i];
  return sum;
}

template<size_t block>
float mixSumBody(const float *__restrict column, const float *__restrict prev,
                 float *__restrict acc)
{
  const float sum = mixBlock<block, true>(column, prev, acc);
  for (size_t b = block; b < size_t(lines); b += block)
    mixBlock<block, false>(column + b, prev, acc + b);
  return sum;
}

#if defined(__AVX512F__) || defined(__AVX2__)
  #if defined(__AVX512F__)
using Wide = __m512;
constexpr size_t wide = 16;
inline Wide wideZero() { return _mm512_setzero_ps(); }
inline Wide wideSet(float v) { return _mm512_set1_ps(v); }
inline Wide wideLoad(const float *p) { return _mm512_loadu_ps(p); }
inline void wideStore(float *p, Wide v) { _mm512_storeu_ps(p, v); }
inline Wide wideMulAdd(Wide a, Wide b, Wide c) { return _mm512_add_ps(a, _mm512_mul_ps(b, c)); }
  #else
using Wide = __m256;
constexpr size_t wide = 8;
inline Wide wideZero() { return _mm256_setzero_ps(); }
inline Wide wideSet(float v) { return _mm256_set1_ps(v); }
inline Wide wideLoad(const float *p) { return _mm256_loadu_ps(p); }
inline void wideStore(float *p, Wide v) { _mm256_storeu_ps(p, v); }
inline Wide wideMulAdd(Wide a, Wide b, Wide c) { return _mm256_add_ps(a, _mm256_mul_ps(b, c)); }
  #endif

// All 64 sums in registers at once (8 of them on AVX2, 4 on AVX-512): a + (c * p), rounded
// after the product and after the sum like the plain loop. Named values, not an array: GCC 12
// keeps an array of vectors on the stack.
float mixSumWide(const float *__restrict column, const float *__restrict prev,
                 float *__restrict acc)
{
  Wide a0 = wideZero(), a1 = wideZero(), a2 = wideZero(), a3 = wideZero();
  #if !defined(__AVX512F__)
  Wide a4 = wideZero(), a5 = wideZero(), a6 = wideZero(), a7 = wideZero();
  #endif
  float sum = 0.0f;
  for (size_t j = 0; j < size_t(lines); ++j) {
    const float pj = prev[j];
    sum += pj;
    const Wide p = wideSet(pj);
    const float *c = column + j * size_t(lines);
    a0 = wideMulAdd(a0, wideLoad(c), p);
    a1 = wideMulAdd(a1, wideLoad(c + wide), p);
    a2 = wideMulAdd(a2, wideLoad(c + 2 * wide), p);
    a3 = wideMulAdd(a3, wideLoad(c + 3 * wide), p);
  #if !defined(__AVX512F__)
    a4 = wideMulAdd(a4, wideLoad(c + 4 * wide), p);
    a5 = wideMulAdd(a5, wideLoad(c + 5 * wide), p);
    a6 = wideMulAdd(a6, wideLoad(c + 6 * wide), p);
    a7 = wideMulAdd(a7, wideLoad(c + 7 * wide), p);
  #endif
  }
  wideStore(acc, a0);
  wideStore(acc + wide, a1);
  wideStore(acc + 2 * wide, a2);
  wideStore(acc + 3 * wide, a3);
  #if !defined(__AVX512F__)
  wideStore(acc + 4 * wide, a4);
  wideStore(acc + 5 * wide, a5);
  wideStore(acc + 6 * wide, a6);
  wideStore(acc + 7 * wide, a7);
  #endif
  return sum;
}
#endif

void finishMixBody(const float *__restrict acc, float feedback, float x, float *__restrict out,
                   float *__restrict ringRow)
{
  for (int32_t i = 0; i < lines; ++i) {
    const float y = acc[i] * feedback + x;
    out[i] = y;
    ringRow[i] = y;
  }
}

// dst[i] = ring[offset[i]] for the 64 lines. Compilers turn the plain loop into a long
// sequence of single-lane inserts; the gather instructions are shorter where they exist.
void gatherLines(const float *ring, const int32_t *__restrict offset, float *__restrict dst)
{
#if defined(__AVX512F__)
  for (int32_t i = 0; i < lines; i += 16) {
    const __m512i index = _mm512_loadu_si512(reinterpret_cast<const void *>(offset + i));
    const __m512 zero = _mm512_setzero_ps();
    _mm512_storeu_ps(dst + i, _mm512_mask_i32gather_ps(zero, 0xffff, index, ring, 4));
  }
#elif defined(__AVX2__)
  for (int32_t i = 0; i < lines; i += 8) {
    const __m256i index = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(offset + i));
    _mm256_storeu_ps(dst + i, _mm256_i32gather_ps(ring, index, 4));
  }
#else
  for (int32_t i = 0; i < lines; ++i) dst[i] = ring[offset[i]];
#endif
}

// dst[i] = ring[offset[i]] where age[i] != heldAge[i], else heldRead[i]: the slot one older
// than last sample's newer read is last sample's newer read, when the whole delay is unchanged.
void gatherChangedLines(const float *ring, const int32_t *__restrict offset,
                        const int32_t *__restrict age, const int32_t *__restrict heldAge,
                        const float *__restrict heldRead, float *__restrict dst)
{
#if defined(__AVX512F__)
  for (int32_t i = 0; i < lines; i += 16) {
    const __m512i a = _mm512_loadu_si512(reinterpret_cast<const void *>(age + i));
    const __m512i h = _mm512_loadu_si512(reinterpret_cast<const void *>(heldAge + i));
    const __mmask16 changed = _mm512_cmpneq_epi32_mask(a, h);
    __m512 v = _mm512_loadu_ps(heldRead + i);
    if (changed != 0) {
      const __m512i index = _mm512_loadu_si512(reinterpret_cast<const void *>(offset + i));
      v = _mm512_mask_i32gather_ps(v, changed, index, ring, 4);
    }
    _mm512_storeu_ps(dst + i, v);
  }
#elif defined(__AVX2__)
  for (int32_t i = 0; i < lines; i += 8) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(age + i));
    const __m256i h = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(heldAge + i));
    const __m256 changed =
      _mm256_castsi256_ps(_mm256_xor_si256(_mm256_cmpeq_epi32(a, h), _mm256_set1_epi32(-1)));
    __m256 v = _mm256_loadu_ps(heldRead + i);
    if (_mm256_movemask_ps(changed) != 0) {
      const __m256i index = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(offset + i));
      v = _mm256_mask_i32gather_ps(v, ring, index, changed, 4);
    }
    _mm256_storeu_ps(dst + i, v);
  }
#else
  for (int32_t i = 0; i < lines; ++i) dst[i] = age[i] != heldAge[i] ? ring[offset[i]] : heldRead[i];
#endif
}

// One Householder reflection of the leading n rows of the row-major 64 x 64 `matrix`: each
// column's projection sums over the rows in order, the columns side by side.
void reflectBody(float *__restrict matrix, const float *__restrict v, size_t n)
{
  alignas(64) float p[lines] = {};
  for (size_t m = 0; m < n; ++m) {
    const float *row = matrix + m * size_t(lines);
    for (size_t c = 0; c < size_t(lines); ++c) p[c] += v[m] * row[c];
  }
  for (size_t m = 0; m < n; ++m) {
    float *row = matrix + m * size_t(lines);
    for (size_t c = 0; c < size_t(lines); ++c) row[c] -= p[c] * v[m];
  }
}

// Returns whether any delay time changed a bit.
bool glideLoop(float *__restrict delayTime, const float *__restrict delayTarget, float rate,
               float kp)
{
  uint32_t moved = 0;
  for (int32_t i = 0; i < lines; ++i) {
    const float before = delayTime[i];
    const float step = (delayTarget[i] - before) * kp;
    const float limited = step < -rate ? -rate : step;
    const float after = before + (step > rate ? rate : limited);
    delayTime[i] = after;
    moved |= bitsOf(after) ^ bitsOf(before);
  }
  return moved != 0;
}

bool readLinesBody(const LineRead &r, float *__restrict out)
{
  const int32_t len = r.length;
  const int32_t w = r.writeSlot;
  const int32_t valid = r.valid;
  int32_t *__restrict age = r.age;
  float *__restrict fraction = r.fraction;
  bool moved = false;
  if (!r.settled) {
    moved = glideLoop(r.delayTime, r.delayTarget, r.interpRate, r.interpKp);
    const float *delayTime = r.delayTime;
    // Selects only, so the loop vectorises; NaN delays land on 0.
    const float maxDelay = float(len - 1);
    for (int32_t i = 0; i < lines; ++i) {
      float d = delayTime[i];
      d = d >= 0.0f ? d : 0.0f;
      d = d <= maxDelay ? d : maxDelay;
      const int32_t n = int32_t(d); // d <= length - 1 < 2^31
      fraction[i] = d - float(n);
      age[i] = n;
    }
  }
  int32_t offset0[lines];
  int32_t offset1[lines];
  for (int32_t i = 0; i < lines; ++i) {
    int32_t s0 = w - age[i];
    s0 = s0 < 0 ? s0 + len : s0;
    int32_t s1 = s0 - 1;
    s1 = s1 < 0 ? s1 + len : s1;
    offset0[i] = s0 * lines + i;
    offset1[i] = s1 * lines + i;
  }
  float read0[lines];
  float read1[lines];
  const float *ring = r.ring;
  gatherLines(ring, offset0, read0);
  gatherChangedLines(ring, offset1, age, r.heldAge, r.heldRead, read1);
  // Next sample's older read is this one's newer read, unless the write lands on it first:
  // that happens only to a delay of length - 1.
  for (int32_t i = 0; i < lines; ++i) {
    r.heldAge[i] = age[i] == len - 1 ? -1 : age[i];
    r.heldRead[i] = read0[i];
  }
  for (int32_t i = 0; i < lines; ++i) {
    // Slots older than the last clear read as 0; slot n + 1 == length is the one just written.
    const int32_t n1 = age[i] + 1;
    const float r0 = age[i] < valid ? read0[i] : 0.0f;
    const float r1 = ((n1 < valid) | (n1 == len)) ? read1[i] : 0.0f;
    out[i] = r0 + fraction[i] * (r1 - r0);
  }
  return moved;
}

// One smoothing step of a coefficient; `moved` collects the bits it changed.
inline float smoothStep(float value, float target, float kp, uint32_t &moved)
{
  const float next = value + kp * (target - value);
  moved |= bitsOf(next) ^ bitsOf(value);
  return next;
}

// Pointers as parameters, so the compiler may take them as distinct and vectorise. Both
// filters of a line in one pass. With `smooth` false the coefficients are taken as settled:
// no smoothing, and the denominators stored by the last smoothing pass.
template<bool smooth>
bool filterLoop(float *__restrict l1, float *__restrict l2, float *__restrict lg,
                float *__restrict lk, const float *__restrict lgTarget,
                const float *__restrict lkTarget, float *__restrict lden, float *__restrict h1,
                float *__restrict h2, float *__restrict hg, float *__restrict hk,
                const float *__restrict hgTarget, const float *__restrict hkTarget,
                float *__restrict hden, float *__restrict x, float kp)
{
  uint32_t moved = 0;
  for (int32_t i = 0; i < lines; ++i) {
    if (smooth) {
      lg[i] = smoothStep(lg[i], lgTarget[i], kp, moved);
      lk[i] = smoothStep(lk[i], lkTarget[i], kp, moved);
      lden[i] = 1.0f + lg[i] * (lg[i] + lk[i]);
    }
    const float lbp = (l1[i] + lg[i] * (x[i] - l2[i])) / lden[i];
    const float low = l2[i] + lg[i] * lbp;
    l1[i] = 2.0f * lbp - l1[i];
    l2[i] = 2.0f * low - l2[i];

    if (smooth) {
      hg[i] = smoothStep(hg[i], hgTarget[i], kp, moved);
      hk[i] = smoothStep(hk[i], hkTarget[i], kp, moved);
      hden[i] = 1.0f + hg[i] * (hg[i] + hk[i]);
    }
    const float hbp = (h1[i] + hg[i] * (low - h2[i])) / hden[i];
    const float hlp = h2[i] + hg[i] * hbp;
    h1[i] = 2.0f * hbp - h1[i];
    h2[i] = 2.0f * hlp - h2[i];
    x[i] = low - hk[i] * hbp - hlp;
  }
  return moved != 0;
}

bool filterBody(const SvfLines &low, const SvfLines &high, float *x, float kp)
{
  return filterLoop<true>(low.ic1eq, low.ic2eq, low.g, low.k, low.gTarget, low.kTarget, low.den,
                          high.ic1eq, high.ic2eq, high.g, high.k, high.gTarget, high.kTarget,
                          high.den, x, kp);
}

void filterSettledBody(const SvfLines &low, const SvfLines &high, float *x)
{
  filterLoop<false>(low.ic1eq, low.ic2eq, low.g, low.k, low.gTarget, low.kTarget, low.den,
                    high.ic1eq, high.ic2eq, high.g, high.k, high.gTarget, high.kTarget, high.den, x,
                    0.0f);
}

} // namespace
} // namespace Synth
} // namespace Steinberg
