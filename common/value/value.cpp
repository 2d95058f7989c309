// SPDX-License-Identifier: GPL-3.0-or-later
// The value objects' state and host-parameter operations: the only part that needs the SDK.
#include "value.hpp"
#include "statecodec.hpp"

#include <algorithm>
#include <string>
#include <type_traits>

namespace Steinberg {

static_assert(std::is_same_v<tresult, int32>, "tresult is the SDK's");

namespace {
using Vst::toString128;

// Registers the host parameter of a value: its host form's names, unit and steps, or the
// identifier as title with no units and no steps; root unit.
template<typename Scale>
tresult addScaledParameter(Vst::ParameterContainer &parameters, const std::string &name,
                           uint32_t id, double defaultNormalized, int32_t flags, const Scale &scale,
                           const HostForm *hostForm)
{
  Vst::String128 title;
  Vst::String128 shortTitle{};
  Vst::String128 units{};
  int32 stepCount = 0;
  if (hostForm) {
    toString128(hostForm->title(id), title);
    toString128(hostForm->shortTitle(id), shortTitle);
    toString128(hostForm->units(id), units);
    stepCount = hostForm->stepCount(id);
  } else {
    toString128(name, title);
  }
  auto p = parameters.addParameter(new Vst::ScaledParameter<Scale>(
    title, id, units, defaultNormalized, stepCount, flags, Vst::kRootUnitId,
    hostForm ? shortTitle : nullptr, scale, hostForm));
  return p ? kResultOk : kResultFalse;
}

// A value's entry of the state, its bytes laid out by the codec and moved by the streamer.
// A stream that ends early assigns nothing.
template<typename Value> tresult readEntry(Value &value, IBStreamer &streamer)
{
  constexpr auto entry = StateCodec::EntryOf<Value>::entry;
  uint8_t bytes[StateCodec::bytesOf(entry)];
  if (streamer.readRaw(bytes, sizeof(bytes)) != TSize(sizeof(bytes))) return kResultFalse;
  StateCodec::decode(value, entry, bytes);
  return kResultOk;
}

template<typename Value> tresult writeEntry(const Value &value, IBStreamer &streamer)
{
  constexpr auto entry = StateCodec::EntryOf<Value>::entry;
  uint8_t bytes[StateCodec::bytesOf(entry)];
  StateCodec::encode(value, entry, bytes);
  return streamer.writeRaw(bytes, sizeof(bytes)) == TSize(sizeof(bytes)) ? kResultOk : kResultFalse;
}
} // namespace

template<typename Scale> tresult DoubleValue<Scale>::setState(IBStreamer &streamer)
{
  return readEntry(*this, streamer);
}

template<typename Scale> tresult DoubleValue<Scale>::getState(IBStreamer &streamer)
{
  return writeEntry(*this, streamer);
}

template<typename Scale>
tresult DoubleValue<Scale>::addParameter(Vst::ParameterContainer &parameters)
{
  return addScaledParameter(parameters, name, id, defaultNormalized, flags, scale, hostForm);
}

template class DoubleValue<SomeDSP::LinearScale<double>>;
template class DoubleValue<SomeDSP::DecibelScale<double>>;
template class DoubleValue<SomeDSP::NegativeDecibelScale<double>>;

tresult UIntValue::setState(IBStreamer &streamer) { return readEntry(*this, streamer); }

tresult UIntValue::getState(IBStreamer &streamer) { return writeEntry(*this, streamer); }

tresult UIntValue::addParameter(Vst::ParameterContainer &parameters)
{
  return addScaledParameter(parameters, name, id, defaultNormalized, flags, scale, hostForm);
}

} // namespace Steinberg
