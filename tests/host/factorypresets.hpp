// SPDX-License-Identifier: GPL-3.0-or-later
// The factory presets of the tree: each source under presets/<Group>/ with the file the build
// made from it, for tests that take them one by one.
#pragma once

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#ifndef VANTREL_PRESET_DIR
  #error "VANTREL_PRESET_DIR must name the built preset folder"
#endif
#ifndef VANTREL_PRESET_SOURCE_DIR
  #error "VANTREL_PRESET_SOURCE_DIR must name the preset sources"
#endif

namespace VantrelTest {

struct FactoryPreset {
  std::string group, shortName;
  std::string name; // "<Group> - <Name>"
  std::filesystem::path source;
  std::filesystem::path file;
};

inline void PrintTo(const FactoryPreset &preset, std::ostream *out) { *out << preset.name; }

inline std::vector<FactoryPreset> factoryPresets()
{
  namespace fs = std::filesystem;
  std::vector<FactoryPreset> presets;
  for (const auto &group : fs::directory_iterator(VANTREL_PRESET_SOURCE_DIR)) {
    if (!group.is_directory()) continue;
    for (const auto &source : fs::directory_iterator(group.path())) {
      if (source.path().extension() != ".txt") continue;
      const std::string g = group.path().filename().string(), n = source.path().stem().string();
      const std::string name = g + " - " + n;
      presets.push_back(
        {g, n, name, source.path(), fs::path(VANTREL_PRESET_DIR) / (name + ".vstpreset")});
    }
  }
  std::sort(presets.begin(), presets.end(),
            [](const auto &a, const auto &b) { return a.name < b.name; });
  return presets;
}

// A test name from the preset's name: its letters and digits.
inline std::string presetTestName(const FactoryPreset &preset)
{
  std::string id;
  for (char c : preset.name)
    if (std::isalnum(static_cast<unsigned char>(c))) id.push_back(c);
  return id;
}

} // namespace VantrelTest
