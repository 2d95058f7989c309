// SPDX-License-Identifier: GPL-3.0-or-later
// vantrel-moduleinfo: loads a built module through its exports, as a host does, and writes
// the module description hosts read instead of loading it (moduleinfo.json, a JSON5 file;
// this writes its strict-JSON subset), so the description always says what the factory says.
//   vantrel-moduleinfo BUNDLE OUTPUT.json
// Snapshots are listed as found in BUNDLE/Contents/Resources/Snapshots:
// <class ID>_snapshot.png at scale 1 and <class ID>_snapshot_<F>x.png at scale F.
#include "host/classid.hpp"
#include "host/pluginmodule.hpp"

#include "pluginterfaces/base/ipluginbase.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace Steinberg;

namespace {

std::string quoted(const std::string &text)
{
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof(escaped), "\\u%04x", unsigned(c));
      out += escaped;
    } else {
      out += char(c);
    }
  }
  return out + "\"";
}

// A fixed-size text field of the factory, up to its first zero.
template<size_t N> std::string field(const char8 (&text)[N])
{
  return std::string(text, std::find(text, text + N, char8(0)));
}

std::string boolean(bool b) { return b ? "true" : "false"; }

struct Snapshot {
  double scale;
  std::string path; // relative to Contents/Resources
};

std::vector<Snapshot> snapshotsOf(const std::string &bundle, const std::string &cid)
{
  std::vector<Snapshot> out;
  const std::string dir = bundle + "/Contents/Resources/Snapshots";
  DIR *d = ::opendir(dir.c_str());
  if (!d) return out;
  const std::string plain = cid + "_snapshot.png";
  const std::string scaledPrefix = cid + "_snapshot_";
  while (dirent *entry = ::readdir(d)) {
    const std::string name = entry->d_name;
    if (name == plain) {
      out.push_back({1.0, "Snapshots/" + name});
    } else if (name.compare(0, scaledPrefix.size(), scaledPrefix) == 0 && name.size() > 5
               && name.compare(name.size() - 5, 5, "x.png") == 0) {
      const std::string number
        = name.substr(scaledPrefix.size(), name.size() - 5 - scaledPrefix.size());
      char *end = nullptr;
      const double scale = std::strtod(number.c_str(), &end);
      if (!number.empty() && end && *end == 0 && scale > 0)
        out.push_back({scale, "Snapshots/" + name});
    }
  }
  ::closedir(d);
  std::sort(out.begin(), out.end(),
            [](const Snapshot &a, const Snapshot &b) { return a.scale < b.scale; });
  return out;
}

std::string bundleName(std::string bundle)
{
  while (bundle.size() > 1 && bundle.back() == '/') bundle.pop_back();
  std::string name = bundle.substr(bundle.find_last_of('/') + 1);
  const std::string suffix = ".vst3";
  if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
    name.resize(name.size() - suffix.size());
  return name;
}

} // namespace

int main(int argc, char **argv)
{
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s BUNDLE OUTPUT.json\n", argv[0]);
    return 2;
  }
  const std::string bundle = argv[1];
  const std::string output = argv[2];

  std::string error;
  auto module = Vantrel::Host::PluginModule::load(bundle, error);
  if (!module) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  IPluginFactory *factory = module->factory();
  PFactoryInfo factoryInfo{};
  if (!factory || factory->getFactoryInfo(&factoryInfo) != kResultOk) {
    std::fprintf(stderr, "the module gives no factory information\n");
    return 1;
  }
  IPluginFactory2 *factory2 = nullptr;
  if (factory->queryInterface(IPluginFactory2::iid, reinterpret_cast<void **>(&factory2))
        != kResultOk
      || !factory2) {
    std::fprintf(stderr, "the factory gives no extended class information\n");
    return 1;
  }

  std::ostringstream json;
  std::string moduleVersion;
  std::ostringstream classes;
  const int32 count = factory2->countClasses();
  for (int32 i = 0; i < count; ++i) {
    PClassInfo2 info{};
    if (factory2->getClassInfo2(i, &info) != kResultOk) {
      std::fprintf(stderr, "class %d gives no information\n", int(i));
      factory2->release();
      return 1;
    }
    const std::string cid = Vantrel::Host::classIdHex(info.cid);
    if (moduleVersion.empty()) moduleVersion = field(info.version);
    std::vector<std::string> subCategories;
    std::stringstream parts(field(info.subCategories));
    for (std::string part; std::getline(parts, part, '|');)
      if (!part.empty()) subCategories.push_back(part);

    classes << (i ? ",\n" : "") << "    {\n";
    classes << "      \"CID\": " << quoted(cid) << ",\n";
    classes << "      \"Category\": " << quoted(field(info.category)) << ",\n";
    classes << "      \"Name\": " << quoted(field(info.name)) << ",\n";
    classes << "      \"Vendor\": " << quoted(field(info.vendor)) << ",\n";
    classes << "      \"Version\": " << quoted(field(info.version)) << ",\n";
    classes << "      \"SDKVersion\": " << quoted(field(info.sdkVersion)) << ",\n";
    classes << "      \"Sub Categories\": [";
    for (size_t k = 0; k < subCategories.size(); ++k)
      classes << (k ? ", " : "") << quoted(subCategories[k]);
    classes << "],\n";
    classes << "      \"Class Flags\": " << info.classFlags << ",\n";
    classes << "      \"Cardinality\": " << info.cardinality << ",\n";
    classes << "      \"Snapshots\": [";
    const auto snapshots = snapshotsOf(bundle, cid);
    for (size_t k = 0; k < snapshots.size(); ++k) {
      char scale[32];
      std::snprintf(scale, sizeof(scale), "%.2f", snapshots[k].scale);
      classes << (k ? "," : "") << "\n        {\"Scale Factor\": " << scale
              << ", \"Path\": " << quoted(snapshots[k].path) << "}";
    }
    classes << (snapshots.empty() ? "]\n" : "\n      ]\n");
    classes << "    }";
  }
  factory2->release();

  const int32 flags = factoryInfo.flags;
  json << "{\n";
  json << "  \"Name\": " << quoted(bundleName(bundle)) << ",\n";
  json << "  \"Version\": " << quoted(moduleVersion) << ",\n";
  json << "  \"Factory Info\": {\n";
  json << "    \"Vendor\": " << quoted(field(factoryInfo.vendor)) << ",\n";
  json << "    \"URL\": " << quoted(field(factoryInfo.url)) << ",\n";
  json << "    \"E-Mail\": " << quoted(field(factoryInfo.email)) << ",\n";
  json << "    \"Flags\": {\n";
  json << "      \"Unicode\": " << boolean(flags & PFactoryInfo::kUnicode) << ",\n";
  json << "      \"Classes Discardable\": "
       << boolean(flags & PFactoryInfo::kClassesDiscardable) << ",\n";
  json << "      \"Component Non Discardable\": "
       << boolean(flags & PFactoryInfo::kComponentNonDiscardable) << "\n";
  json << "    }\n";
  json << "  },\n";
  json << "  \"Classes\": [\n" << classes.str() << "\n  ]\n";
  json << "}\n";

  // Written beside the target and renamed, so a failed run never leaves half a file.
  const std::string temporary = output + ".part";
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    file << json.str();
    file.close();
    if (!file) {
      std::remove(temporary.c_str());
      std::fprintf(stderr, "could not write %s\n", output.c_str());
      return 1;
    }
  }
  if (std::rename(temporary.c_str(), output.c_str()) != 0) {
    std::remove(temporary.c_str());
    std::fprintf(stderr, "could not write %s\n", output.c_str());
    return 1;
  }
  return 0;
}
