// SPDX-License-Identifier: GPL-3.0-or-later
// A point in pixels (x to the right, y downwards).
#pragma once

namespace VSTGUI {

using CCoord = double;

// Holds a pair of doubles used both as a position and as a distance: the offset methods change the
// point in place and return it for chaining, while + and - build a new point.
struct CPoint {
  CCoord x = 0;
  CCoord y = 0;

  constexpr CPoint() = default;
  constexpr CPoint(CCoord x, CCoord y) : x(x), y(y) {}

  CPoint &offset(CCoord dx, CCoord dy)
  {
    x += dx;
    y += dy;
    return *this;
  }
  CPoint &offset(const CPoint &p) { return offset(p.x, p.y); }
  CPoint &offsetInverse(const CPoint &p) { return offset(-p.x, -p.y); }

  constexpr CPoint operator+(const CPoint &p) const { return {x + p.x, y + p.y}; }
  constexpr CPoint operator-(const CPoint &p) const { return {x - p.x, y - p.y}; }
  // Exact comparison, without a tolerance for rounding.
  constexpr bool operator==(const CPoint &p) const { return x == p.x && y == p.y; }
  constexpr bool operator!=(const CPoint &p) const { return !(*this == p); }
};

} // namespace VSTGUI
