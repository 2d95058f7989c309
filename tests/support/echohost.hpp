// SPDX-License-Identifier: GPL-3.0-or-later
// A host that answers every edit with its own rounded idea of the value, at once: a
// whole-number parameter comes back on the whole number the value falls in, any other one on
// the nearest of a few levels (a host that keeps its automation coarsely). Hosts that echo an
// edit through their own parameter objects do this; a knob that kept its drag in the shown
// value stopped moving under it.
#pragma once

#include "source/parametertable.hpp"

#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace VantrelTest {

class EchoingHost final : public Steinberg::Vst::IComponentHandler {
public:
  using ParamID = Steinberg::Vst::ParamID;
  using ParamValue = Steinberg::Vst::ParamValue;

  // `levels`: how many values the host keeps of a parameter that is not a whole number.
  explicit EchoingHost(Steinberg::Vst::IEditController *controller, int levels = 128)
    : controller(controller), levels(levels)
  {
  }

  // What the host makes of `v`: the whole number's own value, or the nearest level.
  ParamValue rounded(ParamID id, ParamValue v) const
  {
    const auto &scale = Steinberg::Synth::parameterRow(id).scale;
    if (scale.kind == Steinberg::Synth::ValueKind::integer) {
      const uint32_t n = scale.integer->getMax();
      return double(scale.integer->map(v)) / double(std::max<uint32_t>(n, 1));
    }
    return std::round(v * (levels - 1)) / (levels - 1);
  }

  Steinberg::tresult PLUGIN_API beginEdit(ParamID) override { return Steinberg::kResultOk; }
  Steinberg::tresult PLUGIN_API performEdit(ParamID id, ParamValue v) override
  {
    ++performs;
    if (echo && controller) controller->setParamNormalized(id, rounded(id, v));
    return Steinberg::kResultOk;
  }
  Steinberg::tresult PLUGIN_API endEdit(ParamID) override { return Steinberg::kResultOk; }
  Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32) override
  {
    return Steinberg::kResultOk;
  }

  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void **obj) override
  {
    using namespace Steinberg;
    if (FUnknownPrivate::iidEqual(iid, Vst::IComponentHandler::iid)
        || FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
      *obj = static_cast<Vst::IComponentHandler *>(this);
      return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
  }
  Steinberg::uint32 PLUGIN_API addRef() override { return 1; } // lives on the test's stack
  Steinberg::uint32 PLUGIN_API release() override { return 1; }

  bool echo = true;
  int performs = 0;

private:
  Steinberg::Vst::IEditController *controller;
  int levels;
};

} // namespace VantrelTest
