// SPDX-License-Identifier: GPL-3.0-or-later
// Both back ends redraw the same way: the views under the invalid region are drawn into a
// cairo image, and the region is then empty again.
#pragma once

#include "../cdrawcontext.hpp"
#include "iplatformframe.hpp"

#include <cairo.h>

namespace VSTGUI {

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
