// SPDX-License-Identifier: GPL-3.0-or-later
#include "init.hpp"

#include <pango/pangocairo.h>

#if !defined(_WIN32)
  #include <dlfcn.h>
#endif

namespace VSTGUI {

namespace {
bool initialized = false;
std::string resources;

// The text layout library starts a font-configuration thread and registers types that cannot
// be taken back. A host that unloads the module right after loading it would pull that code
// out from under the thread, so the library (and what it loads) stays resident once used.
void keepTextLayoutResident()
{
#if !defined(_WIN32)
  Dl_info info;
  if (!::dladdr(reinterpret_cast<void *>(&pango_cairo_font_map_get_default), &info)
      || !info.dli_fname)
    return;
  // Only marks the already loaded library; the handle is deliberately never closed.
  ::dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
#endif
}
} // namespace

void init(void *, const std::string &resourcesFolder)
{
  resources = resourcesFolder;
  if (initialized) return;
  initialized = true;
  keepTextLayoutResident();
  pango_cairo_font_map_get_default(); // loads the font configuration once, up front
}

void exit()
{
  if (!initialized) return;
  initialized = false;
  resources.clear();
}

bool isInitialized() { return initialized; }
const std::string &getResourcesFolder() { return resources; }

} // namespace VSTGUI
