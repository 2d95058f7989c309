// SPDX-License-Identifier: GPL-3.0-or-later
// The value objects' state and host-parameter operations: the only part that needs the SDK.
#include "value.hpp"

#include "../text/utf.hpp"

#include <algorithm>
#include <string>
#include <type_traits>

namespace Steinberg {

static_assert(std::is_same_v<tresult, int32>, "tresult is the SDK's");

namespace {
// A title as the host reads it: UTF-16, cut to the field's 127 units, never inside a pair.
void toString128(const std::string &text, Vst::String128 out)
{
  const std::u16string wide = Utf::toUtf16(text);
  size_t n = std::min<size_t>(wide.size(), 127);
  if (n > 0 && n < wide.size() && wide[n - 1] >= 0xD800 && wide[n - 1] <= 0xDBFF) --n;
  for (size_t i = 0; i < n; ++i) out[i] = Vst::TChar(wide[i]);
  out[n] = 0;
}

// Registers the host parameter of a value: identifier as title, no units, step count 0, root
// unit.
template<typename Scale>
tresult addScaledParameter(Vst::ParameterContainer &parameters, const std::string &name,
                           uint32_t id, double defaultNormalized, int32_t flags, const Scale &scale)
{
  Vst::String128 title;
  Vst::String128 units{};
  toString128(name, title);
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
