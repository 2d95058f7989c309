// SPDX-License-Identifier: GPL-3.0-or-later
// A recorded path of rectangles and lines, filled or stroked by the draw context.
#pragma once

#include "cbaseobject.hpp"
#include "crect.hpp"

#include <vector>

namespace VSTGUI {

class CGraphicsPath : public CBaseObject {
public:
  enum class ElementType { beginSubpath, addLine, addRect, closeSubpath };
  struct Element {
    ElementType type;
    CRect rect;   // addRect
    CPoint point; // beginSubpath, addLine
  };

  void addRect(const CRect &rect) { elements.push_back({ElementType::addRect, rect, {}}); }
  void beginSubpath(const CPoint &start)
  {
    elements.push_back({ElementType::beginSubpath, {}, start});
  }
  void addLine(const CPoint &to) { elements.push_back({ElementType::addLine, {}, to}); }
  void closeSubpath() { elements.push_back({ElementType::closeSubpath, {}, {}}); }
  CRect getBoundingBox() const;

  const std::vector<Element> &getElements() const { return elements; }
  bool empty() const { return elements.empty(); }

private:
  std::vector<Element> elements;
};

} // namespace VSTGUI
