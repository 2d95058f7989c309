// SPDX-License-Identifier: GPL-3.0-or-later
// Host-side interface objects that live inside their owner (a block's event list, a parameter
// queue): reference counting is answered but never deletes.
#pragma once

#include "pluginterfaces/base/funknown.h"

#include <cstring>

namespace Vantrel {
namespace Host {

template<typename Interface> class OwnedObject : public Interface {
public:
  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void **obj) override
  {
    if (Steinberg::FUnknownPrivate::iidEqual(iid, Interface::iid)
        || Steinberg::FUnknownPrivate::iidEqual(iid, Steinberg::FUnknown::iid)) {
      *obj = static_cast<Interface *>(this);
      return Steinberg::kResultOk;
    }
    *obj = nullptr;
    return Steinberg::kNoInterface;
  }
  Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
  Steinberg::uint32 PLUGIN_API release() override { return 1; }

protected:
  ~OwnedObject() = default;
};

} // namespace Host
} // namespace Vantrel
