// SPDX-License-Identifier: GPL-3.0-or-later
// Drawing on a surface. Views get a context whose origin is their own top-left corner.
#pragma once

#include "cbaseobject.hpp"
#include "ccolor.hpp"
#include "cfontdesc.hpp"
#include "cgraphicspath.hpp"
#include "crect.hpp"
#include "utf8string.hpp"

#include <cstdint>
#include <vector>

namespace VSTGUI {

namespace Platform {
class IDrawDevice;
}

enum CDrawModeFlags : uint32_t {
  kAliasing = 0,
  kAntiAliasing = 1,
  // Without this flag odd line widths are moved onto pixel centres, so that a one-pixel
  // line on whole coordinates covers exactly one row or column of pixels.
  kNonIntegralMode = 0xF000000,
};

class CDrawMode {
public:
  constexpr CDrawMode(uint32_t mode = kAliasing) : mode(mode) {}
  constexpr uint32_t modeIgnoringIntegralMode() const { return mode & ~kNonIntegralMode; }
  constexpr bool integralMode() const { return (mode & kNonIntegralMode) == 0; }
  constexpr uint32_t operator()() const { return mode; }
  constexpr bool operator==(const CDrawMode &o) const { return mode == o.mode; }

private:
  uint32_t mode;
};

enum CDrawStyle : int32_t { kDrawStroked = 0, kDrawFilled, kDrawFilledAndStroked };
enum CHoriTxtAlign : int32_t { kLeftText = 0, kCenterText, kRightText };

struct CGraphicsTransform {
  CCoord dx = 0;
  CCoord dy = 0;
  CGraphicsTransform &translate(CCoord x, CCoord y)
  {
    dx += x;
    dy += y;
    return *this;
  }
  CGraphicsTransform &translate(const CPoint &p) { return translate(p.x, p.y); }
};

class CDrawContext : public CBaseObject {
public:
  enum PathDrawMode { kPathFilled, kPathFilledEvenOdd, kPathStroked };

  // Made by the back ends: `device` stays theirs; `surfaceRect` is the drawable area in device
  // pixels.
  CDrawContext(Platform::IDrawDevice *device, const CRect &surfaceRect);
  ~CDrawContext() override;
  CDrawContext(const CDrawContext &) = delete;
  CDrawContext &operator=(const CDrawContext &) = delete;

  void setDrawMode(CDrawMode mode);
  CDrawMode getDrawMode() const { return state.drawMode; }
  void setLineWidth(CCoord width);
  CCoord getLineWidth() const { return state.lineWidth; }
  void setFillColor(const CColor &color) { state.fillColor = color; }
  CColor getFillColor() const { return state.fillColor; }
  void setFrameColor(const CColor &color) { state.frameColor = color; }
  CColor getFrameColor() const { return state.frameColor; }
  void setFont(const CFontDesc *font, CCoord size = 0, int32_t style = -1);
  const CFontDesc *getFont() const { return state.font; }
  void setFontColor(const CColor &color) { state.fontColor = color; }
  CColor getFontColor() const { return state.fontColor; }

  void drawRect(const CRect &rect, CDrawStyle style = kDrawStroked);
  void drawLine(const CPoint &start, const CPoint &end);
  CGraphicsPath *createGraphicsPath(); // the caller owns the returned reference
  void drawGraphicsPath(CGraphicsPath *path, PathDrawMode mode = kPathFilled);

  // Text in a rectangle: aligned horizontally, centred vertically.
  void drawString(const UTF8String &text, const CRect &rect, CHoriTxtAlign align = kCenterText,
                  bool antialias = true);
  // Text whose base line starts at `point`.
  void drawString(const UTF8String &text, const CPoint &point, bool antialias = true);
  CCoord getStringWidth(const UTF8String &text);

  // Clip rectangle in the current (view) coordinates.
  void setClipRect(const CRect &clip);
  CRect getClipRect() const;
  CPoint getOffset() const { return {state.offsetX, state.offsetY}; }

  void saveGlobalState();
  void restoreGlobalState();

  // Moves the origin for the lifetime of the object.
  class Transform {
  public:
    Transform(CDrawContext &context, const CGraphicsTransform &t);
    ~Transform();
    Transform(const Transform &) = delete;
    Transform &operator=(const Transform &) = delete;

  private:
    CDrawContext &context;
  };

private:
  struct State {
    CDrawMode drawMode{kAliasing};
    CCoord lineWidth = 1;
    CColor fillColor = kWhiteCColor;
    CColor frameColor = kBlackCColor;
    CColor fontColor = kBlackCColor;
    SharedPointer<CFontDesc> font;
    CCoord offsetX = 0;
    CCoord offsetY = 0;
    CRect clip; // device coordinates
  };

  void applyState();
  bool snapOddLines() const;
  void pushState();
  void popState();

  Platform::IDrawDevice *device;
  CRect surfaceRect;
  State state;
  std::vector<State> stack;
};

} // namespace VSTGUI
