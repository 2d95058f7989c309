// SPDX-License-Identifier: GPL-3.0-or-later
// Modulation envelope: a 128-point curve resampled into a 1025-entry table, played once per note.
// The table is rebuilt every 513 samples and cross-faded in, so curve edits never click.
// Real-time safe.
#pragma once

#include "common/dsp/floatbits.hpp"
#include "source/parametertable.hpp"

#include <array>
#include <cmath>
#include <cstdint>

namespace Steinberg {
namespace Synth {

struct ModEnvelope {
  static constexpr size_t nPoint = 128;
  static constexpr size_t tableSize = 1024; // plus the closing 0 entry

  enum Interpolation : int32_t {
    step = int32_t(EnvelopeInterpolation::step),
    linear = int32_t(EnvelopeInterpolation::linear),
    pchip = int32_t(EnvelopeInterpolation::pchip),
  };

  uint64_t refreshCounter = 0;
  uint64_t refreshPeriod = 512;
  uint64_t tableIndex = 0;             // which table is the newest
  float crossfade = 0.0f;              // weight of the newest table, [0, 1]
  std::array<float, 132> pointStore{}; // curve points -1..130, stored at +1
  std::array<std::array<float, tableSize + 1>, 2> tables{};
  int32_t interpolation = pchip;
  uint32_t length = 1; // internal samples
  int32_t position = 0;
  // Bumped whenever the points or the interpolation change; each table remembers the count
  // it was built at, and a rebuild that would give the same table is skipped.
  uint64_t pointsVersion = 1;
  std::array<uint64_t, 2> tableVersion{};

  float &point(int i) { return pointStore[size_t(i) + 1]; }
  float point(int i) const { return pointStore[size_t(i) + 1]; }

  // Points 0..126 from the store; 127 and beyond stay 0, so every curve ends at 0.
  template<typename Getter> void setPoints(int32_t interpolationType, Getter &&pointValue) noexcept
  {
    const int32_t type =
      interpolationType < 0 ? 0 : (interpolationType > 2 ? 2 : interpolationType);
    bool changed = type != interpolation;
    interpolation = type;
    for (int i = 0; i < int(nPoint) - 1; ++i) {
      const float v = pointValue(i);
      changed = changed || !SomeDSP::sameBits(v, point(i));
      point(i) = v;
    }
    point(int(nPoint) - 1) = 0.0f;
    if (changed) ++pointsVersion;
  }

  void noteOn(float seconds, float sampleRate) noexcept
  {
    const double len = std::floor(double(seconds) * double(sampleRate));
    // Capped so the signed step counter can never overflow.
    length = !(len >= 0.0) ? 0u : (len >= 2147483647.0 ? 2147483647u : uint32_t(len));
    position = 0;
  }

  void reset() noexcept
  {
    refreshCounter = 0;
    tableIndex = 0;
    crossfade = 0.0f;
    buildTable(0);
    buildTable(1);
    position = 0;
  }

  void buildTable(size_t t) noexcept
  {
    point(-1) = point(0);
    point(128) = point(129) = point(130) = 0.0f;
    auto &table = tables[t];
    for (size_t k = 0; k < tableSize; ++k) {
      const float x = float(129.0 * double(k) / double(tableSize));
      const int i = int(x);
      const float fr = x - float(i);
      switch (interpolation) {
        case step: table[k] = point(i); break;
        case linear: table[k] = point(i) + fr * (point(i + 1) - point(i)); break;
        default: {
          // Monotone cubic Hermite (Fritsch-Carlson harmonic-mean slopes) at unit spacing.
          const float y0 = point(i - 1), y1 = point(i), y2 = point(i + 1), y3 = point(i + 2);
          const float s0 = y1 - y0, s1 = y2 - y1, s2 = y3 - y2;
          const float m1 = s0 * s1 > 0.0f ? 2.0f * s0 * s1 / (s0 + s1) : 0.0f;
          const float m2 = s1 * s2 > 0.0f ? 2.0f * s1 * s2 / (s1 + s2) : 0.0f;
          const float c3 = m1 + m2 - 2.0f * s1;
          const float c2 = 3.0f * s1 - 2.0f * m1 - m2;
          const float v = ((c3 * fr + c2) * fr + m1) * fr + y1;
          table[k] = v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v);
        } break;
      }
    }
    table[tableSize] = 0.0f;
    tableVersion[t] = pointsVersion;
  }

  void refresh() noexcept
  {
    if (++refreshCounter > refreshPeriod) {
      tableIndex ^= 1;
      refreshCounter = 0;
      if (tableVersion[tableIndex] != pointsVersion) buildTable(tableIndex);
    }
    crossfade = float(refreshCounter) / float(refreshPeriod);
  }

  float process() noexcept
  {
    if (uint32_t(position) >= length) return 0.0f;
    ++position;
    const float phase = float(position) / float(length);
    if (!(phase < 1.0f)) return 0.0f;
    const float x = phase * float(tableSize);
    size_t i = size_t(x);
    if (i >= tableSize) i = tableSize - 1;
    const float fr = x - float(i);
    const auto &older = tables[tableIndex ^ 1];
    const auto &newer = tables[tableIndex];
    const float o = older[i] + fr * (older[i + 1] - older[i]);
    const float n = newer[i] + fr * (newer[i + 1] - newer[i]);
    return o + crossfade * (n - o);
  }
};

} // namespace Synth
} // namespace Steinberg
