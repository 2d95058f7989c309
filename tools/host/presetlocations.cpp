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

// Builds the ordered list of preset folders, scans them for presets and picks one preset by name.
// presetFolders only composes paths and never looks at the disk; listPresets reads the folders in
// the order given, so that order decides which of two equal names survives. findPreset scans
// afresh on each call and matches against the result. Names are compared in lower case, and
// nothing is kept between calls.
std::string environment(const char *name)
{
  const char *value = std::getenv(name);
  return value ? value : "";
}

std::string lower(std::string s)
{
  // std::tolower is undefined for negative values, which a signed char gives for bytes above 127,
  // hence the cast.
  for (auto &c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

} // namespace

std::vector<PresetFolder> presetFolders(const std::string &vendor, const std::string &plugin,
                                        const std::string &extraFirst,
                                        const std::string &installPrefix)
{
  std::vector<PresetFolder> folders;
  auto add = [&](const fs::path &folder, bool user) {
    const std::string s = folder.lexically_normal().string();
    // Folders are compared as normalized text and the first one added keeps its place and its user
    // flag. With an installPrefix of "/usr", the later "/usr" adds nothing, and the order becomes
    // /usr, then /usr/local.
    const bool seen = std::any_of(folders.begin(), folders.end(),
                                  [&](const PresetFolder &f) { return f.path == s; });
    if (!seen) folders.push_back({s, user});
  };
  if (!extraFirst.empty()) add(extraFirst, false);
  const fs::path tail = fs::path(vendor) / plugin;
#ifdef _WIN32
  if (!environment("USERPROFILE").empty())
    add(fs::path(environment("USERPROFILE")) / "Documents" / "VST3 Presets" / tail, true);
  if (!environment("ProgramData").empty())
    add(fs::path(environment("ProgramData")) / "VST3 Presets" / tail, false);
  (void)installPrefix;
#else
  if (!environment("HOME").empty())
    add(fs::path(environment("HOME")) / ".vst3" / "presets" / tail, true);
  for (const std::string &prefix : {installPrefix, std::string("/usr/local"), std::string("/usr")})
    if (!prefix.empty()) add(fs::path(prefix) / "share" / "vst3" / "presets" / tail, false);
#endif
  return folders;
}

std::vector<PresetFile> listPresets(const std::vector<PresetFolder> &folders,
                                    std::vector<std::string> *unreadable)
{
  std::vector<PresetFile> presets;
  for (const auto &folder : folders) {
    std::error_code error;
    fs::directory_iterator it(folder.path, error), end;
    // On a failed open the iterator equals end and `error` stays set for the check below. A
    // skipped entry still passes through increment(error), which overwrites what is_regular_file
    // left there, so one bad entry does not end the scan.
    for (; !error && it != end; it.increment(error)) {
      const auto &path = it->path();
      if (lower(path.extension().string()) != ".vstpreset" || !it->is_regular_file(error)) continue;
      const std::string name = path.stem().string();
      // Only presets with the same user flag hide each other, so a user "Crash" and a factory
      // "crash" are both listed.
      const bool hidden = std::any_of(presets.begin(), presets.end(), [&](const PresetFile &p) {
        return p.user == folder.user && lower(p.name) == lower(name);
      });
      if (!hidden) presets.push_back({name, path.string(), folder.user});
    }
    // Only a folder that is not there at all goes without a word.
    std::error_code there;
    // symlink_status does not follow the link, so a link that loops counts as present and is
    // reported. Presets read before the error stay in the list.
    if (error && unreadable && fs::exists(fs::symlink_status(folder.path, there)))
      unreadable->push_back("cannot read preset folder " + folder.path + ": " + error.message());
  }
  std::sort(presets.begin(), presets.end(), [](const PresetFile &a, const PresetFile &b) {
    // The user flag breaks ties, so the order of equal names does not depend on the folder order.
    // Unlike the matching, this comparison is case-sensitive.
    return a.name != b.name ? a.name < b.name : !a.user && b.user;
  });
  return presets;
}

bool findPreset(const std::vector<PresetFolder> &folders, const std::string &name,
                PresetFile &found, std::string &error, std::vector<std::string> *unreadable)
{
  auto presets = listPresets(folders, unreadable);
  std::string wanted = lower(name);
  std::string shown = name;
  for (const bool user : {true, false}) {
    const std::string kind = user ? "user:" : "factory:";
    if (wanted.rfind(kind, 0) != 0) continue;
    // Lowering keeps the byte count, so the same length can be cut from both strings; `shown`
    // keeps the caller's spelling for messages. The loop stops after one prefix: "user:factory:x"
    // looks for "factory:x" among user presets.
    wanted.erase(0, kind.size());
    shown.erase(0, kind.size());
    presets.erase(std::remove_if(presets.begin(), presets.end(),
                                 [&](const PresetFile &p) { return p.user != user; }),
                  presets.end());
    break;
  }
  // listPresets lets a name through once per user flag, so this holds at most two entries, and at
  // most one after a prefix.
  std::vector<PresetFile> exact;
  for (const auto &p : presets)
    if (lower(p.name) == wanted) exact.push_back(p);
  if (exact.size() == 1) {
    found = exact.front();
    return true;
  }
  if (exact.size() > 1) { // a user preset named like a factory one
    error = "'" + exact.front().name + "' is both a factory preset and a user preset: give"
      + " 'factory:" + exact.front().name + "' or 'user:" + exact.front().name + "'";
    return false;
  }
  std::vector<PresetFile> partial;
  // For "Crash" the suffix is " - crash", 8 characters; "cymbals - crash" has 15, so the
  // comparison starts at 7 and matches. The strict size test demands some text before the
  // separator.
  const std::string suffix = " - " + wanted;
  for (const auto &p : presets) {
    const std::string n = lower(p.name);
    if (n.size() > suffix.size() && n.compare(n.size() - suffix.size(), suffix.size(), suffix) == 0)
      partial.push_back(p);
  }
  if (partial.size() == 1) {
    found = partial.front();
    return true;
  }
  if (partial.empty()) {
    error = "no preset named '" + shown + "' (see --list-presets)";
  } else {
    error = "the preset name '" + shown + "' is ambiguous:";
    for (const auto &p : partial) error += " '" + p.name + "'" + (p.user ? " (user)" : "");
  }
  return false;
}

} // namespace Host
} // namespace Vantrel
