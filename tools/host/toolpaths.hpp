// SPDX-License-Identifier: GPL-3.0-or-later
// What the command-line tools use when they are told nothing else: the plug-in and the preset
// folders. An installed tool (<prefix>/bin) takes the module installed beside it
// (<prefix>/lib/vst3/Vantrel.vst3), then the user's, then the build tree's; a tool run from
// its build tree takes that tree's module first.
#pragma once

#include "presetlocations.hpp"

#include <string>
#include <vector>

namespace Vantrel {
namespace Host {

// Where a tool runs, and what it may fall back on.
struct ToolSite {
  std::string executable;               // the tool's own path, links resolved; may be empty
  std::vector<std::string> vst3Folders; // the platform's VST 3 folders, the user's first
  std::string buildTree;                // the build tree the tool was made in
};

// The bundles to try, in order: the build tree's when the tool lies inside it, the one in
// <prefix>/lib/vst3 when the tool lies in <prefix>/bin, one per VST 3 folder, the build tree's.
std::vector<std::string> moduleCandidates(const ToolSite &site);

// "<prefix>" when `executable` is <prefix>/bin/NAME, else empty.
std::string installPrefixOf(const std::string &executable);

// This process's site: its executable, the platform's VST 3 folders, the build tree it was
// built in.
ToolSite currentSite();

// $VANTREL_PLUGIN, else the first candidate that exists; empty when none does.
std::string defaultPluginPath();

// `first` (when not empty), then the user's and the shared preset folders; without `first`,
// the build tree's presets lead for a tool inside the build tree, and an installed tool's own
// prefix is searched before /usr/local and /usr.
std::vector<PresetFolder> toolPresetFolders();
std::vector<PresetFolder> toolPresetFolders(const std::string &first);

} // namespace Host
} // namespace Vantrel
