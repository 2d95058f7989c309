// SPDX-License-Identifier: GPL-3.0-or-later
#include "audioeffect.hpp"

namespace Steinberg {
namespace Vst {

// Keeps a component's audio and event buses and its processing setup, and answers the host's
// questions about them. The add functions append to four inherited lists, and a bus's position in
// its list is the index the host later uses for it. Lookups share one range-checked helper, on
// which the arrangement calls rely. The constructor's values hold until setupProcessing accepts a
// setup from the host.
AudioEffect::AudioEffect()
{
  processSetup.maxSamplesPerBlock = 1024;
  processSetup.processMode = kRealtime;
  processSetup.sampleRate = 44100.0;
  processSetup.symbolicSampleSize = kSample32;
}

AudioBus *AudioEffect::addAudioInput(const TChar *name, SpeakerArrangement arrangement,
                                     BusType busType, int32 flags)
{
  // The bus is created with one reference, and false makes the IPtr take that one over instead of
  // adding a second. The list therefore owns the bus and the returned pointer is only borrowed.
  auto *bus = new AudioBus(name, busType, flags, arrangement);
  audioInputs.push_back(IPtr<Bus>(bus, false));
  return bus;
}

AudioBus *AudioEffect::addAudioOutput(const TChar *name, SpeakerArrangement arrangement,
                                      BusType busType, int32 flags)
{
  auto *bus = new AudioBus(name, busType, flags, arrangement);
  audioOutputs.push_back(IPtr<Bus>(bus, false));
  return bus;
}

EventBus *AudioEffect::addEventInput(const TChar *name, int32 channels, BusType busType,
                                     int32 flags)
{
  auto *bus = new EventBus(name, busType, flags, channels);
  eventInputs.push_back(IPtr<Bus>(bus, false));
  return bus;
}

EventBus *AudioEffect::addEventOutput(const TChar *name, int32 channels, BusType busType,
                                      int32 flags)
{
  auto *bus = new EventBus(name, busType, flags, channels);
  eventOutputs.push_back(IPtr<Bus>(bus, false));
  return bus;
}

namespace {
// Gives null for an index outside the list: with two buses, -1 and 2 both do. The cast is
// unchecked, so each list must hold only buses of the type its getter names.
template<typename T> T *busAt(BusList &list, int32 index)
{
  if (index < 0 || index >= int32(list.size())) return nullptr;
  return static_cast<T *>(list.at(size_t(index)).get());
}
} // namespace

AudioBus *AudioEffect::getAudioInput(int32 index) { return busAt<AudioBus>(audioInputs, index); }
AudioBus *AudioEffect::getAudioOutput(int32 index) { return busAt<AudioBus>(audioOutputs, index); }
EventBus *AudioEffect::getEventInput(int32 index) { return busAt<EventBus>(eventInputs, index); }
EventBus *AudioEffect::getEventOutput(int32 index) { return busAt<EventBus>(eventOutputs, index); }

tresult PLUGIN_API AudioEffect::setBusArrangements(SpeakerArrangement *inputs, int32 numIns,
                                                   SpeakerArrangement *outputs, int32 numOuts)
{
  if (numIns < 0 || numOuts < 0) return kInvalidArgument;
  if (numIns > int32(audioInputs.size()) || numOuts > int32(audioOutputs.size()))
    return kResultFalse;
  if ((numIns > 0 && !inputs) || (numOuts > 0 && !outputs)) return kInvalidArgument;
  // Every check comes before the first change, so a refused call leaves all buses as they were.
  // Buses past the given counts keep their arrangement.
  for (int32 i = 0; i < numIns; ++i) getAudioInput(i)->setArrangement(inputs[i]);
  for (int32 i = 0; i < numOuts; ++i) getAudioOutput(i)->setArrangement(outputs[i]);
  return kResultTrue;
}

tresult PLUGIN_API AudioEffect::getBusArrangement(BusDirection dir, int32 index,
                                                  SpeakerArrangement &arrangement)
{
  // Any direction other than kInput is looked up among the outputs.
  AudioBus *bus = dir == kInput ? getAudioInput(index) : getAudioOutput(index);
  if (!bus) return kInvalidArgument;
  arrangement = bus->getArrangement();
  return kResultTrue;
}

tresult PLUGIN_API AudioEffect::canProcessSampleSize(int32 symbolicSampleSize)
{
  return symbolicSampleSize == kSample32 ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API AudioEffect::setupProcessing(ProcessSetup &setup)
{
  // A refused setup leaves the stored one whole (in particular its sample size).
  if (canProcessSampleSize(setup.symbolicSampleSize) != kResultTrue) return kResultFalse;
  processSetup = setup;
  return kResultOk;
}

} // namespace Vst
} // namespace Steinberg
