// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the pixels of an offscreen target (32-bit premultiplied ARGB, native byte order) to
// a PNG file with the platform's image library.
#pragma once

#include <cstddef>
#include <string>

bool writePNG(const std::string &path, const unsigned char *pixels, int width, int height,
              size_t stride);
