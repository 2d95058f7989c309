// SPDX-License-Identifier: GPL-3.0-or-later
// The Direct2D back end of the drawing seam, with DirectWrite for text.
#pragma once

#include "drawdevice.hpp"
#include "win32libraries.hpp"

#include <functional>

namespace VSTGUI {
namespace Platform {

// Draws on `target` between its BeginDraw (construction) and EndDraw (destruction).
// `onEnd` hears EndDraw's result: a lost device asks its owner to make a new target.
class D2DDevice : public IDrawDevice {
public:
  explicit D2DDevice(ID2D1RenderTarget *target, std::function<void(HRESULT)> onEnd = {});
  ~D2DDevice() override;
  D2DDevice(const D2DDevice &) = delete;
  D2DDevice &operator=(const D2DDevice &) = delete;

  void setState(const DeviceState &state) override;
  void setAntialias(bool antialias) override;
  void setLineWidth(CCoord width) override;
  void fillRect(const CRect &rect, const CColor &color) override;
  void strokeRect(const CRect &rect, const CColor &color) override;
  void strokeLine(const CPoint &start, const CPoint &end, const CColor &color) override;
  void fillPath(const CGraphicsPath &path, FillRule rule, const CColor &color) override;
  void strokePath(const CGraphicsPath &path, const CColor &color) override;
  void drawText(const CFontDesc &font, const UTF8String &text, const CPoint &baseline,
                const CColor &color, bool antialias) override;

private:
  ID2D1SolidColorBrush *brush(const CColor &color);
  ComPtr<ID2D1PathGeometry> geometry(const CGraphicsPath &path, FillRule rule);

  ID2D1RenderTarget *target;
  std::function<void(HRESULT)> onEnd;
  ComPtr<ID2D1SolidColorBrush> solid;
  bool clipped = false;
  float lineWidth = 1;
};

// Lets go of the offscreen canvases kept for reuse (before the factories go).
void releaseOffscreenCanvases();

} // namespace Platform
} // namespace VSTGUI
