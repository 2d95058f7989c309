// SPDX-License-Identifier: GPL-3.0-or-later
// 2:1 half-band decimator: two polyphase branches of first-order allpass sections
// (9 + 10 sections, a polyphase IIR half-band design). Real-time safe.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include "common/dsp/floatbits.hpp"

namespace SomeDSP {

template<size_t sections> struct AllpassChain {
  std::array<float, sections> coefficient;
  std::array<float, sections> x1{};
  std::array<float, sections> y1{};

  void clear() noexcept
  {
    x1.fill(0.0f);
    y1.fill(0.0f);
  }

  // Every state value is +0: zeros in give +0 out and leave the state as it is.
  bool isClear() const noexcept
  {
    for (size_t i = 0; i < sections; ++i)
      if ((bitsOf(x1[i]) | bitsOf(y1[i])) != 0) return false;
    return true;
  }

  float process(float x) noexcept
  {
    for (size_t i = 0; i < sections; ++i) {
      const float y = coefficient[i] * (x - y1[i]) + x1[i];
      x1[i] = x;
      y1[i] = y;
      x = y;
    }
    return x;
  }
};

struct HalfBandDecimator {
  AllpassChain<9> branchA{{0.0765690655f, 0.264282256f, 0.479394674f, 0.661681712f, 0.792403162f,
                           0.877692819f, 0.930850089f, 0.964015663f, 0.986297846f}};
  AllpassChain<10> branchB{{0.0199117605f, 0.161706477f, 0.373209774f, 0.576655924f, 0.733435571f,
                            0.839922726f, 0.907460153f, 0.949293792f, 0.976053953f, 0.995532334f}};

  void clear() noexcept
  {
    branchA.clear();
    branchB.clear();
  }

  bool isClear() const noexcept { return branchA.isClear() && branchB.isClear(); }

  // s0 is the first internal sample of the host frame, s1 the second.
  float process(float s0, float s1) noexcept
  {
    return 0.5f * (branchA.process(s0) + branchB.process(s1));
  }
};

} // namespace SomeDSP
