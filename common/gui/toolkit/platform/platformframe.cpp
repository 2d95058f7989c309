// SPDX-License-Identifier: GPL-3.0-or-later
// Picks the back end for a platform type.
#include "iplatformframe.hpp"
#include "offscreen.hpp"
#if defined(_WIN32)
  #include "win32frame.hpp"
#elif defined(__linux__)
  #include "x11frame.hpp"
#endif

namespace VSTGUI {

// Turns a platform type into a frame object, choosing among the back ends compiled in for the
// system. A null `config` stands for scale factor 1 and, on Linux, no run loop. `kDefaultNative`
// shares a case with the system's own window type. A type without a case in this build gives null,
// as a failed `create` does on Windows, so callers must test the result.
std::unique_ptr<IPlatformFrame> createPlatformFrame(IPlatformFrameCallback *callback,
                                                    const CRect &size, void *parent,
                                                    PlatformType type,
                                                    const PlatformFrameConfig *config)
{
  switch (type) {
    case PlatformType::kOffscreen:
      return std::make_unique<OffscreenFrame>(callback, size, config ? config->scaleFactor : 1);
#if defined(_WIN32)
    case PlatformType::kHWND:
    case PlatformType::kDefaultNative:
      return Win32Frame::create(callback, size, parent, config ? config->scaleFactor : 1);
#elif defined(__linux__)
    case PlatformType::kX11EmbedWindowID:
    case PlatformType::kDefaultNative:
      return X11Frame::create(callback, size, parent, config ? config->runLoop : nullptr,
                              config ? config->scaleFactor : 1);
#endif
    default: return nullptr;
  }
}

} // namespace VSTGUI
