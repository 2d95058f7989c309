// SPDX-License-Identifier: GPL-3.0-or-later
// Every back end redraws the same way: the views under the invalid region are drawn into its
// surface, and the region is then empty again.
#pragma once

#include "../cdrawcontext.hpp"
#include "drawdevice.hpp"
#include "iplatformframe.hpp"

namespace VSTGUI {

// `beginDraw` yields the device (a unique pointer) that draws on the surface; it is called
// only when something is invalid. Returns the region drawn (empty when nothing was invalid).
template<typename BeginDraw>
CRect drawInvalidRegion(IPlatformFrameCallback *callback, BeginDraw &&beginDraw, int width,
                        int height, CRect &invalidRegion)
{
  const CRect region = invalidRegion;
  if (region.isEmpty()) return region;
  invalidRegion = CRect();
  auto device = beginDraw();
  if (!device) {
    invalidRegion = region; // tried again at the next idle
    return CRect();
  }
  CDrawContext context(device.get(), CRect(0, 0, width, height));
  callback->platformDrawRect(&context, region);
  return region;
}

} // namespace VSTGUI
