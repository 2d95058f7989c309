// SPDX-License-Identifier: GPL-3.0-or-later
// The cairo back end of the drawing seam, with Pango for text.
#pragma once

#include "drawdevice.hpp"
#include "drawregion.hpp"

#include <cairo.h>

namespace VSTGUI {
namespace Platform {

// Draws through `cr`, which stays the caller's; its state is saved on construction and
// restored on destruction.
class CairoDevice : public IDrawDevice {
public:
  explicit CairoDevice(cairo_t *cr);
  // A device with a context of its own on `surface`, which is flushed when the drawing ends.
  static std::unique_ptr<CairoDevice> onSurface(cairo_surface_t *surface);
  ~CairoDevice() override;
  CairoDevice(const CairoDevice &) = delete;
  CairoDevice &operator=(const CairoDevice &) = delete;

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
  void setColor(const CColor &color);
  void addPath(const CGraphicsPath &path);

  cairo_t *cr;
  cairo_surface_t *ownSurface = nullptr; // set when the device made `cr`
};

} // namespace Platform

inline CRect drawInvalidRegion(IPlatformFrameCallback *callback, cairo_surface_t *surface,
                               int width, int height, CRect &invalidRegion)
{
  return drawInvalidRegion(
    callback, [surface] { return Platform::CairoDevice::onSurface(surface); },
    width, height, invalidRegion);
}

} // namespace VSTGUI
