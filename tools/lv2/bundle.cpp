// SPDX-License-Identifier: GPL-3.0-or-later
// vantrel-lv2-bundle: writes the LV2 bundle's Turtle files at build time.
//   vantrel-lv2-bundle OUTPUT_DIR SOURCE_DIR [GROUP/NAME.txt ...]   (--help for more)
// The presets are compiled from their sources (under SOURCE_DIR) exactly as the VST 3 presets.
#include "turtle.hpp"

#include "commandline/commandline.hpp"
#include "files/fileio.hpp"
#include "preset/presetsource.hpp"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

// Compiles the listed preset sources into state blobs and writes the Turtle files for the plug-in,
// its panel and the presets. toolMain parses the command line, then compiles and checks every
// preset in memory, and only then makes the folder, clears old preset files and writes new ones. A
// bad source therefore ends the run before an existing bundle is changed.
constexpr const char *program = "vantrel-lv2-bundle";

// Prints and hands back the exit code, so a caller can stop with `return fail(...)`.
int fail(const std::string &message)
{
  Vantrel::CommandLine::printError(program, message);
  return Vantrel::CommandLine::failed;
}

int toolMain(int argc, char **argv)
{
  namespace fs = std::filesystem;
  std::string folder, sources;
  std::vector<std::string> presetSources;
  bool withUi = true;
  CLI::App app{"Writes the LV2 bundle's Turtle files (manifest, plug-in, panel) and its presets, "
               "compiled from their sources.",
               program};
  Vantrel::CommandLine::describe(app);
  app.add_option("output", folder, "the bundle folder")->type_name("OUTPUT_DIR")->required();
  app.add_option("sources", sources, "the folder of the preset sources")
    ->type_name("SOURCE_DIR")
    ->required();
  app
    .add_option("presets", presetSources, "the preset sources, as GROUP/NAME.txt under SOURCE_DIR")
    ->type_name("GROUP/NAME.txt");
  app.add_flag(
    "--no-ui", [&](int64_t) { withUi = false; }, "a bundle without the panel");
  // A code of zero or more ends the tool here with that code; a negative one means carry on.
  if (const int code = Vantrel::CommandLine::parse(app, argc, argv); code >= 0) return code;

  std::vector<Vantrel::Lv2::PresetEntry> presets;
  std::map<std::string, std::string> slugOf; // file name -> the source that has it
  for (const auto &relative : presetSources) {
    const auto slash = relative.find('/');
    const auto dot = relative.rfind(".txt");
    // The last ".txt" must come after the first slash, or the name's length computed below would
    // wrap around.
    if (slash == std::string::npos || dot == std::string::npos || dot < slash)
      return fail("preset source " + relative + " is not GROUP/NAME.txt");
    const std::string path = sources + "/" + relative;
    std::string text, error;
    Vantrel::Preset::Source source;
    // Parsing runs only if reading succeeded, so `error` tells of the step that failed.
    if (!Vantrel::Preset::readSourceFile(path, text, error)
        || !Vantrel::Preset::parse(text, path, source, error))
      return fail(error);
    const auto blob = Vantrel::Preset::stateBlob(source);
    Vantrel::Lv2::PresetEntry entry;
    entry.group = relative.substr(0, slash);
    // In "Cymbals/Crash.txt" the slash is at 7 and the dot at 13, so the name is the 5 characters
    // from 8, "Crash".
    entry.name = relative.substr(slash + 1, dot - slash - 1);
    entry.description = source.description;
    // std::copy does not check the destination's size, so the sizes must agree before the copy.
    if (blob.size() != entry.blob.size()) return fail("the state of " + path + " has a wrong size");
    std::copy(blob.begin(), blob.end(), entry.blob.begin());
    // One file and one URI per preset: a second preset of the same slug would replace the first.
    if (entry.fileName() == ".ttl")
      return fail("preset source " + relative + " has no letter or digit to name its file and URI");
    // Group and name are joined by a space before the slug is made, so "A B/C.txt" and "A/B C.txt"
    // both become a-b-c.ttl and are refused here. Names that differ only in case or punctuation
    // clash in the same way.
    const auto same = slugOf.find(entry.fileName());
    if (same != slugOf.end())
      return fail("presets " + same->second + " and " + relative + " would both be " + entry.uri()
                  + " (presets/" + entry.fileName() + ")");
    slugOf[entry.fileName()] = relative;
    presets.push_back(entry);
  }

  std::error_code ec;
  const fs::path presetFolder = fs::path(folder) / "presets";
  // This also makes the bundle folder itself, which the writes below rely on; folders that already
  // exist are no error.
  fs::create_directories(presetFolder, ec);
  if (ec) return fail("cannot make " + presetFolder.string() + ": " + ec.message());
  // A preset whose source is gone must not stay behind.
  for (const auto &entry : fs::directory_iterator(presetFolder, ec))
    if (entry.path().extension() == ".ttl") fs::remove(entry.path(), ec);

  // Prints its own error, so callers return the failed code without a second message.
  auto write = [&](const fs::path &path, const std::string &text) {
    std::string error;
    if (Vantrel::Files::writeWholeFile(path.string(), text.data(), text.size(), error)) return true;
    fail(error);
    return false;
  };
  // The chain stops at the first failed write, and files written before it stay. The manifest gets
  // the same `withUi` and preset list that decide which other files are written, so its references
  // match them.
  if (!write(fs::path(folder) / "manifest.ttl", Vantrel::Lv2::manifest(withUi, presets))
      || !write(fs::path(folder) / "vantrel.ttl",
                Vantrel::Lv2::pluginDescription(VANTREL_VERSION_MINOR, VANTREL_VERSION_PATCH))
      || (withUi && !write(fs::path(folder) / "vantrel_ui.ttl", Vantrel::Lv2::uiDescription())))
    return Vantrel::CommandLine::failed;
  // File names come from the same fileName() that the manifest uses for its links into presets/,
  // so the two must not be built separately.
  for (const auto &p : presets)
    if (!write(presetFolder / p.fileName(), Vantrel::Lv2::presetDescription(p)))
      return Vantrel::CommandLine::failed;
  return Vantrel::CommandLine::done;
}

} // namespace

int main(int argc, char **argv)
{
  return Vantrel::CommandLine::guarded(program, [&] { return toolMain(argc, argv); });
}
