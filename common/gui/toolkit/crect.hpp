// SPDX-License-Identifier: GPL-3.0-or-later
// An axis-aligned rectangle; right and bottom are exclusive.
#pragma once

#include "cpoint.hpp"

#include <algorithm>
#include <cmath>

namespace VSTGUI {

// Keeps a rectangle as four edges rather than origin and size, so width, height and centre are
// computed on demand. The methods that change it work in place and return the rectangle, so calls
// can be chained. Edges may end up crossed, which isEmpty reports as empty and normalize puts
// right.
struct CRect {
  CCoord left = 0;
  CCoord top = 0;
  CCoord right = 0;
  CCoord bottom = 0;

  constexpr CRect() = default;
  constexpr CRect(CCoord left, CCoord top, CCoord right, CCoord bottom)
    : left(left), top(top), right(right), bottom(bottom)
  {
  }
  // Origin and size, as (x, y) and (width, height).
  constexpr CRect(const CPoint &origin, const CPoint &size)
    : left(origin.x), top(origin.y), right(origin.x + size.x), bottom(origin.y + size.y)
  {
  }

  constexpr CCoord getWidth() const { return right - left; }
  constexpr CCoord getHeight() const { return bottom - top; }
  // Moves the right edge and keeps the left one; a negative width is stored as it is.
  CRect &setWidth(CCoord w)
  {
    right = left + w;
    return *this;
  }
  CRect &setHeight(CCoord h)
  {
    bottom = top + h;
    return *this;
  }
  constexpr CPoint getTopLeft() const { return {left, top}; }
  constexpr CPoint getBottomRight() const { return {right, bottom}; }
  constexpr CPoint getSize() const { return {getWidth(), getHeight()}; }
  constexpr CPoint getCenter() const { return {(left + right) / 2, (top + bottom) / 2}; }
  constexpr bool isEmpty() const { return right <= left || bottom <= top; }

  CRect &offset(CCoord dx, CCoord dy)
  {
    left += dx;
    right += dx;
    top += dy;
    bottom += dy;
    return *this;
  }
  CRect &offset(const CPoint &p) { return offset(p.x, p.y); }
  CRect &offsetInverse(const CPoint &p) { return offset(-p.x, -p.y); }
  CRect &moveTo(const CPoint &p) { return offset(p.x - left, p.y - top); }
  // Does not stop at the middle: insetting 0..10 by 6 gives 6..4, which is empty.
  CRect &inset(CCoord dx, CCoord dy)
  {
    left += dx;
    right -= dx;
    top += dy;
    bottom -= dy;
    return *this;
  }
  CRect &extend(CCoord dx, CCoord dy) { return inset(-dx, -dy); }
  CRect &normalize()
  {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    return *this;
  }
  // Whole pixels that cover the rectangle.
  CRect &makeIntegral()
  {
    // Rounds outwards, so 0.4..2.1 becomes 0..3 and partly covered pixels are kept.
    left = std::floor(left);
    top = std::floor(top);
    right = std::ceil(right);
    bottom = std::ceil(bottom);
    return *this;
  }

  constexpr bool pointInside(const CPoint &p) const
  {
    return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
  }
  constexpr bool rectOverlap(const CRect &r) const
  {
    // Strict comparisons: 0..10 and 10..20 only touch, so they do not overlap.
    return r.left < right && r.right > left && r.top < bottom && r.bottom > top;
  }
  CRect &bound(const CRect &r)
  {
    left = std::max(left, r.left);
    top = std::max(top, r.top);
    right = std::min(right, r.right);
    bottom = std::min(bottom, r.bottom);
    // Without a common part the edges would cross. 0..10 bound to 20..30 gives left 20 and right
    // 10, and right is then pulled up to 20, leaving width 0.
    if (right < left) right = left;
    if (bottom < top) bottom = top;
    return *this;
  }
  // Smallest rectangle that holds both; an empty one does not count.
  CRect &unite(const CRect &r)
  {
    // An empty rectangle still has coordinates, which would stretch the union towards its
    // position.
    if (r.isEmpty()) return *this;
    if (isEmpty()) return *this = r;
    left = std::min(left, r.left);
    top = std::min(top, r.top);
    right = std::max(right, r.right);
    bottom = std::max(bottom, r.bottom);
    return *this;
  }

  constexpr bool operator==(const CRect &r) const
  {
    return left == r.left && top == r.top && right == r.right && bottom == r.bottom;
  }
  constexpr bool operator!=(const CRect &r) const { return !(*this == r); }
};

} // namespace VSTGUI
