// SPDX-License-Identifier: GPL-3.0-or-later
// vantrel-preset: turns a preset source into a .vstpreset at build time.
//   vantrel-preset SOURCE.txt OUTPUT.vstpreset GROUP   (--help for more)
// The preset's name is the output file's name without its extension.
#include "presetsource.hpp"

#include "commandline/commandline.hpp"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace {

constexpr const char *program = "vantrel-preset";

int toolMain(int argc, char **argv)
{
  std::string sourcePath, outputPath, group;
  CLI::App app{"Compiles a preset source into a .vstpreset file; the preset's name is the output "
               "file's name without its extension.",
               program};
  Vantrel::CommandLine::describe(app);
  app.add_option("source", sourcePath, "the preset source")->type_name("SOURCE.txt")->required();
  app.add_option("output", outputPath, "the preset file to write")
    ->type_name("OUTPUT.vstpreset")
    ->required();
  app.add_option("group", group, "the preset's group, as hosts show it")
    ->type_name("GROUP")
    ->required();
  if (const int code = Vantrel::CommandLine::parse(app, argc, argv); code >= 0) return code;

  std::ifstream in(sourcePath, std::ios::binary);
  if (!in) {
    Vantrel::CommandLine::printError(program, "cannot read " + sourcePath);
    return Vantrel::CommandLine::failed;
  }
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};

  std::string name = outputPath.substr(outputPath.find_last_of("/\\") + 1);
  name = name.substr(0, name.rfind('.'));

  Vantrel::Preset::Source source;
  std::string error;
  if (!Vantrel::Preset::parse(text, sourcePath, source, error)
      || !Vantrel::Preset::writePresetFile(outputPath, Vantrel::Preset::stateBlob(source), name,
                                           group, error)) {
    Vantrel::CommandLine::printError(program, error);
    // A failed build step leaves no preset behind that could pass for a current one.
    std::remove(outputPath.c_str());
    return Vantrel::CommandLine::failed;
  }
  return Vantrel::CommandLine::done;
}

} // namespace

int main(int argc, char **argv)
{
  return Vantrel::CommandLine::guarded(program, [&] { return toolMain(argc, argv); });
}
