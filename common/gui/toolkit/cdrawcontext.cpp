// SPDX-License-Identifier: GPL-3.0-or-later
#include "cdrawcontext.hpp"
#include "platform/drawdevice.hpp"

#include <algorithm>
#include <cmath>

namespace VSTGUI {

// Turns drawing calls into device calls, using a current state of clip, offset, draw mode, line
// width, font and colours. Coordinates go to the device unshifted, with the offset sent as its
// origin, while the clip is kept in surface coordinates. Setters update the state and the device
// together; saving pushes a copy, and restoring pops it and resends it, so the two stay in step.
// The device is a raw pointer that must outlive the context.
CDrawContext::CDrawContext(Platform::IDrawDevice *device, const CRect &surfaceRect)
  : device(device), surfaceRect(surfaceRect)
{
  state.clip = surfaceRect;
  applyState();
}

CDrawContext::~CDrawContext() = default;

static bool antialiased(CDrawMode mode) { return mode.modeIgnoringIntegralMode() == kAntiAliasing; }

void CDrawContext::applyState()
{
  Platform::DeviceState s;
  s.clip = state.clip;
  s.origin = CPoint(state.offsetX, state.offsetY);
  s.antialias = antialiased(state.drawMode);
  s.lineWidth = state.lineWidth;
  device->setState(s);
}

void CDrawContext::setDrawMode(CDrawMode mode)
{
  state.drawMode = mode;
  device->setAntialias(antialiased(mode));
}

void CDrawContext::setLineWidth(CCoord width)
{
  // A negative width becomes 0, which drawRect and drawLine treat as "no stroke".
  state.lineWidth = width > 0 ? width : 0;
  device->setLineWidth(state.lineWidth);
}

void CDrawContext::setFont(const CFontDesc *font, CCoord size, int32_t style)
{
  if (!font) {
    state.font = nullptr;
    return;
  }
  // A size of 0 or less, or a negative style, means "keep the font's own". A new font is made only
  // when something differs, so the caller's descriptor is never modified.
  if ((size > 0 && size != font->getSize()) || (style >= 0 && style != font->getStyle())) {
    state.font = makeOwned<CFontDesc>(font->getName(), size > 0 ? size : font->getSize(),
                                      style >= 0 ? style : font->getStyle());
  } else {
    state.font = const_cast<CFontDesc *>(font);
  }
}

bool CDrawContext::snapOddLines() const
{
  if (!state.drawMode.integralMode()) return false;
  double w = std::round(state.lineWidth);
  return w == state.lineWidth && std::fmod(w, 2.0) == 1.0;
}

void CDrawContext::drawRect(const CRect &rect, CDrawStyle style)
{
  CRect r = rect;
  r.normalize();
  if (style == kDrawFilled || style == kDrawFilledAndStroked) device->fillRect(r, state.fillColor);
  if (style == kDrawStroked || style == kDrawFilledAndStroked) {
    // The fill has already been drawn by now, so a zero width drops only the outline.
    if (state.lineWidth <= 0) return;
    if (snapOddLines()) r.inset(0.5, 0.5);
    device->strokeRect(r, state.frameColor);
  }
}

void CDrawContext::drawLine(const CPoint &start, const CPoint &end)
{
  if (state.lineWidth <= 0) return;
  CPoint a = start;
  CPoint b = end;
  if (snapOddLines()) {
    // Only the axis the line is constant on is snapped: a horizontal line at y = 10 moves to 10.5
    // and keeps its ends. Slanted lines are left alone.
    if (a.y == b.y) a.y = b.y = std::floor(a.y) + 0.5;
    if (a.x == b.x) a.x = b.x = std::floor(a.x) + 0.5;
  }
  device->strokeLine(a, b, state.frameColor);
}

CGraphicsPath *CDrawContext::createGraphicsPath() { return new CGraphicsPath(); }

void CDrawContext::drawGraphicsPath(CGraphicsPath *path, PathDrawMode mode)
{
  if (!path) return;
  if (mode == kPathStroked) device->strokePath(*path, state.frameColor);
  else
    device->fillPath(
      *path, mode == kPathFilledEvenOdd ? Platform::FillRule::evenOdd : Platform::FillRule::nonZero,
      state.fillColor);
}

void CDrawContext::drawString(const UTF8String &text, const CRect &rect, CHoriTxtAlign align,
                              bool antialias)
{
  if (!state.font || text.empty()) return;
  auto m = Platform::measureText(*state.font, text);
  double x = rect.left;
  if (align == kCenterText) x = rect.left + (rect.getWidth() - m.width) / 2;
  else if (align == kRightText) x = rect.right - m.width;
  // Centres the ascent plus descent in the rectangle. With top 0, height 20, ascent 12 and descent
  // 4 the baseline is 14, so the text spans 2 to 18.
  double baseline = rect.top + (rect.getHeight() + m.ascent - m.descent) / 2;
  device->drawText(*state.font, text, CPoint(x, baseline), state.fontColor, antialias);
}

void CDrawContext::drawString(const UTF8String &text, const CPoint &point, bool antialias)
{
  if (!state.font || text.empty()) return;
  device->drawText(*state.font, text, point, state.fontColor, antialias);
}

CCoord CDrawContext::getStringWidth(const UTF8String &text)
{
  if (!state.font) return 0;
  return Platform::measureText(*state.font, text).width;
}

void CDrawContext::setClipRect(const CRect &clip)
{
  CRect device = clip;
  device.offset(state.offsetX, state.offsetY);
  // Limited by the surface but not by the previous clip, so a nested call can widen the area
  // again. With an offset of 10, a clip from 0 to 50 is stored as 10 to 60.
  device.bound(surfaceRect);
  state.clip = device;
  applyState();
}

CRect CDrawContext::getClipRect() const
{
  CRect r = state.clip;
  // Undoes the offset, so the result is in the coordinates the caller draws in now.
  r.offset(-state.offsetX, -state.offsetY);
  return r;
}

void CDrawContext::saveGlobalState() { pushState(); }
void CDrawContext::restoreGlobalState() { popState(); }

void CDrawContext::pushState() { stack.push_back(state); }

void CDrawContext::popState()
{
  // A restore without a matching save does nothing.
  if (stack.empty()) return;
  state = stack.back();
  stack.pop_back();
  applyState();
}

CDrawContext::Transform::Transform(CDrawContext &context, const CGraphicsTransform &t)
  : context(context)
{
  // Only the translation of `t` is used, added to the current offset so that nested transforms
  // accumulate. The destructor pops this state, so saves made inside the scope must be restored
  // before it ends.
  context.pushState();
  context.state.offsetX += t.dx;
  context.state.offsetY += t.dy;
  context.applyState();
}

CDrawContext::Transform::~Transform() { context.popState(); }

CRect CGraphicsPath::getBoundingBox() const
{
  CRect box;
  // The first element replaces the default box, which would otherwise pull the result towards its
  // own corners. An empty path returns that default box.
  bool first = true;
  auto add = [&](const CRect &r) {
    if (first) {
      box = r;
      first = false;
    } else {
      box.left = std::min(box.left, r.left);
      box.top = std::min(box.top, r.top);
      box.right = std::max(box.right, r.right);
      box.bottom = std::max(box.bottom, r.bottom);
    }
  };
  for (const auto &e : elements) {
    // Closing a subpath adds no point of its own, so it is skipped; other elements count as a box
    // of zero size at their point.
    if (e.type == ElementType::addRect) add(e.rect);
    else if (e.type != ElementType::closeSubpath)
      add(CRect(e.point.x, e.point.y, e.point.x, e.point.y));
  }
  return box;
}

} // namespace VSTGUI
