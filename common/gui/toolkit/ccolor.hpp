// SPDX-License-Identifier: GPL-3.0-or-later
// A colour as four bytes: red, green, blue and alpha (255 is opaque).
#pragma once

#include <cstdint>

namespace VSTGUI {

// Stores a colour by value, compares it byte by byte and hands out its channels as fractions.
// Default construction gives opaque white.
struct CColor {
  uint8_t red = 255;
  uint8_t green = 255;
  uint8_t blue = 255;
  uint8_t alpha = 255;

  constexpr CColor() = default;
  constexpr CColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha = 255)
    : red(red), green(green), blue(blue), alpha(alpha)
  {
  }

  // Dividing by 255, not 256, makes a full channel exactly 1.0.
  constexpr double normRed() const { return red / 255.0; }
  constexpr double normGreen() const { return green / 255.0; }
  constexpr double normBlue() const { return blue / 255.0; }
  constexpr double normAlpha() const { return alpha / 255.0; }

  constexpr bool operator==(const CColor &c) const
  {
    // Alpha counts too, so two fully transparent colours with different red, green or blue are
    // unequal.
    return red == c.red && green == c.green && blue == c.blue && alpha == c.alpha;
  }
  constexpr bool operator!=(const CColor &c) const { return !(*this == c); }
};

constexpr CColor kBlackCColor{0, 0, 0, 255};
constexpr CColor kWhiteCColor{255, 255, 255, 255};
constexpr CColor kTransparentCColor{255, 255, 255, 0};

} // namespace VSTGUI
