// SPDX-License-Identifier: GPL-3.0-or-later
// The state blob's layout, known here and nowhere else: every value of a store in ID order,
// back to back, with no header, no count and no padding. An integer value is its raw count in
// 4 bytes, a real value its normalized value in 8 (IEEE 754 binary64), both little-endian on
// any machine. Reading limits as the values' set operations do: an integer to its max, a real
// entry clamped to 0..1 and mapped, NaN giving 0, so bytes from anywhere give values in bounds.
// The values' own state operations (value.cpp, through the SDK's streamer) and the blob read
// and written without the SDK both go through it. No SDK header, no allocation.
#pragma once

#include "valueobject.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Steinberg {
namespace StateCodec {

enum class Entry : uint8_t { integer, real };

constexpr size_t bytesOf(Entry entry) { return entry == Entry::integer ? 4 : 8; }

// The entry each value class writes.
template<typename Value> struct EntryOf;
template<> struct EntryOf<UIntValue> {
  static constexpr Entry entry = Entry::integer;
};
template<typename Scale> struct EntryOf<DoubleValue<Scale>> {
  static constexpr Entry entry = Entry::real;
};

inline void putInteger(uint32_t raw, uint8_t *out) noexcept
{
  for (size_t i = 0; i < 4; ++i) out[i] = uint8_t(raw >> (8 * i));
}

inline void putReal(double normalized, uint8_t *out) noexcept
{
  uint64_t bits = 0;
  std::memcpy(&bits, &normalized, sizeof(bits));
  for (size_t i = 0; i < 8; ++i) out[i] = uint8_t(bits >> (8 * i));
}

inline uint32_t getInteger(const uint8_t *in) noexcept
{
  uint32_t raw = 0;
  for (size_t i = 0; i < 4; ++i) raw |= uint32_t(in[i]) << (8 * i);
  return raw;
}

inline double getReal(const uint8_t *in) noexcept
{
  uint64_t bits = 0;
  for (size_t i = 0; i < 8; ++i) bits |= uint64_t(in[i]) << (8 * i);
  double normalized;
  std::memcpy(&normalized, &bits, sizeof(normalized));
  return normalized;
}

// One value as the bytesOf(entry) bytes at `out`.
inline void encode(const ValueInterface &value, Entry entry, uint8_t *out) noexcept
{
  if (entry == Entry::integer) putInteger(value.getInt(), out);
  else putReal(value.getNormalized(), out);
}

// One value from the bytesOf(entry) bytes at `in`, limited as the value limits.
inline void decode(ValueInterface &value, Entry entry, const uint8_t *in) noexcept
{
  if (entry == Entry::integer) value.setFromInt(getInteger(in));
  else value.setFromNormalized(getReal(in));
}

// The walk over a store. `entryOf(id)` names the entry of the value with that ID: the
// store's own list knows which values are integers.

// Where the entry of `id` starts.
template<typename EntryOfId> constexpr size_t offsetOf(uint32_t id, EntryOfId entryOf)
{
  size_t at = 0;
  for (uint32_t i = 0; i < id; ++i) at += bytesOf(entryOf(i));
  return at;
}

// The bytes of a whole state of `count` values.
template<typename EntryOfId> constexpr size_t blobBytes(size_t count, EntryOfId entryOf)
{
  return offsetOf(uint32_t(count), entryOf);
}

// Every value of `values` (a store's vector, in ID order) into `out`. False, writing nothing,
// when `size` bytes cannot hold them all.
template<typename Values, typename EntryOfId>
bool write(const Values &values, EntryOfId entryOf, uint8_t *out, size_t size) noexcept
{
  if (!out || size < blobBytes(values.size(), entryOf)) return false;
  size_t at = 0;
  for (uint32_t id = 0; id < values.size(); ++id) {
    const Entry entry = entryOf(id);
    encode(*values[id], entry, out + at);
    at += bytesOf(entry);
  }
  return true;
}

// All or nothing: every value of `values` from `in`. False, leaving every value as it was,
// when `size` bytes hold less than a whole state; bytes past a whole state are never read.
template<typename Values, typename EntryOfId>
bool read(const uint8_t *in, size_t size, Values &values, EntryOfId entryOf) noexcept
{
  if (!in || size < blobBytes(values.size(), entryOf)) return false;
  size_t at = 0;
  for (uint32_t id = 0; id < values.size(); ++id) {
    const Entry entry = entryOf(id);
    decode(*values[id], entry, in + at);
    at += bytesOf(entry);
  }
  return true;
}

} // namespace StateCodec
} // namespace Steinberg
