// SPDX-License-Identifier: GPL-3.0-or-later
#include "init.hpp"

namespace VSTGUI {

namespace {
bool initialized = false;
// Never destroyed: the module exit may run after this module's static destruction.
std::string &resources()
{
  static auto *folder = new std::string;
  return *folder;
}
} // namespace

void init(void *, const std::string &resourcesFolder)
{
  resources() = resourcesFolder;
  if (initialized) return;
  initialized = true;
  // Fonts load on first use, not here: hosts load the module to scan it, and a font
  // configuration started then runs on a thread of its own that may outlive the module.
}

void exit()
{
  if (!initialized) return;
  initialized = false;
  resources().clear();
}

bool isInitialized() { return initialized; }
const std::string &getResourcesFolder() { return resources(); }

} // namespace VSTGUI
