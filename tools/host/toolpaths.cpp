// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolpaths.hpp"

#include "presetlocations.hpp"
#include "source/version.hpp"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#if defined(_WIN32)
  #include <windows.h>
#else
  #include <unistd.h>
#endif

#ifndef VANTREL_BUILD_TREE
  // Works out from the running executable's location which plug-in bundle and preset folders a
  // tool uses by default. currentSite collects the facts; installPrefixOf and moduleCandidates
  // turn them into paths by text alone, without asking the disk. defaultPluginPath then takes the
  // first candidate that is really there, and toolPresetFolders hands the same facts to
  // presetFolders.
  #define VANTREL_BUILD_TREE ""
#endif
#ifndef VANTREL_BUILD_PRESET_DIR
  #define VANTREL_BUILD_PRESET_DIR ""
#endif
#ifndef VANTREL_INSTALL_PREFIX
  #define VANTREL_INSTALL_PREFIX ""
#endif

namespace Vantrel {
namespace Host {

namespace fs = std::filesystem;

namespace {

constexpr const char *bundleName = "Vantrel.vst3";

std::string environment(const char *name)
{
  const char *value = std::getenv(name);
  return value ? value : "";
}

// Compares whole path components, not characters, so /src/build2/tool is not inside /src/build.
// Links are not followed.
bool isInside(const fs::path &file, const fs::path &tree)
{
  if (file.empty() || tree.empty()) return false;
  const fs::path f = file.lexically_normal();
  const fs::path t = tree.lexically_normal();
  auto fi = f.begin();
  for (auto ti = t.begin(); ti != t.end(); ++ti, ++fi) {
    if (ti->empty()) continue; // a trailing separator
    if (fi == f.end() || *fi != *ti) return false;
  }
  return fi != f.end();
}

// A bundle is a folder, so a plain file of that name does not count; a path that cannot be
// examined counts as absent.
bool exists(const std::string &path)
{
  std::error_code error;
  return fs::is_directory(fs::u8path(path), error);
}

} // namespace

std::string installPrefixOf(const std::string &executable)
{
  const fs::path folder = fs::u8path(executable).lexically_normal().parent_path();
  // /opt/v/bin/tool gives /opt/v. A relative bin/tool has no folder above bin to name, so it gives
  // no prefix.
  if (folder.filename() != "bin" || !folder.has_parent_path()) return "";
  return folder.parent_path().u8string();
}

std::vector<std::string> moduleCandidates(const ToolSite &site)
{
  std::vector<fs::path> paths;
  // Without a build tree this must stay empty: appending the bundle name would give a relative
  // path that depends on the current folder.
  const fs::path build =
    site.buildTree.empty() ? fs::path() : fs::u8path(site.buildTree) / bundleName;
  if (isInside(fs::u8path(site.executable), fs::u8path(site.buildTree))) paths.push_back(build);
  const std::string prefix = installPrefixOf(site.executable);
  if (!prefix.empty()) paths.push_back(fs::u8path(prefix) / "lib" / "vst3" / bundleName);
  for (const auto &folder : site.vst3Folders)
    if (!folder.empty()) paths.push_back(fs::u8path(folder) / bundleName);
  // For a tool inside the build tree this path is already first in the list; the loop below drops
  // the repeat and keeps the earlier place.
  if (!build.empty()) paths.push_back(build);

  std::vector<std::string> out;
  for (const auto &p : paths) {
    const std::string s = p.lexically_normal().u8string();
    if (std::find(out.begin(), out.end(), s) == out.end()) out.push_back(s);
  }
  return out;
}

ToolSite currentSite()
{
  ToolSite site;
#if defined(_WIN32)
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
    if (n == 0) break;
    // When the path does not fit, the call returns the full buffer size, so only a smaller count
    // means a whole path. The buffer doubles from 260 up to 33280 characters, where the next check
    // gives up and leaves `executable` empty.
    if (n < buffer.size()) {
      buffer.resize(n);
      site.executable = fs::path(buffer).u8string();
      break;
    }
    if (buffer.size() >= 32768) break;
    buffer.resize(buffer.size() * 2);
  }
  // Per user, then shared: where hosts look for VST 3 modules on Windows.
  if (!environment("LOCALAPPDATA").empty())
    site.vst3Folders.push_back(
      (fs::u8path(environment("LOCALAPPDATA")) / "Programs" / "Common" / "VST3").u8string());
  if (!environment("CommonProgramFiles").empty())
    site.vst3Folders.push_back((fs::u8path(environment("CommonProgramFiles")) / "VST3").u8string());
#else
  std::error_code error;
  // The kernel's link already names the real file, so a tool started through a symbolic link is
  // judged by where it truly lies. If the link cannot be read, `executable` stays empty, and
  // neither the build tree nor a prefix leads the candidates.
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  if (!error) site.executable = self.string();
  if (!environment("HOME").empty())
    site.vst3Folders.push_back((fs::path(environment("HOME")) / ".vst3").string());
#endif
  site.buildTree = VANTREL_BUILD_TREE;
  return site;
}

std::string defaultPluginPath()
{
  std::string chosen = environment("VANTREL_PLUGIN");
  // The override is returned without a check, so a wrong path is left for the caller to discover
  // instead of being replaced by another module.
  if (!chosen.empty()) return chosen;
  for (const auto &candidate : moduleCandidates(currentSite()))
    if (exists(candidate)) return candidate;
  return "";
}

std::vector<PresetFolder> toolPresetFolders(const std::string &first)
{
  const ToolSite site = currentSite();
  std::string prefix = installPrefixOf(site.executable);
  // The location found at run time wins over the prefix fixed at build time, so an installation
  // that was moved still finds its own presets.
  if (prefix.empty()) prefix = VANTREL_INSTALL_PREFIX;
  return presetFolders(Steinberg::Synth::vendorName, Steinberg::Synth::pluginName, first, prefix);
}

std::vector<PresetFolder> toolPresetFolders()
{
  const ToolSite site = currentSite();
  const bool inBuildTree = isInside(fs::u8path(site.executable), fs::u8path(site.buildTree));
  return toolPresetFolders(inBuildTree ? VANTREL_BUILD_PRESET_DIR : "");
}

} // namespace Host
} // namespace Vantrel
