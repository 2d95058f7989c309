// SPDX-License-Identifier: GPL-3.0-or-later
// vantrel-preset: turns a preset source into a .vstpreset at build time.
//   vantrel-preset SOURCE.txt OUTPUT.vstpreset GROUP   (--help for more)
// The preset's name is the output file's name without its extension.
#include "presetsource.hpp"

#include "commandline/commandline.hpp"

#include <filesystem>
#include <string>
#include <system_error>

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

  // Arguments given the wrong way round, or the source under another name (./x, a link), would
  // have the preset replace its own source.
  std::error_code ec;
  if (std::filesystem::equivalent(sourcePath, outputPath, ec)) {
    Vantrel::CommandLine::printError(program, "the output " + outputPath + " is the source itself");
    return Vantrel::CommandLine::failed;
  }
  std::string text, error;
  if (!Vantrel::Preset::readSourceFile(sourcePath, text, error)) {
    Vantrel::CommandLine::printError(program, error);
    return Vantrel::CommandLine::failed;
  }

  std::string name = outputPath.substr(outputPath.find_last_of("/\\") + 1);
  name = name.substr(0, name.rfind('.'));

  // A failure writes nothing: the writer renames a complete file over the output, so whatever
  // was there before stays as it was.
  Vantrel::Preset::Source source;
  if (!Vantrel::Preset::parse(text, sourcePath, source, error)
      || !Vantrel::Preset::writePresetFile(outputPath, Vantrel::Preset::stateBlob(source), name,
                                           group, error)) {
    Vantrel::CommandLine::printError(program, error);
    return Vantrel::CommandLine::failed;
  }
  return Vantrel::CommandLine::done;
}

} // namespace

int main(int argc, char **argv)
{
  return Vantrel::CommandLine::guarded(program, [&] { return toolMain(argc, argv); });
}
