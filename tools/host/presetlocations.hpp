// SPDX-License-Identifier: GPL-3.0-or-later
// Where VST 3 presets of the instrument live, and finding one by its name.
#pragma once

#include <string>
#include <vector>

namespace Vantrel {
namespace Host {

// A folder searched for presets: the user's own, or one of factory presets (a build tree's, an
// installation's).
struct PresetFolder {
  std::string path;
  bool user = false;
};

struct PresetFile {
  std::string name; // file name without ".vstpreset", e.g. "Cymbals - Crash"
  std::string path;
  bool user = false; // found in the user's folder
};

// The folders searched, in order: `extraFirst` (when not empty, e.g. a build tree), the user's
// preset folder, the shared factory folders. Linux: ~/.vst3/presets/<vendor>/<plug-in>, then
// <prefix>/share/vst3/presets/... for `installPrefix`, /usr/local and /usr. Windows:
// %USERPROFILE%\Documents\VST3 Presets\..., then %ProgramData%\VST3 Presets\.... Every folder
// but the user's holds factory presets.
std::vector<PresetFolder> presetFolders(const std::string &vendor, const std::string &plugin,
                                        const std::string &extraFirst,
                                        const std::string &installPrefix);

// Every .vstpreset in the folders, sorted by name, a factory preset before a user one of the
// same name. Among the factory folders a name found in an earlier folder hides the same name
// further on (one installation over another); a user preset never hides a factory one nor is
// hidden by it: both are listed. A folder that is not there is skipped; one that is there but
// cannot be read (not a folder, no permission, a loop of links) adds a line to `unreadable`.
std::vector<PresetFile> listPresets(const std::vector<PresetFolder> &folders,
                                    std::vector<std::string> *unreadable = nullptr);

// The preset called `name` (case does not matter), or, if no name is equal, the one whose name
// ends in " - <name>". "user:" or "factory:" before the name looks among those presets only.
// False and a line in `error` when there is none or more than one: a name that is both a user
// and a factory preset is refused with the two ways to choose.
bool findPreset(const std::vector<PresetFolder> &folders, const std::string &name,
                PresetFile &found, std::string &error,
                std::vector<std::string> *unreadable = nullptr);

} // namespace Host
} // namespace Vantrel
