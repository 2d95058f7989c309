// SPDX-License-Identifier: GPL-3.0-or-later
// The store of the instrument's 449 parameters, built from the parameter table. No SDK header:
// the engine owns one.
#pragma once

#include "../common/value/valueobject.hpp"
#include "parametertable.hpp"

#include <cstdint>
#include <memory>
#include <vector>

namespace Steinberg {
namespace Synth {

struct GlobalParameter : public ParameterInterface {
  static constexpr uint32_t midiVolumeId = midiMappedId(MidiRole::volume);
  static constexpr uint32_t midiPitchBendId = midiMappedId(MidiRole::pitchBend);
  // The parameter a MIDI controller moves (see MidiController), or the parameter count.
  static constexpr uint32_t parameterOfMidiController(int32_t controller)
  {
    return midiControllerParameter(controller);
  }

  std::vector<std::unique_ptr<ValueInterface>> value;

  GlobalParameter();
  double getDefaultNormalized(int32_t id) override;
};

} // namespace Synth
} // namespace Steinberg
