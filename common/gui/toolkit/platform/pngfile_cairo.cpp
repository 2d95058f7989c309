// SPDX-License-Identifier: GPL-3.0-or-later
#include "pngfile.hpp"

#include <cairo.h>

namespace VSTGUI {
namespace Platform {

bool writePNG(const std::string &path, const unsigned char *pixels, int width, int height,
              size_t stride)
{
  // cairo only reads the pixels here, whatever the signature says.
  cairo_surface_t *surface = cairo_image_surface_create_for_data(
    const_cast<unsigned char *>(pixels), CAIRO_FORMAT_ARGB32, width, height, int(stride));
  const bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return ok;
}

} // namespace Platform
} // namespace VSTGUI
