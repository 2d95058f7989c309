// SPDX-License-Identifier: GPL-3.0-or-later
// vantrel-lv2-bundle: writes the LV2 bundle's Turtle files at build time.
//   vantrel-lv2-bundle OUTPUT_DIR SOURCE_DIR ui|no-ui [GROUP/NAME.txt ...]
// The presets are compiled from their sources (under SOURCE_DIR) exactly as the VST 3 presets.
#include "turtle.hpp"

#include "preset/presetsource.hpp"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <dirent.h>
#include <sys/stat.h>
#include <vector>

namespace {

bool writeFile(const std::string &path, const std::string &text)
{
  const std::string temporary = path + ".part";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
      std::remove(temporary.c_str());
      return false;
    }
  }
  return std::rename(temporary.c_str(), path.c_str()) == 0;
}

int fail(const std::string &message)
{
  std::fprintf(stderr, "vantrel-lv2-bundle: error: %s\n", message.c_str());
  return 1;
}

} // namespace

int main(int argc, char **argv)
{
  if (argc < 4 || (std::strcmp(argv[3], "ui") != 0 && std::strcmp(argv[3], "no-ui") != 0)) {
    std::fprintf(stderr, "usage: vantrel-lv2-bundle OUTPUT_DIR SOURCE_DIR ui|no-ui [GROUP/NAME.txt ...]\n");
    return 2;
  }
  const std::string folder = argv[1], sources = argv[2];
  const bool withUi = std::strcmp(argv[3], "ui") == 0;

  std::vector<Vantrel::Lv2::PresetEntry> presets;
  for (int i = 4; i < argc; ++i) {
    const std::string relative = argv[i];
    const auto slash = relative.find('/');
    const auto dot = relative.rfind(".txt");
    if (slash == std::string::npos || dot == std::string::npos || dot < slash)
      return fail("preset source " + relative + " is not GROUP/NAME.txt");
    const std::string path = sources + "/" + relative;
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail("cannot read " + path);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    Vantrel::Preset::Source source;
    std::string error;
    if (!Vantrel::Preset::parse(text, path, source, error)) return fail(error);
    const auto blob = Vantrel::Preset::stateBlob(source);
    Vantrel::Lv2::PresetEntry entry;
    entry.group = relative.substr(0, slash);
    entry.name = relative.substr(slash + 1, dot - slash - 1);
    entry.description = source.description;
    if (blob.size() != entry.blob.size()) return fail("the state of " + path + " has a wrong size");
    std::copy(blob.begin(), blob.end(), entry.blob.begin());
    presets.push_back(entry);
  }

  ::mkdir(folder.c_str(), 0755);
  const std::string presetFolder = folder + "/presets";
  ::mkdir(presetFolder.c_str(), 0755);
  // A preset whose source is gone must not stay behind.
  if (DIR *dir = ::opendir(presetFolder.c_str())) {
    while (const dirent *entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".ttl") == 0)
        std::remove((presetFolder + "/" + name).c_str());
    }
    ::closedir(dir);
  }
  bool ok = writeFile(folder + "/manifest.ttl", Vantrel::Lv2::manifest(withUi, presets))
            && writeFile(folder + "/vantrel.ttl",
                         Vantrel::Lv2::pluginDescription(VANTREL_VERSION_MINOR, VANTREL_VERSION_PATCH));
  if (ok && withUi) ok = writeFile(folder + "/vantrel_ui.ttl", Vantrel::Lv2::uiDescription());
  for (const auto &p : presets)
    if (ok) ok = writeFile(presetFolder + "/" + p.fileName(), Vantrel::Lv2::presetDescription(p));
  if (!ok) return fail("cannot write the Turtle files into " + folder);
  return 0;
}
