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

} // namespace StateBlob
} // namespace Synth
} // namespace Steinberg
