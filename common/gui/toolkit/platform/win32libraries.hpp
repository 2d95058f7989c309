// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows drawing libraries' factories, made on first use and shared by every editor of
// the module; released when the toolkit shuts down.
#pragma once

#include <d2d1.h>
#include <dwrite.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <string>

namespace VSTGUI {
namespace Platform {

using Microsoft::WRL::ComPtr;

// Each is null when the library is not available.
ID2D1Factory *d2dFactory();
IDWriteFactory *dwriteFactory();
IWICImagingFactory *wicFactory();

// The private fonts shipped in the bundle's resources (null when there are none).
IDWriteFontCollection *privateFonts();

} // namespace Platform
} // namespace VSTGUI
