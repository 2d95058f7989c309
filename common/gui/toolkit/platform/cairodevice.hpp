// SPDX-License-Identifier: GPL-3.0-or-later
// The cairo back end of the drawing seam, with Pango for text.
#pragma once

#include "drawdevice.hpp"
#include "drawregion.hpp"

#include <cairo.h>

#include <functional>

namespace VSTGUI {
namespace Platform {

// Draws through `cr`, which stays the caller's; its state is saved on construction and
// restored on destruction.
class CairoDevice : public IDrawDevice {
public:
  explicit CairoDevice(cairo_t *cr);
  // A device with a context of its own on `surface`, which is flushed when the drawing ends;
  // then `done`, if any, runs.
  static std::unique_ptr<CairoDevice> onSurface(cairo_surface_t *surface,
                                                std::function<void()> done = {});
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
  std::function<void()> done;
};

} // namespace Platform

// An image of the frame at a scale factor: `pixels` is what is read or copied to a window, one
// pixel per device pixel; `drawing` shares its memory with cairo's device scale set, so the
// views draw in their own units while lines and text are drawn (not zoomed) at the scale.
class ScaledImage {
public:
  ScaledImage(cairo_format_t format, double width, double height, double scale)
    : pixelWidth(scaledSize(width, scale)), pixelHeight(scaledSize(height, scale))
  {
    pixels = cairo_image_surface_create(format, pixelWidth, pixelHeight);
    cairo_surface_flush(pixels);
    drawing =
      cairo_image_surface_create_for_data(cairo_image_surface_get_data(pixels), format, pixelWidth,
                                          pixelHeight, cairo_image_surface_get_stride(pixels));
    cairo_surface_set_device_scale(drawing, scale, scale);
  }
  ~ScaledImage()
  {
    cairo_surface_destroy(drawing);
    cairo_surface_destroy(pixels);
  }
  ScaledImage(const ScaledImage &) = delete;
  ScaledImage &operator=(const ScaledImage &) = delete;

  // After drawing: the pixels are up to date for readers of `pixels`.
  void flush()
  {
    cairo_surface_flush(drawing);
    cairo_surface_mark_dirty(pixels);
  }

  cairo_surface_t *pixels = nullptr;
  cairo_surface_t *drawing = nullptr;
  int pixelWidth;
  int pixelHeight;
};

inline CRect drawInvalidRegion(IPlatformFrameCallback *callback, cairo_surface_t *surface,
                               int width, int height, CRect &invalidRegion)
{
  return drawInvalidRegion(
    callback, [surface] { return Platform::CairoDevice::onSurface(surface); }, width, height,
    invalidRegion);
}

} // namespace VSTGUI
