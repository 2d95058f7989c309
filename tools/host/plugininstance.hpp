// SPDX-License-Identifier: GPL-3.0-or-later
// One plug-in instance driven the way a host drives it: processor and controller created
// through the factory, given a host context, connected, set up, activated and processed with
// real process data. Blocks are assembled in preallocated storage, so `process` allocates
// nothing on the host's side.
#pragma once

#include "componenthandler.hpp"
#include "eventlist.hpp"
#include "parameterchanges.hpp"
#include "pluginmodule.hpp"

#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"
#include "pluginterfaces/vst/ivsthostapplication.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Vantrel {
namespace Host {

class PluginInstance {
public:
  // Creates processor class `classIndex` of the factory (the first audio module class when
  // negative), its controller, initialises and connects both, and copies the processor's
  // state to the controller. Null and one line in `error` on failure.
  static std::unique_ptr<PluginInstance> create(PluginModule &module, std::string &error,
                                                int classIndex = -1);
  ~PluginInstance();
  PluginInstance(const PluginInstance &) = delete;
  PluginInstance &operator=(const PluginInstance &) = delete;

  Steinberg::Vst::IComponent *component() const { return comp; }
  Steinberg::Vst::IAudioProcessor *processor() const { return proc; }
  Steinberg::Vst::IEditController *controller() const { return ctrl; }
  ComponentHandler &componentHandler() { return handler; }
  Steinberg::FUnknown *hostContext() const;

  // setupProcessing, setActive(true), setProcessing(true). Output buffers get maxBlockSize.
  Steinberg::tresult start(double sampleRate, Steinberg::int32 maxBlockSize,
                           Steinberg::int32 processMode = Steinberg::Vst::kRealtime);
  // setProcessing(false), setActive(false).
  Steinberg::tresult stop();
  bool isStarted() const { return started; }

  // Queued for the next block. Nothing is dropped: the lists grow when full (an allocation on
  // the caller's thread, between blocks), so every event and point reaches the plug-in.
  bool noteOn(Steinberg::int32 offset, Steinberg::int16 pitch, float velocity,
              Steinberg::int32 noteId = -1, float tuning = 0.0f);
  bool noteOff(Steinberg::int32 offset, Steinberg::int16 pitch, Steinberg::int32 noteId = -1);
  bool addEvent(Steinberg::Vst::Event event);
  bool queueParameter(Steinberg::Vst::ParamID id, double normalized, Steinberg::int32 offset = 0);
  // Sets the controller's value (as an editor would) and queues it for the processor.
  bool setParameter(Steinberg::Vst::ParamID id, double normalized);

  // Renders one block of `numSamples` (≤ the started block size) into left()/right().
  Steinberg::tresult process(Steinberg::int32 numSamples);
  // Runs a block with caller-made process data; queued events and changes are attached when
  // the data carries none.
  Steinberg::tresult processRaw(Steinberg::Vst::ProcessData &data);

  const float *left() const { return outLeft.data(); }
  const float *right() const { return outRight.data(); }
  Steinberg::Vst::ProcessContext &context() { return processContext; }
  EventList &events() { return eventList; }
  ParameterChanges &changes() { return parameterChanges; }

  // Processor state as bytes; false when getState fails.
  bool getState(std::vector<char> &bytes);
  // The bytes to the processor (and, when `toController`, to the controller too).
  Steinberg::tresult setState(const std::vector<char> &bytes, bool toController = true);
  Steinberg::tresult setControllerState(const std::vector<char> &bytes);

  Steinberg::int32 maxBlockSize() const { return blockSize; }
  double sampleRate() const { return rate; }

private:
  PluginInstance();
  void shutdown();

  struct Host;
  std::unique_ptr<Host> host;
  Steinberg::Vst::IComponent *comp = nullptr;
  Steinberg::Vst::IAudioProcessor *proc = nullptr;
  Steinberg::Vst::IEditController *ctrl = nullptr;
  bool componentInitialized = false;
  bool controllerInitialized = false;
  bool connected = false;
  bool started = false;

  ComponentHandler handler;
  EventList eventList;
  ParameterChanges parameterChanges;
  Steinberg::Vst::ProcessContext processContext{};
  std::vector<float> outLeft;
  std::vector<float> outRight;
  float *channelPointers[2] = {nullptr, nullptr};
  Steinberg::Vst::AudioBusBuffers outputBus;
  Steinberg::int32 blockSize = 0;
  double rate = 44100.0;
};

// Reads a whole stream into bytes / wraps bytes as a stream (owned by the caller through IPtr).
Steinberg::IPtr<Steinberg::IBStream> makeStream(const std::vector<char> &bytes);

} // namespace Host
} // namespace Vantrel
