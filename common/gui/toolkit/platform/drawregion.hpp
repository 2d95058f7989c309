// SPDX-License-Identifier: GPL-3.0-or-later
// Both back ends redraw the same way: the views under the invalid region are drawn into a
// cairo image, and the region is then empty again.
#pragma once

#include "../cdrawcontext.hpp"
#include "iplatformframe.hpp"

#include <cairo.h>

namespace VSTGUI {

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
    drawing = cairo_image_surface_create_for_data(cairo_image_surface_get_data(pixels), format,
                                                  pixelWidth, pixelHeight,
                                                  cairo_image_surface_get_stride(pixels));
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

// Returns the region drawn (empty when nothing was invalid).
inline CRect drawInvalidRegion(IPlatformFrameCallback *callback, cairo_surface_t *surface,
                               int width, int height, CRect &invalidRegion)
{
  const CRect region = invalidRegion;
  if (region.isEmpty()) return region;
  invalidRegion = CRect();
  cairo_t *cr = cairo_create(surface);
  {
    CDrawContext context(cr, CRect(0, 0, width, height));
    callback->platformDrawRect(&context, region);
  }
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  return region;
}

} // namespace VSTGUI
