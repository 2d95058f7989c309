// SPDX-License-Identifier: GPL-3.0-or-later
// Class IDs as hosts write them in file names and module descriptions: 32 upper-case hex
// digits of the ID in its canonical (registry) form. On Windows a TUID is laid out as a COM
// GUID, its first three fields little-endian, so its bytes in memory order are not that form;
// the SDK's own conversion gives the same text on every platform.
#pragma once

#include "pluginterfaces/base/funknown.h"
#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"

#include <string>

namespace Vantrel {
namespace Host {

inline std::string classIdHex(const Steinberg::TUID cid)
{
  char text[33] = {};
  Steinberg::FUID::fromTUID(cid).toString(text);
  return text;
}

// The first audio processor class of `factory`; false when it has none.
inline bool firstProcessorClass(Steinberg::IPluginFactory *factory, Steinberg::PClassInfo &info)
{
  for (Steinberg::int32 i = 0; factory && i < factory->countClasses(); ++i) {
    if (factory->getClassInfo(i, &info) == Steinberg::kResultOk
        && std::string(info.category) == kVstAudioEffectClass)
      return true;
  }
  return false;
}

// The first audio processor class of `factory` as hex, or an empty string.
inline std::string processorClassId(Steinberg::IPluginFactory *factory)
{
  Steinberg::PClassInfo info{};
  return firstProcessorClass(factory, info) ? classIdHex(info.cid) : std::string();
}

// The same class as presets name it (invalid when there is none).
inline Steinberg::FUID processorClassUid(Steinberg::IPluginFactory *factory)
{
  Steinberg::PClassInfo info{};
  return firstProcessorClass(factory, info) ? Steinberg::FUID::fromTUID(info.cid)
                                            : Steinberg::FUID();
}

} // namespace Host
} // namespace Vantrel
