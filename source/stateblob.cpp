// SPDX-License-Identifier: GPL-3.0-or-later
#include "stateblob.hpp"

#include <cstring>

namespace Steinberg {
namespace Synth {
namespace StateBlob {

namespace {
// Packs the parameter store into a flat byte array and unpacks it again, walking the store in ID
// order so that a running offset alone locates each entry. write and read branch on the same table
// lookup, 4 bytes for an integer and 8 for the rest, and must advance alike, since the bytes carry
// no tags or lengths.
constexpr bool isIntegerEntry(uint32_t id)
{
  return parameterRow(id).scale.kind == ValueKind::integer;
}

template<typename T> void put(uint8_t *at, T value)
{
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof(T));
  for (size_t i = 0; i < sizeof(T); ++i) at[i] = uint8_t(bits >> (8 * i));
}

template<typename T> T get(const uint8_t *at)
{
  uint64_t bits = 0;
  for (size_t i = 0; i < sizeof(T); ++i) bits |= uint64_t(at[i]) << (8 * i);
  T value;
  std::memcpy(&value, &bits, sizeof(T));
  return value;
}
} // namespace

void write(const GlobalParameter &store, Bytes &out) noexcept
{
  size_t at = 0;
  // A store shorter than the table ends the loop early and leaves the rest of out as it was.
  for (uint32_t id = 0; id < store.value.size() && id < parameterCount; ++id) {
    const auto &value = *store.value[id];
    if (isIntegerEntry(id)) {
      put<uint32_t>(&out[at], value.getInt());
      at += 4;
    } else {
      put<double>(&out[at], value.getNormalized());
      at += 8;
    }
  }
}

bool read(const uint8_t *data, size_t size, GlobalParameter &store) noexcept
{
  // The count must match exactly because the loop indexes the store with every ID below
  // parameterCount.
  if (!data || size < stateBlobBytes || store.value.size() != parameterCount) return false;
  size_t at = 0;
  for (uint32_t id = 0; id < parameterCount; ++id) {
    auto &value = *store.value[id];
    if (isIntegerEntry(id)) {
      value.setFromInt(get<uint32_t>(data + at));
      at += 4;
    } else {
      value.setFromNormalized(get<double>(data + at));
      at += 8;
    }
  }
  return true;
}

} // namespace StateBlob
} // namespace Synth
} // namespace Steinberg
