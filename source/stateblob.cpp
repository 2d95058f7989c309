// SPDX-License-Identifier: GPL-3.0-or-later
#include "stateblob.hpp"

#include "common/value/statecodec.hpp"

namespace Steinberg {
namespace Synth {
namespace StateBlob {

void write(const GlobalParameter &store, Bytes &out) noexcept
{
  StateCodec::write(store.value, stateEntryOf, out.data(), out.size());
}

bool read(const uint8_t *data, size_t size, GlobalParameter &store) noexcept
{
  if (store.value.size() != parameterCount) return false;
  return StateCodec::read(data, size, store.value, stateEntryOf);
}

void copyValues(const GlobalParameter &from, GlobalParameter &to) noexcept
{
  // getDouble/setFromFloat copy the raw value exactly for both value kinds.
  for (size_t i = 0; i < to.value.size() && i < from.value.size(); ++i)
    to.value[i]->setFromFloat(from.value[i]->getDouble());
}

} // namespace StateBlob
} // namespace Synth
} // namespace Steinberg
