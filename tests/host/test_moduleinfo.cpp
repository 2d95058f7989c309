// SPDX-License-Identifier: GPL-3.0-or-later
// The bundle's module description says what the factory says, field by field, and lists the
// host snapshots that are there.
#include "hostfixture.hpp"

#include "pluginterfaces/base/funknown.h"
#include "pluginterfaces/base/ipluginbase.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sys/stat.h>

namespace VantrelTest {
namespace {

// Copies the text up to its first zero, or the whole array when it has none, so a field filled to
// its last character is not read past its end.
template<size_t size> std::string field(const char8 (&text)[size])
{
  return std::string(text, std::find(text, text + size, char8(0)));
}

// The 16 bytes of a class ID give 32 hex digits; the 33rd character is the terminator.
std::string hexOf(const TUID cid)
{
  char8 text[33] = {};
  FUID::fromTUID(cid).toString(text);
  return text;
}

TEST(ModuleInfo, TheBundlesDescriptionAgreesWithTheFactoryFieldByField)
{
  // <bundle>/Contents/<architecture>/<module>
  std::string contents = VANTREL_PLUGIN_PATH;
  // Each pass cuts the last path part: "V/Contents/arch/module" becomes "V/Contents/arch", then
  // "V/Contents".
  for (int up = 0; up < 2; ++up) contents = contents.substr(0, contents.rfind('/'));
  const std::string resources = contents + "/Resources/";
  std::ifstream file(resources + "moduleinfo.json");
  ASSERT_TRUE(file) << "no moduleinfo.json in the bundle";
  nlohmann::json info;
  ASSERT_NO_THROW(info = nlohmann::json::parse(file));

  // Held to the end of the test, since the factory pointers below belong to this module.
  auto module = loadModule();
  ASSERT_TRUE(module);
  IPluginFactory *factory = module->factory();
  PFactoryInfo factoryInfo{};
  ASSERT_EQ(factory->getFactoryInfo(&factoryInfo), kResultOk);
  // queryInterface hands over a reference of its own, which the release after the loop gives back.
  IPluginFactory2 *factory2 = nullptr;
  ASSERT_EQ(factory->queryInterface(IPluginFactory2::iid, reinterpret_cast<void **>(&factory2)),
            kResultOk);

  EXPECT_EQ(info.at("Name"), "Vantrel");
  const auto &fi = info.at("Factory Info");
  EXPECT_EQ(fi.at("Vendor"), field(factoryInfo.vendor));
  EXPECT_EQ(fi.at("URL"), field(factoryInfo.url));
  EXPECT_EQ(fi.at("E-Mail"), field(factoryInfo.email));
  const auto &flags = fi.at("Flags");
  // The masked bit is turned into true or false first, because a JSON boolean does not compare
  // equal to a number such as 16.
  EXPECT_EQ(flags.at("Unicode"), bool(factoryInfo.flags & PFactoryInfo::kUnicode));
  EXPECT_EQ(flags.at("Classes Discardable"),
            bool(factoryInfo.flags & PFactoryInfo::kClassesDiscardable));
  EXPECT_EQ(flags.at("Component Non Discardable"),
            bool(factoryInfo.flags & PFactoryInfo::kComponentNonDiscardable));

  const auto &classes = info.at("Classes");
  // The loop uses one index for both lists, so their lengths have to agree first, and the classes
  // must stand in the factory's order.
  ASSERT_EQ(classes.size(), size_t(factory2->countClasses()));
  for (int32 i = 0; i < factory2->countClasses(); ++i) {
    SCOPED_TRACE(i);
    PClassInfo2 c{};
    ASSERT_EQ(factory2->getClassInfo2(i, &c), kResultOk);
    const auto &entry = classes.at(size_t(i));
    const std::string cid = hexOf(c.cid);
    EXPECT_EQ(entry.at("CID"), cid);
    EXPECT_EQ(entry.at("Category"), field(c.category));
    EXPECT_EQ(entry.at("Name"), field(c.name));
    EXPECT_EQ(entry.at("Vendor"), field(c.vendor));
    EXPECT_EQ(entry.at("Version"), field(c.version));
    EXPECT_EQ(entry.at("SDKVersion"), field(c.sdkVersion));
    // The description keeps the subcategories as a list, the factory as one string with bars
    // between them: "A" and "B" join to "A|B", and an empty list gives an empty string.
    std::string joined;
    for (const auto &sub : entry.at("Sub Categories"))
      joined += (joined.empty() ? "" : "|") + sub.get<std::string>();
    EXPECT_EQ(joined, field(c.subCategories));
    EXPECT_EQ(entry.at("Class Flags"), c.classFlags);
    EXPECT_EQ(entry.at("Cardinality"), c.cardinality);
    // The description's own version is held to that of the first class.
    if (i == 0) {
      EXPECT_EQ(info.at("Version"), field(c.version));
    }

    // The processor shows its panel at 1x and 2x (when the module has its editor); every
    // listed picture is in the bundle.
    std::vector<double> scales;
    for (const auto &shot : entry.at("Snapshots")) {
      // Collected in listed order, so the comparison below also fails when 2.0 stands before 1.0
      // or a scale is listed twice.
      scales.push_back(shot.at("Scale Factor"));
      struct stat st {};
      EXPECT_EQ(::stat((resources + shot.at("Path").get<std::string>()).c_str(), &st), 0)
        << shot.at("Path");
    }
    if (field(c.category) == kVstAudioEffectClass && moduleHasEditor) {
      EXPECT_EQ(scales, (std::vector<double>{1.0, 2.0}));
      EXPECT_EQ(entry.at("Snapshots").at(0).at("Path"), "Snapshots/" + cid + "_snapshot.png");
      EXPECT_EQ(entry.at("Snapshots").at(1).at("Path"), "Snapshots/" + cid + "_snapshot_2.0x.png");
    } else {
      // Other classes, and the processor in a build without its editor, may list no pictures at
      // all.
      EXPECT_TRUE(scales.empty());
    }
  }
  factory2->release();
}

} // namespace
} // namespace VantrelTest
