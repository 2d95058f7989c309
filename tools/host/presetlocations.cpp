// SPDX-License-Identifier: GPL-3.0-or-later
#include "presetlocations.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace Vantrel {
namespace Host {

namespace fs = std::filesystem;

namespace {

// An unset variable reads as empty, so callers treat both alike and leave the folder out.
std::string environment(const char *name)
{
  const char *value = std::getenv(name);
  return value ? value : "";
}

// Works byte by byte. In the "C" locale only ASCII letters fold, and other UTF-8 bytes stay as
// they are.
std::string lower(std::string s)
{
  for (auto &c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

} // namespace

// The order is the precedence: `listPresets` keeps the first preset of a name. Nothing is checked
// for existence here.
std::vector<std::string> presetFolders(const std::string &vendor, const std::string &plugin,
                                       const std::string &extraFirst,
                                       const std::string &installPrefix)
{
  std::vector<fs::path> folders;
  if (!extraFirst.empty()) folders.push_back(extraFirst);
  const fs::path tail = fs::path(vendor) / plugin;
#ifdef _WIN32
  if (!environment("USERPROFILE").empty())
    folders.push_back(fs::path(environment("USERPROFILE")) / "Documents" / "VST3 Presets" / tail);
  if (!environment("ProgramData").empty())
    folders.push_back(fs::path(environment("ProgramData")) / "VST3 Presets" / tail);
  (void)installPrefix;
#else
  if (!environment("HOME").empty())
    folders.push_back(fs::path(environment("HOME")) / ".vst3" / "presets" / tail);
  // A prefix of "/opt/x" gives "/opt/x/share/vst3/presets/<vendor>/<plugin>". An install prefix of
  // "/usr" yields the same folder twice, and the second is dropped below.
  for (const std::string &prefix : {installPrefix, std::string("/usr/local"), std::string("/usr")})
    if (!prefix.empty()) folders.push_back(fs::path(prefix) / "share" / "vst3" / "presets" / tail);
#endif
  // Removes duplicates by searching rather than sorting, because the order must survive.
  // Normalizing is purely textual: "/usr/./share" equals "/usr/share", but links are not followed.
  std::vector<std::string> out;
  for (const auto &f : folders) {
    const std::string s = f.lexically_normal().string();
    if (std::find(out.begin(), out.end(), s) == out.end()) out.push_back(s);
  }
  return out;
}

std::vector<PresetFile> listPresets(const std::vector<std::string> &folders,
                                    std::vector<std::string> *unreadable)
{
  std::vector<PresetFile> presets;
  for (const auto &folder : folders) {
    std::error_code error;
    // With an error code the constructor does not throw; a folder that cannot be opened sets
    // `error`, and the loop is not entered.
    fs::directory_iterator it(folder, error), end;
    // A failing increment ends this folder only. The presets already taken from it stay, and the
    // next folder is still read.
    for (; !error && it != end; it.increment(error)) {
      const auto &path = it->path();
      // An error from the file check does not end the scan: the increment that follows sets
      // `error` afresh. A folder named like a preset is passed over.
      if (lower(path.extension().string()) != ".vstpreset" || !it->is_regular_file(error)) continue;
      const std::string name = path.stem().string();
      // Ignores case, so "Crash" hides a later "crash". Within one folder the directory's own
      // order, which is unspecified, decides which of the two stays.
      const bool hidden = std::any_of(presets.begin(), presets.end(), [&](const PresetFile &p) {
        return lower(p.name) == lower(name);
      });
      if (!hidden) presets.push_back({name, path.string()});
    }
    // Only a folder that is not there at all goes without a word.
    std::error_code there;
    // symlink_status looks at the link itself, so a dangling link or a loop of links counts as
    // there and is reported.
    if (error && unreadable && fs::exists(fs::symlink_status(folder, there)))
      unreadable->push_back("cannot read preset folder " + folder + ": " + error.message());
  }
  // Compares bytes, so "Zap" sorts before "alarm".
  std::sort(presets.begin(), presets.end(),
            [](const PresetFile &a, const PresetFile &b) { return a.name < b.name; });
  return presets;
}

bool findPreset(const std::vector<std::string> &folders, const std::string &name, PresetFile &found,
                std::string &error, std::vector<std::string> *unreadable)
{
  const auto presets = listPresets(folders, unreadable);
  const std::string wanted = lower(name);
  // `listPresets` leaves no two names that differ only in case, so at most one can match here. An
  // equal name wins before endings are looked at.
  for (const auto &p : presets) {
    if (lower(p.name) == wanted) {
      found = p;
      return true;
    }
  }
  std::vector<PresetFile> partial;
  const std::string suffix = " - " + wanted;
  for (const auto &p : presets) {
    const std::string n = lower(p.name);
    // "crash" gives the suffix " - crash" of 8 characters; "cymbals - crash" has 15, so the
    // comparison starts at 7. The size test keeps that subtraction from wrapping and requires
    // something before the suffix.
    if (n.size() > suffix.size() && n.compare(n.size() - suffix.size(), suffix.size(), suffix) == 0)
      partial.push_back(p);
  }
  if (partial.size() == 1) {
    found = partial.front();
    return true;
  }
  if (partial.empty()) {
    error = "no preset named '" + name + "' (see --list-presets)";
  } else {
    error = "the preset name '" + name + "' is ambiguous:";
    // Lists each candidate, so the user can repeat the request with a full name.
    for (const auto &p : partial) error += " '" + p.name + "'";
  }
  return false;
}

} // namespace Host
} // namespace Vantrel
