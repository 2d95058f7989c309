// SPDX-License-Identifier: GPL-3.0-or-later
// The value objects' state and host-parameter operations: the only part that needs the SDK.
#include "value.hpp"

#include <type_traits>

namespace Steinberg {

static_assert(std::is_same_v<tresult, int32>, "tresult is the SDK's");

namespace {
void widen(const std::string &text, Vst::String128 out)
{
  size_t i = 0;
  for (; i < text.size() && i < 127; ++i) out[i] = Vst::TChar(static_cast<unsigned char>(text[i]));
  out[i] = 0;
}

// Registers the host parameter of a value: identifier as title, no units, step count 0, root
// unit.
template<typename Scale>
tresult addScaledParameter(Vst::ParameterContainer &parameters, const std::string &name,
                           uint32_t id, double defaultNormalized, int32_t flags,
                           const Scale &scale)
{
  Vst::String128 title;
  Vst::String128 units{};
  widen(name, title);
  auto p = parameters.addParameter(new Vst::ScaledParameter<Scale>(
    title, id, units, defaultNormalized, 0, flags, Vst::kRootUnitId, nullptr, scale));
  return p ? kResultOk : kResultFalse;
}
} // namespace

template<typename Scale> tresult DoubleValue<Scale>::setState(IBStreamer &streamer)
{
  double normalized = 0;
  if (!streamer.readDouble(normalized)) return kResultFalse;
  setFromNormalized(normalized);
  return kResultOk;
}

template<typename Scale> tresult DoubleValue<Scale>::getState(IBStreamer &streamer)
{
  return streamer.writeDouble(getNormalized()) ? kResultOk : kResultFalse;
}

template<typename Scale>
tresult DoubleValue<Scale>::addParameter(Vst::ParameterContainer &parameters)
{
  return addScaledParameter(parameters, name, id, defaultNormalized, flags, scale);
}

template class DoubleValue<SomeDSP::LinearScale<double>>;
template class DoubleValue<SomeDSP::DecibelScale<double>>;
template class DoubleValue<SomeDSP::NegativeDecibelScale<double>>;

tresult UIntValue::setState(IBStreamer &streamer)
{
  uint32 value = 0;
  if (!streamer.readInt32u(value)) return kResultFalse;
  setFromInt(value);
  return kResultOk;
}

tresult UIntValue::getState(IBStreamer &streamer)
{
  return streamer.writeInt32u(load()) ? kResultOk : kResultFalse;
}

tresult UIntValue::addParameter(Vst::ParameterContainer &parameters)
{
  return addScaledParameter(parameters, name, id, defaultNormalized, flags, scale);
}

} // namespace Steinberg
