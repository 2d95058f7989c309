// SPDX-License-Identifier: GPL-3.0-or-later
// vantrel-preset: turns a preset source into a .vstpreset at build time.
//   vantrel-preset SOURCE.txt OUTPUT.vstpreset GROUP
// The preset's name is the output file's name without its extension.
#include "presetsource.hpp"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char **argv)
{
  if (argc != 4) {
    std::fprintf(stderr, "usage: vantrel-preset SOURCE.txt OUTPUT.vstpreset GROUP\n");
    return 2;
  }
  const std::string sourcePath = argv[1], outputPath = argv[2], group = argv[3];
  std::ifstream in(sourcePath, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "vantrel-preset: error: cannot read %s\n", sourcePath.c_str());
    return 1;
  }
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};

  std::string name = outputPath.substr(outputPath.find_last_of("/\\") + 1);
  name = name.substr(0, name.rfind('.'));

  Vantrel::Preset::Source source;
  std::string error;
  if (!Vantrel::Preset::parse(text, sourcePath, source, error)
      || !Vantrel::Preset::writePresetFile(outputPath, Vantrel::Preset::stateBlob(source), name,
                                           group, error)) {
    std::fprintf(stderr, "vantrel-preset: error: %s\n", error.c_str());
    // A failed build step leaves no preset behind that could pass for a current one.
    std::remove(outputPath.c_str());
    return 1;
  }
  return 0;
}
