// SPDX-License-Identifier: GPL-3.0-or-later
// Where VST 3 presets of the instrument live, and finding one by its name.
#pragma once

#include <string>
#include <vector>

namespace Vantrel {
namespace Host {

struct PresetFile {
  std::string name; // file name without ".vstpreset", e.g. "Cymbals - Crash"
  std::string path;
};

// The folders searched, in order: `extraFirst` (when not empty, e.g. a build tree), the user's
// preset folder, the shared factory folders. Linux: ~/.vst3/presets/<vendor>/<plug-in>, then
// <prefix>/share/vst3/presets/... for `installPrefix`, /usr/local and /usr. Windows:
// %USERPROFILE%\Documents\VST3 Presets\..., then %ProgramData%\VST3 Presets\....
std::vector<std::string> presetFolders(const std::string &vendor, const std::string &plugin,
                                       const std::string &extraFirst,
                                       const std::string &installPrefix);

// Every .vstpreset in the folders, sorted by name; a name found in an earlier folder hides the
// same name further on. A folder that is not there is skipped; one that is there but cannot be
// read (not a folder, no permission, a loop of links) adds a line to `unreadable`.
std::vector<PresetFile> listPresets(const std::vector<std::string> &folders,
                                    std::vector<std::string> *unreadable = nullptr);

// The preset called `name` (case does not matter), or, if no name is equal, the one whose name
// ends in " - <name>". False and a line in `error` when there is none or more than one.
bool findPreset(const std::vector<std::string> &folders, const std::string &name, PresetFile &found,
                std::string &error, std::vector<std::string> *unreadable = nullptr);

} // namespace Host
} // namespace Vantrel
