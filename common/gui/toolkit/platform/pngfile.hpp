// SPDX-License-Identifier: GPL-3.0-or-later
// Writes 32-bit premultiplied ARGB pixels (native byte order, the layout of the offscreen
// images and targets) to a PNG file with the platform's image library.
#pragma once

#include <cstddef>
#include <string>

namespace VSTGUI {
namespace Platform {

bool writePNG(const std::string &path, const unsigned char *pixels, int width, int height,
              size_t stride);

} // namespace Platform
} // namespace VSTGUI
