// SPDX-License-Identifier: GPL-3.0-or-later
// The audio processor: moves host parameter changes and notes into the engine and hands it the
// output buffers. Real-time rules hold in process: no allocation, lock, I/O or exception.
#pragma once

#include "../../common/plugin/audioeffect.hpp"
#include "../dsp/synthengine.hpp"
#include "../parameter.hpp"

#include <memory>

namespace Steinberg {
namespace Synth {

class PlugProcessor : public Vst::AudioEffect {
public:
  PlugProcessor();

  static FUnknown *createInstance(void *);

  tresult PLUGIN_API initialize(FUnknown *context) SMTG_OVERRIDE;
  tresult PLUGIN_API setBusArrangements(Vst::SpeakerArrangement *inputs, int32 numIns,
                                        Vst::SpeakerArrangement *outputs,
                                        int32 numOuts) SMTG_OVERRIDE;
  tresult PLUGIN_API setupProcessing(Vst::ProcessSetup &setup) SMTG_OVERRIDE;
  tresult PLUGIN_API setActive(TBool state) SMTG_OVERRIDE;
  tresult PLUGIN_API process(Vst::ProcessData &data) noexcept SMTG_OVERRIDE;
  uint32 PLUGIN_API getLatencySamples() SMTG_OVERRIDE { return 0; }
  uint32 PLUGIN_API getTailSamples() SMTG_OVERRIDE { return 0; }
  uint32 PLUGIN_API getProcessContextRequirements() SMTG_OVERRIDE;

  tresult PLUGIN_API setState(IBStream *state) SMTG_OVERRIDE;
  tresult PLUGIN_API getState(IBStream *state) SMTG_OVERRIDE;

  SynthEngine dsp;

private:
  RingGrower ringGrower; // makes the rings a raised reach needs, off the audio thread

  tresult setupEngine();
  void applyParameterChanges(Vst::IParameterChanges *changes) noexcept;
  void queueNoteEvents(Vst::IEventList *events) noexcept;

  // Main-thread scratch for setState, so a short blob never reaches the live values.
  std::unique_ptr<GlobalParameter> stateScratch;
  bool isPlaying = false;
};

} // namespace Synth
} // namespace Steinberg
