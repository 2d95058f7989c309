// SPDX-License-Identifier: GPL-3.0-or-later
#include "pngfile.hpp"

#include "../../../text/utf.hpp"

#include <wincodec.h>
#include <wrl/client.h>

#include <algorithm>
#include <string>
#include <vector>

namespace VSTGUI {
namespace Platform {

namespace {

using Microsoft::WRL::ComPtr;

// COM for the length of one call when the thread has none (a command-line tool); a thread
// that has it already keeps it as it is.
struct ComScope {
  // `CoInitializeEx` also succeeds, with S_FALSE, when the thread already has COM in the same
  // mode, and that success needs its own `CoUninitialize`. When the thread has another mode the
  // call fails, and nothing may be undone.
  bool started = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  ~ComScope()
  {
    if (started) CoUninitialize();
  }
};

// The chain stops at the first failure, and its order is the one WIC demands: stream, encoder,
// frame, size, format, pixels, then the frame's commit before the encoder's. `SetPixelFormat` may
// put another format in `format`; the comparison then gives up, since `rows` holds only BGRA
// bytes.
bool encode(const std::string &path, std::vector<unsigned char> &rows, int width, int height)
{
  ComPtr<IWICImagingFactory> wic;
  ComPtr<IWICStream> stream;
  ComPtr<IWICBitmapEncoder> encoder;
  ComPtr<IWICBitmapFrameEncode> frame;
  WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
  const std::wstring file = Utf::toWide(path);
  return SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                    IID_PPV_ARGS(&wic)))
    && SUCCEEDED(wic->CreateStream(&stream))
    && SUCCEEDED(stream->InitializeFromFilename(file.c_str(), GENERIC_WRITE))
    && SUCCEEDED(wic->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder))
    && SUCCEEDED(encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache))
    && SUCCEEDED(encoder->CreateNewFrame(&frame, nullptr)) && SUCCEEDED(frame->Initialize(nullptr))
    && SUCCEEDED(frame->SetSize(UINT(width), UINT(height)))
    && SUCCEEDED(frame->SetPixelFormat(&format)) && format == GUID_WICPixelFormat32bppBGRA
    && SUCCEEDED(frame->WritePixels(UINT(height), UINT(width) * 4, UINT(rows.size()), rows.data()))
    && SUCCEEDED(frame->Commit()) && SUCCEEDED(encoder->Commit());
}

} // namespace

bool writePNG(const std::string &path, const unsigned char *pixels, int width, int height,
              size_t stride)
{
  if (width <= 0 || height <= 0 || stride < size_t(width) * 4) return false;
  // PNG keeps straight alpha: undo the premultiplication, as cairo does when it writes.
  std::vector<unsigned char> rows(size_t(width) * size_t(height) * 4);
  for (int y = 0; y < height; ++y) {
    const unsigned char *src = pixels + size_t(y) * stride;
    unsigned char *dst = rows.data() + size_t(y) * size_t(width) * 4;
    for (int x = 0; x < width * 4; x += 4) {
      // Rounded division: alpha 128 with a stored colour of 64 gives (64 * 255 + 64) / 128 = 128.
      // Alpha 0 would divide by zero and becomes black; a colour above its alpha is capped at 255.
      const unsigned a = src[x + 3];
      for (int c = 0; c < 3; ++c)
        dst[x + c] = a == 0 ? 0 : (unsigned char)std::min(255u, (src[x + c] * 255u + a / 2) / a);
      dst[x + 3] = (unsigned char)a;
    }
  }
  // Must outlive the COM pointers, which are local to `encode` and so released before this ends.
  ComScope com;
  return encode(path, rows, width, height);
}

} // namespace Platform
} // namespace VSTGUI
