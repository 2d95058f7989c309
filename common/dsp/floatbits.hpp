// SPDX-License-Identifier: GPL-3.0-or-later
// A float's bit pattern. The settled-state checks compare patterns, not values: == takes -0 for
// +0 and never matches a NaN, and either would let a skipped step differ from a taken one.
#pragma once

#include <cstdint>
#include <cstring>

namespace SomeDSP {

inline uint32_t bitsOf(float x) noexcept
{
  uint32_t u;
  std::memcpy(&u, &x, sizeof u);
  return u;
}

inline bool sameBits(float a, float b) noexcept { return bitsOf(a) == bitsOf(b); }

} // namespace SomeDSP
