// SPDX-License-Identifier: GPL-3.0-or-later
#include "cdrawcontext.hpp"
#include "platform/textlayout.hpp"

#include <cairo.h>
#include <cmath>

namespace VSTGUI {

CDrawContext::CDrawContext(_cairo *cr, const CRect &surfaceRect) : cr(cr), surfaceRect(surfaceRect)
{
  cairo_save(cr);
  state.clip = surfaceRect;
  applyState();
}

CDrawContext::~CDrawContext() { cairo_restore(cr); }

void CDrawContext::applyState()
{
  cairo_identity_matrix(cr);
  cairo_reset_clip(cr);
  cairo_new_path(cr);
  cairo_rectangle(cr, state.clip.left, state.clip.top, state.clip.getWidth(),
                  state.clip.getHeight());
  cairo_clip(cr);
  cairo_translate(cr, state.offsetX, state.offsetY);
  cairo_set_antialias(cr, state.drawMode.modeIgnoringIntegralMode() == kAntiAliasing
                            ? CAIRO_ANTIALIAS_GRAY
                            : CAIRO_ANTIALIAS_NONE);
  cairo_set_line_width(cr, state.lineWidth);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
}

void CDrawContext::setDrawMode(CDrawMode mode)
{
  state.drawMode = mode;
  cairo_set_antialias(
    cr, mode.modeIgnoringIntegralMode() == kAntiAliasing ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
}

void CDrawContext::setLineWidth(CCoord width)
{
  state.lineWidth = width > 0 ? width : 0;
  cairo_set_line_width(cr, state.lineWidth);
}

void CDrawContext::setFont(const CFontDesc *font, CCoord size, int32_t style)
{
  if (!font) {
    state.font = nullptr;
    return;
  }
  if ((size > 0 && size != font->getSize()) || (style >= 0 && style != font->getStyle())) {
    state.font = makeOwned<CFontDesc>(font->getName(), size > 0 ? size : font->getSize(),
                                      style >= 0 ? style : font->getStyle());
  } else {
    state.font = const_cast<CFontDesc *>(font);
  }
}

void CDrawContext::setSourceColor(const CColor &c)
{
  cairo_set_source_rgba(cr, c.normRed(), c.normGreen(), c.normBlue(), c.normAlpha());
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
  if (style == kDrawFilled || style == kDrawFilledAndStroked) {
    cairo_rectangle(cr, r.left, r.top, r.getWidth(), r.getHeight());
    setSourceColor(state.fillColor);
    cairo_fill(cr);
  }
  if (style == kDrawStroked || style == kDrawFilledAndStroked) {
    if (state.lineWidth <= 0) return;
    if (snapOddLines()) r.inset(0.5, 0.5);
    cairo_rectangle(cr, r.left, r.top, r.getWidth(), r.getHeight());
    setSourceColor(state.frameColor);
    cairo_stroke(cr);
  }
}

void CDrawContext::drawLine(const CPoint &start, const CPoint &end)
{
  if (state.lineWidth <= 0) return;
  CPoint a = start;
  CPoint b = end;
  if (snapOddLines()) {
    if (a.y == b.y) a.y = b.y = std::floor(a.y) + 0.5;
    if (a.x == b.x) a.x = b.x = std::floor(a.x) + 0.5;
  }
  cairo_move_to(cr, a.x, a.y);
  cairo_line_to(cr, b.x, b.y);
  setSourceColor(state.frameColor);
  cairo_stroke(cr);
}

CGraphicsPath *CDrawContext::createGraphicsPath() { return new CGraphicsPath(); }

void CDrawContext::drawGraphicsPath(CGraphicsPath *path, PathDrawMode mode)
{
  if (!path) return;
  cairo_new_path(cr);
  for (const auto &e : path->getElements()) {
    switch (e.type) {
      case CGraphicsPath::ElementType::addRect:
        cairo_rectangle(cr, e.rect.left, e.rect.top, e.rect.getWidth(), e.rect.getHeight());
        break;
      case CGraphicsPath::ElementType::beginSubpath:
        cairo_move_to(cr, e.point.x, e.point.y);
        break;
      case CGraphicsPath::ElementType::addLine:
        cairo_line_to(cr, e.point.x, e.point.y);
        break;
      case CGraphicsPath::ElementType::closeSubpath:
        cairo_close_path(cr);
        break;
    }
  }
  if (mode == kPathStroked) {
    setSourceColor(state.frameColor);
    cairo_stroke(cr);
  } else {
    cairo_set_fill_rule(
      cr, mode == kPathFilledEvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    setSourceColor(state.fillColor);
    cairo_fill(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  }
}

void CDrawContext::drawString(const UTF8String &text, const CRect &rect, CHoriTxtAlign align,
                              bool antialias)
{
  if (!state.font || text.empty()) return;
  auto m = Platform::measureText(*state.font, text);
  double x = rect.left;
  if (align == kCenterText)
    x = rect.left + (rect.getWidth() - m.width) / 2;
  else if (align == kRightText)
    x = rect.right - m.width;
  double baseline = rect.top + (rect.getHeight() + m.ascent - m.descent) / 2;
  setSourceColor(state.fontColor);
  Platform::showText(cr, *state.font, text, x, baseline, antialias);
}

void CDrawContext::drawString(const UTF8String &text, const CPoint &point, bool antialias)
{
  if (!state.font || text.empty()) return;
  setSourceColor(state.fontColor);
  Platform::showText(cr, *state.font, text, point.x, point.y, antialias);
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
  device.bound(surfaceRect);
  state.clip = device;
  applyState();
}

CRect CDrawContext::getClipRect() const
{
  CRect r = state.clip;
  r.offset(-state.offsetX, -state.offsetY);
  return r;
}

void CDrawContext::saveGlobalState() { pushState(); }
void CDrawContext::restoreGlobalState() { popState(); }

void CDrawContext::pushState() { stack.push_back(state); }

void CDrawContext::popState()
{
  if (stack.empty()) return;
  state = stack.back();
  stack.pop_back();
  applyState();
}

CDrawContext::Transform::Transform(CDrawContext &context, const CGraphicsTransform &t)
  : context(context)
{
  context.pushState();
  context.state.offsetX += t.dx;
  context.state.offsetY += t.dy;
  context.applyState();
}

CDrawContext::Transform::~Transform() { context.popState(); }

CRect CGraphicsPath::getBoundingBox() const
{
  CRect box;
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
    if (e.type == ElementType::addRect)
      add(e.rect);
    else if (e.type != ElementType::closeSubpath)
      add(CRect(e.point.x, e.point.y, e.point.x, e.point.y));
  }
  return box;
}

} // namespace VSTGUI
