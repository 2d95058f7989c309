// SPDX-License-Identifier: GPL-3.0-or-later
// The module as a host sees it: exports, entry-point reference count, factory and class info.
#include "hostfixture.hpp"

#include "source/version.hpp"
#include "tests/support/peimage.hpp"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstmidicontrollers.h"
#include "pluginterfaces/vst/ivstnoteexpression.h"
#include "pluginterfaces/vst/ivstunits.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace VantrelTest {
namespace {

// True only when the text ends inside the field and each byte from its terminator to the end is
// zero. With "abc" in an 8-byte field the length is 3, bytes 3 to 7 are checked, and one stray
// byte there gives false.
bool zeroAfterText(const char *field, size_t size)
{
  // strnlen stops at size, so a field without a terminator is not read past its end. The length
  // then equals size, the loop does not run, and the final comparison returns false.
  const size_t length = strnlen(field, size);
  for (size_t i = length; i < size; ++i)
    if (field[i] != 0) return false;
  return length < size;
}

#if defined(_WIN32)
std::vector<std::string> exportedNames(const PluginModule &module)
{
  return PeImage::exportedNames(module.nativeHandle());
}

std::vector<std::string> importedLibraries(const PluginModule &module)
{
  return PeImage::importedLibraries(module.nativeHandle());
}

// Whole vectors are compared, so an extra export, a missing one or a different order fails. The
// expected names stand in alphabetical order.
TEST(Module, ExportsExactlyTheWindowsEntryPoints)
{
  auto module = loadModule();
  ASSERT_TRUE(module);
  EXPECT_EQ(exportedNames(*module),
            (std::vector<std::string>{"ExitDll", "GetPluginFactory", "InitDll"}));
  // The Linux pair has no place in a Windows module.
  EXPECT_EQ(module->symbol("ModuleEntry"), nullptr);
  EXPECT_EQ(module->symbol("ModuleExit"), nullptr);
}

TEST(Module, NeedsOnlyTheSystemsLibraries)
{
  auto module = loadModule();
  ASSERT_TRUE(module);
  const auto &system = PeImage::systemLibraries();
  const auto imports = importedLibraries(*module);
  // With an empty list the loop below would check nothing and the test would pass.
  EXPECT_FALSE(imports.empty());
  for (const auto &name : imports)
    EXPECT_NE(std::find(system.begin(), system.end(), name), system.end()) << name;
}
#else
TEST(Module, ExportsEveryEntryPointAndNothingElseOfOurs)
{
  auto module = loadModule();
  ASSERT_TRUE(module);
  // All five names must resolve here, the Windows pair included: the reference count test below
  // looks up InitDll and ExitDll on every platform.
  for (const char *name : {"GetPluginFactory", "InitDll", "ExitDll", "ModuleEntry", "ModuleExit"})
    EXPECT_NE(module->symbol(name), nullptr) << name;
  // Internal classes stay hidden: a host's own SDK copy cannot collide with ours.
  EXPECT_EQ(module->symbol("_ZN9Steinberg14CPluginFactory13createInstanceEPKcS2_PPv"), nullptr);
  // A C++ member can be looked up only by its mangled name; this one is
  // Steinberg::FObject::release().
  EXPECT_EQ(module->symbol("_ZN9Steinberg7FObject7releaseEv"), nullptr);
}
#endif

TEST(Module, EntryPointsShareOneReferenceCount)
{
  auto module = loadModule(); // entered once, as a host does (ModuleEntry, or InitDll on Windows)
  ASSERT_TRUE(module);
  using Fn = bool (*)();
  auto initDll = reinterpret_cast<Fn>(module->symbol("InitDll"));
  auto exitDll = reinterpret_cast<Fn>(module->symbol("ExitDll"));
  // Both pointers are called below, so a missing symbol has to end the test here.
  ASSERT_TRUE(initDll && exitDll);
  EXPECT_TRUE(initDll());  // 2
  EXPECT_TRUE(exitDll());  // 1
  EXPECT_TRUE(exitDll());  // 0: the ModuleEntry of the loader is balanced by this one
  EXPECT_FALSE(exitDll()); // one too many is refused
  // The loader's exit goes through the same count, so at zero it is refused just as exitDll was.
  EXPECT_FALSE(module->callExit());
  // The count did not go negative: a new entry and exit pair works as the first one did.
  EXPECT_TRUE(module->callEntry());
  // callEntry has brought the count back to 1. This pair takes it to 2 and back to 1, which leaves
  // one entry for the exit at unload.
  EXPECT_TRUE(initDll());
  EXPECT_TRUE(exitDll());
  // The loader's own exit at unload balances the callEntry above.
}

TEST(Module, FactoryIsSharedAndDescribesTheVendor)
{
  auto module = loadModule();
  ASSERT_TRUE(module);
  using GetFactory = IPluginFactory *(PLUGIN_API *)();
  auto get = reinterpret_cast<GetFactory>(module->symbol("GetPluginFactory"));
  IPluginFactory *again = get();
  EXPECT_EQ(again, module->factory());
  // GetPluginFactory hands out a counted reference. This gives back the one taken above, while the
  // module's own keeps the factory alive for the calls below.
  again->release();

  PFactoryInfo info;
  ASSERT_EQ(module->factory()->getFactoryInfo(&info), kResultOk);
  EXPECT_STREQ(info.vendor, "Mirelo");
  EXPECT_STREQ(info.url, "");
  EXPECT_STREQ(info.email, "vantrel@mirelo.example");
  EXPECT_EQ(info.flags, PFactoryInfo::kUnicode);
  // EXPECT_STREQ stops at the terminator, so the bytes behind it need this separate check.
  EXPECT_TRUE(zeroAfterText(info.vendor, sizeof(info.vendor)));
  EXPECT_TRUE(zeroAfterText(info.email, sizeof(info.email)));
}

// What the factory must report for one class. The rows of the table below stand in the factory's
// index order, processor first, then controller.
struct ExpectedClass {
  const char *category;
  const char *name;
  uint32 flags;
  const char *subCategories;
};

// Reads each class through the basic, the second and the Unicode call and holds all three to the
// same table row, so a change to a class description has to reach every form.
TEST(Module, ClassDescriptionsInAllThreeForms)
{
  auto module = loadModule();
  ASSERT_TRUE(module);
  auto *factory = module->factory();
  ASSERT_EQ(factory->countClasses(), 2);

  FUnknownPtr<IPluginFactory2> factory2(factory);
  FUnknownPtr<IPluginFactory3> factory3(factory);
  // FUnknownPtr is null when the object refuses the interface, so both are checked before the loop
  // calls through them.
  ASSERT_TRUE(factory2 && factory3);

  const ExpectedClass expected[] = {
    {"Audio Module Class", "Vantrel", Vst::kDistributable, "Instrument|Synth"},
    {"Component Controller Class", "VantrelController", 0, ""},
  };
  TUID ids[2];
  for (int32 i = 0; i < 2; ++i) {
    SCOPED_TRACE(expected[i].name);
    PClassInfo basic;
    ASSERT_EQ(factory->getClassInfo(i, &basic), kResultOk);
    PClassInfo2 info;
    ASSERT_EQ(factory2->getClassInfo2(i, &info), kResultOk);
    PClassInfoW wide;
    ASSERT_EQ(factory3->getClassInfoUnicode(i, &wide), kResultOk);

    // A class id is 16 raw bytes that may include zeros and has no terminator, so it is compared
    // with memcmp, not as a string.
    EXPECT_EQ(0, std::memcmp(basic.cid, info.cid, sizeof(TUID)));
    EXPECT_EQ(0, std::memcmp(wide.cid, info.cid, sizeof(TUID)));
    std::memcpy(ids[i], info.cid, sizeof(TUID));
    EXPECT_EQ(info.cardinality, PClassInfo::kManyInstances);
    // Pins the number itself as well as the SDK's constant.
    EXPECT_EQ(info.cardinality, 2147483647);
    EXPECT_STREQ(basic.category, expected[i].category);
    EXPECT_STREQ(info.category, expected[i].category);
    EXPECT_STREQ(basic.name, expected[i].name);
    EXPECT_STREQ(info.name, expected[i].name);
    EXPECT_EQ(info.classFlags, expected[i].flags);
    EXPECT_STREQ(info.subCategories, expected[i].subCategories);
    EXPECT_STREQ(info.vendor, "");
    EXPECT_STREQ(info.version, Synth::fullVersionNumber);
    EXPECT_STREQ(info.sdkVersion, "VST 3.7.5");
    EXPECT_TRUE(zeroAfterText(info.name, sizeof(info.name)));
    EXPECT_TRUE(zeroAfterText(info.subCategories, sizeof(info.subCategories)));
    EXPECT_TRUE(zeroAfterText(info.sdkVersion, sizeof(info.sdkVersion)));

    EXPECT_EQ(text16(wide.name), expected[i].name);
    EXPECT_EQ(text16(wide.version), Synth::fullVersionNumber);
    EXPECT_EQ(text16(wide.sdkVersion), "VST 3.7.5");
    EXPECT_EQ(text16(wide.vendor), "");
    EXPECT_STREQ(wide.subCategories, expected[i].subCategories);
  }
  EXPECT_NE(0, std::memcmp(ids[0], ids[1], sizeof(TUID)));

  // The valid indices are 0 and 1, so these are one below the range, the first past its end, and
  // one far outside.
  for (int32 bad : {-1, 2, 1000}) {
    PClassInfo basic;
    EXPECT_NE(factory->getClassInfo(bad, &basic), kResultOk);
  }
  EXPECT_NE(factory->getClassInfo(0, nullptr), kResultOk);
}

TEST(Module, CreatesEachClassWithItsInterfacesOnly)
{
  auto module = loadModule();
  ASSERT_TRUE(module);
  auto *factory = module->factory();
  PClassInfo processorInfo, controllerInfo;
  ASSERT_EQ(factory->getClassInfo(0, &processorInfo), kResultOk);
  ASSERT_EQ(factory->getClassInfo(1, &controllerInfo), kResultOk);

  void *obj = nullptr;
  ASSERT_EQ(factory->createInstance(processorInfo.cid, Vst::IComponent::iid, &obj), kResultOk);
  auto *component = static_cast<Vst::IComponent *>(obj);
  TUID named;
  EXPECT_EQ(component->getControllerClassId(named), kResultTrue);
  // The id the processor names must be that of the class at index 1, since a host creates the
  // controller from it.
  EXPECT_EQ(0, std::memcmp(named, controllerInfo.cid, sizeof(TUID)));
  FUnknownPtr<Vst::IAudioProcessor> processor(component);
  FUnknownPtr<Vst::IProcessContextRequirements> requirements(component);
  FUnknownPtr<Vst::IEditController> notController(component);
  EXPECT_TRUE(processor);
  ASSERT_TRUE(requirements);
  EXPECT_FALSE(notController);
  // The whole mask is compared, so requesting any further context field fails here too.
  EXPECT_EQ(requirements->getProcessContextRequirements(),
            uint32(Vst::IProcessContextRequirements::kNeedTransportState));
  EXPECT_EQ(processor->getLatencySamples(), 0u);
  EXPECT_EQ(processor->getTailSamples(), 0u);
  // Gives back the reference from createInstance. The FUnknownPtr locals still hold theirs until
  // the test ends, and module, declared before them, is destroyed after them.
  component->release();

  obj = nullptr;
  ASSERT_EQ(factory->createInstance(controllerInfo.cid, Vst::IEditController::iid, &obj),
            kResultOk);
  auto *controller = static_cast<Vst::IEditController *>(obj);
  // Each temporary FUnknownPtr drops its reference at the end of its statement, so only the one
  // from createInstance remains to release.
  EXPECT_TRUE(FUnknownPtr<Vst::IMidiMapping>(controller));
  EXPECT_TRUE(FUnknownPtr<Vst::INoteExpressionController>(controller));
  EXPECT_TRUE(FUnknownPtr<Vst::IEditController2>(controller));
  EXPECT_TRUE(FUnknownPtr<Vst::IConnectionPoint>(controller));
  EXPECT_FALSE(FUnknownPtr<Vst::IUnitInfo>(controller));
  EXPECT_EQ(controller->getParameterCount(), 0); // parameters appear only in initialize
  controller->release();

  // Unknown class, wrong interface, null output: refused, nothing returned.
  TUID unknown = {};
  // A non-null marker that is never dereferenced: finding null afterwards shows that the factory
  // cleared the output instead of leaving it untouched.
  obj = reinterpret_cast<void *>(1);
  EXPECT_NE(factory->createInstance(unknown, Vst::IComponent::iid, &obj), kResultOk);
  EXPECT_EQ(obj, nullptr);
  // The refused call above has cleared obj, so the marker is set again.
  obj = reinterpret_cast<void *>(1);
  EXPECT_NE(factory->createInstance(controllerInfo.cid, Vst::IComponent::iid, &obj), kResultOk);
  EXPECT_EQ(obj, nullptr);
  EXPECT_NE(factory->createInstance(processorInfo.cid, Vst::IComponent::iid, nullptr), kResultOk);
}

TEST(Module, ManyInstancesLiveSideBySide)
{
  auto module = loadModule();
  ASSERT_TRUE(module);
  // Declared after module, so the instances are destroyed before it.
  std::vector<std::unique_ptr<PluginInstance>> instances;
  for (int i = 0; i < 4; ++i) {
    instances.push_back(createInstance(*module));
    ASSERT_TRUE(instances.back());
    // The rates are 44100, 48100, 52100 and 56100 Hz, so no two instances run with the same setup.
    ASSERT_EQ(instances.back()->start(44100.0 + 4000.0 * i, 256), kResultOk);
  }
  // Each owns its store: a change in one is not seen by another.
  instances[0]->queueParameter(1, 0.25);
  // A queued change is delivered with a process call, so the states are read only after this
  // block.
  for (auto &instance : instances) ASSERT_EQ(instance->process(256), kResultOk);
  EXPECT_NEAR(blobValue(stateOf(*instances[0]), 1), 0.25, 1e-12);
  // Relies on parameter 1 starting at a value other than 0.25. With that as its default, the two
  // would be equal although nothing is shared.
  EXPECT_NE(blobValue(stateOf(*instances[1]), 1), blobValue(stateOf(*instances[0]), 1));
}

} // namespace
} // namespace VantrelTest
