// SPDX-License-Identifier: GPL-3.0-or-later
// What the command-line tools use when they are told nothing else: the plug-in ($VANTREL_PLUGIN,
// or the module they were built with) and the preset folders (the build tree's presets, then the
// VST 3 preset folders). The build sets the three macros per tool.
#pragma once

#include "presetlocations.hpp"
#include "source/version.hpp"

#include <cstdlib>
#include <string>
#include <vector>

#ifndef VANTREL_DEFAULT_PLUGIN
  #define VANTREL_DEFAULT_PLUGIN ""
#endif
#ifndef VANTREL_BUILD_PRESET_DIR
  #define VANTREL_BUILD_PRESET_DIR ""
#endif
#ifndef VANTREL_INSTALL_PREFIX
  #define VANTREL_INSTALL_PREFIX ""
#endif

namespace Vantrel {
namespace Host {

inline std::string defaultPluginPath()
{
  const char *env = std::getenv("VANTREL_PLUGIN");
  return env && *env ? env : VANTREL_DEFAULT_PLUGIN;
}

// `first` (by default the build tree's presets), then the user's and the shared folders.
inline std::vector<std::string> toolPresetFolders(const std::string &first = VANTREL_BUILD_PRESET_DIR)
{
  return presetFolders(Steinberg::Synth::vendorName, Steinberg::Synth::pluginName, first,
                       VANTREL_INSTALL_PREFIX);
}

} // namespace Host
} // namespace Vantrel
