// SPDX-License-Identifier: GPL-3.0-or-later
#include "init.hpp"

#include <pango/pangocairo.h>

namespace VSTGUI {

namespace {
bool initialized = false;
std::string resources;
} // namespace

void init(void *, const std::string &resourcesFolder)
{
  resources = resourcesFolder;
  if (initialized) return;
  initialized = true;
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
