// SPDX-License-Identifier: GPL-3.0-or-later
// vantrel-moduleinfo: loads a built module through its exports, as a host does, and writes
// the module description hosts read instead of loading it (moduleinfo.json, a JSON5 file;
// this writes its strict-JSON subset), so the description always says what the factory says.
//   vantrel-moduleinfo BUNDLE OUTPUT.json   (--help for more)
// Snapshots are listed as found in BUNDLE/Contents/Resources/Snapshots:
// <class ID>_snapshot.png at scale 1 and <class ID>_snapshot_<F>x.png at scale F.
#include "commandline/commandline.hpp"
#include "files/fileio.hpp"
#include "host/classid.hpp"
#include "host/pluginmodule.hpp"

#include "pluginterfaces/base/ipluginbase.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

using namespace Steinberg;
using Json = nlohmann::ordered_json; // the fields in the order hosts' own files have them

namespace {

// Loads the bundle's module, asks its factory about itself and about each class, adds the
// snapshots found on disk and writes it all as one JSON text. toolMain runs these steps in order
// and leaves through fail at the first that goes wrong. The output is written last, so a failure
// while gathering never touches it. The helpers turn fixed-size fields, file names and the bundle
// path into plain strings for the description.
constexpr const char *program = "vantrel-moduleinfo";

// A fixed-size text field of the factory, up to its first zero.
template<size_t size> std::string field(const char8 (&text)[size])
{
  // A field filled to its last character has no zero; the search then stops at the array's end and
  // the whole field is taken.
  return std::string(text, std::find(text, text + size, char8(0)));
}

struct Snapshot {
  // 1.0 for the plain file name, otherwise the number read from the name.
  double scale;
  std::string path; // relative to Contents/Resources
};

// Goes by file names alone and never opens an image. A missing or unreadable folder gives an empty
// list, not a failure, so snapshots are optional.
std::vector<Snapshot> snapshotsOf(const std::string &bundle, const std::string &cid)
{
  namespace fs = std::filesystem;
  std::vector<Snapshot> out;
  const std::string plain = cid + "_snapshot.png";
  const std::string scaledPrefix = cid + "_snapshot_";
  // With an error code the directory calls report trouble here instead of throwing. If reading
  // breaks off midway, the entries found so far are kept.
  std::error_code error;
  for (fs::directory_iterator it(fs::u8path(bundle + "/Contents/Resources/Snapshots"), error), end;
       !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().u8string();
    if (name == plain) {
      out.push_back({1.0, "Snapshots/" + name});
    } else if (name.compare(0, scaledPrefix.size(), scaledPrefix) == 0 && name.size() > 5
               && name.compare(name.size() - 5, 5, "x.png") == 0) {
      // What stands between the prefix and "x.png": "2.0" from a name ending in
      // "_snapshot_2.0x.png". The length cannot go below zero, because the prefix ends in an
      // underscore and so cannot overlap "x.png".
      const std::string number =
        name.substr(scaledPrefix.size(), name.size() - 5 - scaledPrefix.size());
      char *numberEnd = nullptr;
      const double scale = std::strtod(number.c_str(), &numberEnd);
      // The whole text must be a number above 0, so a name with "2a" or nothing in that place is
      // passed over.
      if (!number.empty() && numberEnd && *numberEnd == 0 && scale > 0)
        out.push_back({scale, "Snapshots/" + name});
    }
  }
  // Directories are listed in no particular order; sorting keeps the output from depending on it
  // where scales differ.
  std::sort(out.begin(), out.end(),
            [](const Snapshot &a, const Snapshot &b) { return a.scale < b.scale; });
  return out;
}

// "build/Vantrel.vst3/" becomes "Vantrel". Trailing slashes go first, or the last path component
// would be empty.
std::string bundleName(std::string bundle)
{
  while (bundle.size() > 1 && bundle.back() == '/') bundle.pop_back();
  // Without a slash the search gives npos, and adding 1 wraps to 0, which takes the whole path.
  std::string name = bundle.substr(bundle.find_last_of('/') + 1);
  const std::string suffix = ".vst3";
  // The name must be longer than the extension, so a bare ".vst3" is kept and the result is not
  // empty.
  if (name.size() > suffix.size()
      && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
    name.resize(name.size() - suffix.size());
  return name;
}

// Returns the exit code as well as printing, so toolMain can report and leave in one statement.
int fail(const std::string &message)
{
  Vantrel::CommandLine::printError(program, message);
  return Vantrel::CommandLine::failed;
}

int toolMain(int argc, char **argv)
{
  std::string bundle, output;
  CLI::App app{"Writes the module description hosts read instead of loading the module, made "
               "from the built module's own factory.",
               program};
  Vantrel::CommandLine::describe(app);
  app.add_option("bundle", bundle, "the bundle, Vantrel.vst3")->type_name("BUNDLE")->required();
  app.add_option("output", output, "the description to write")
    ->type_name("OUTPUT.json")
    ->required();
  // A negative code means carry on; any other is the exit code to leave with at once.
  if (const int code = Vantrel::CommandLine::parse(app, argc, argv); code >= 0) return code;

  std::string error;
  // Must stay alive as long as the factory pointers are used, since they lead into the loaded
  // module.
  auto module = Vantrel::Host::PluginModule::load(bundle, error);
  if (!module) return fail(error);
  IPluginFactory *factory = module->factory();
  PFactoryInfo factoryInfo{};
  if (!factory || factory->getFactoryInfo(&factoryInfo) != kResultOk)
    return fail("the module gives no factory information");
  // A successful queryInterface hands over a reference that has to be given back: once on the
  // early return in the class loop and once after the loop. A new return between them needs its
  // own release.
  IPluginFactory2 *factory2 = nullptr;
  if (factory->queryInterface(IPluginFactory2::iid, reinterpret_cast<void **>(&factory2))
        != kResultOk
      || !factory2)
    return fail("the factory gives no extended class information");

  std::string moduleVersion;
  Json classes = Json::array();
  const int32 count = factory2->countClasses();
  for (int32 i = 0; i < count; ++i) {
    PClassInfo2 info{};
    // One class without information fails the run, so no description is written with a class left
    // out.
    if (factory2->getClassInfo2(i, &info) != kResultOk) {
      factory2->release();
      return fail("class " + std::to_string(i) + " gives no information");
    }
    const std::string cid = Vantrel::Host::classIdHex(info.cid);
    // The module has no version field of its own here, so it takes the first class version that is
    // not empty. If every class leaves it empty, so does the description.
    if (moduleVersion.empty()) moduleVersion = field(info.version);
    Json subCategories = Json::array();
    // The field is one text with bars between its parts: "Instrument|Synth" becomes two array
    // entries, and empty parts are dropped.
    std::stringstream parts(field(info.subCategories));
    for (std::string part; std::getline(parts, part, '|');)
      if (!part.empty()) subCategories.push_back(part);
    Json snapshots = Json::array();
    for (const auto &s : snapshotsOf(bundle, cid))
      snapshots.push_back({{"Scale Factor", s.scale}, {"Path", s.path}});
    // The braces make a JSON object only while every entry is a pair that begins with a string;
    // one entry of another shape would turn the whole list into an array.
    classes.push_back({
      {"CID", cid},
      {"Category", field(info.category)},
      {"Name", field(info.name)},
      {"Vendor", field(info.vendor)},
      {"Version", field(info.version)},
      {"SDKVersion", field(info.sdkVersion)},
      {"Sub Categories", subCategories},
      {"Class Flags", info.classFlags},
      {"Cardinality", info.cardinality},
      {"Snapshots", snapshots},
    });
  }
  // Every text was copied into the JSON above, so nothing refers to the factory's data from here
  // on.
  factory2->release();

  // One word of bits, from which each flag below is masked out and written as true or false.
  const int32 flags = factoryInfo.flags;
  const Json description = {
    {"Name", bundleName(bundle)},
    {"Version", moduleVersion},
    {"Factory Info",
     {
       {"Vendor", field(factoryInfo.vendor)},
       {"URL", field(factoryInfo.url)},
       {"E-Mail", field(factoryInfo.email)},
       {"Flags",
        {
          {"Unicode", bool(flags & PFactoryInfo::kUnicode)},
          {"Classes Discardable", bool(flags & PFactoryInfo::kClassesDiscardable)},
          {"Component Non Discardable", bool(flags & PFactoryInfo::kComponentNonDiscardable)},
        }},
     }},
    {"Classes", classes},
  };
  // Texts that are no valid UTF-8 are written with the replacement character, never refused.
  const std::string text =
    description.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  // The text is complete before the file is touched. Failure to write it ends the tool with the
  // same exit code as the other failures.
  if (!Vantrel::Files::writeWholeFile(output, text.data(), text.size(), error)) return fail(error);
  return Vantrel::CommandLine::done;
}

} // namespace

int main(int argc, char **argv)
{
  return Vantrel::CommandLine::guarded(program, [&] { return toolMain(argc, argv); });
}
