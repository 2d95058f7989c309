// SPDX-License-Identifier: GPL-3.0-or-later
// The module's factory: one processor class and one controller class.
#include "createcontroller.hpp"
#include "ids.hpp"
#include "plugprocessor.hpp"
#include "../version.hpp"

#include "../../common/plugin/pluginfactory.hpp"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

namespace Steinberg {
namespace Synth {
namespace {

// The parameter flags are declared apart from the SDK's own, so the build stops here if one of
// these three bits ever differs from the bit hosts test.
static_assert(ParameterFlag::canAutomate == Vst::ParameterInfo::kCanAutomate);
static_assert(ParameterFlag::isBypass == Vst::ParameterInfo::kIsBypass);
static_assert(ParameterFlag::isList == Vst::ParameterInfo::kIsList);

void registerClasses(CPluginFactory &factory)
{
  // PClassInfo2 takes a class ID as a raw TUID array, so both FUIDs are converted first.
  TUID processorCid;
  TUID controllerCid;
  ProcessorUID.toTUID(processorCid);
  ControllerUID.toTUID(controllerCid);

  factory.registerClass(PClassInfo2(processorCid, PClassInfo::kManyInstances, kVstAudioEffectClass,
                                    pluginName, Vst::kDistributable, processorSubCategories,
                                    nullptr, classVersion, sdkVersion),
                        PlugProcessor::createInstance);
  // The ID has to be the one PlugProcessor's constructor passes to setControllerClass, because a
  // host finds the controller of a processor by it. createController comes from whichever of the
  // two controller sources is linked.
  factory.registerClass(PClassInfo2(controllerCid, PClassInfo::kManyInstances,
                                    kVstComponentControllerClass, controllerName, 0, nullptr,
                                    nullptr, classVersion, sdkVersion),
                        createController);
}

} // namespace
} // namespace Synth
} // namespace Steinberg

extern "C" SMTG_EXPORT_SYMBOL Steinberg::IPluginFactory *PLUGIN_API GetPluginFactory()
{
  using namespace Steinberg;
  // The class list goes in as a callback, so the shared factory code needs to know nothing of this
  // module's classes.
  return sharedPluginFactory(
    PFactoryInfo(Synth::vendorName, Synth::vendorUrl, Synth::vendorEmail, PFactoryInfo::kUnicode),
    Synth::registerClasses);
}
