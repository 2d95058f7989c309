// SPDX-License-Identifier: GPL-3.0-or-later
// The state blob read and written without the plug-in SDK, for the faces and tools that have
// no stream of its kind (LV2, the Turtle and preset tools). The same codec lays out the bytes
// as the values' own state functions (common/value/statecodec.hpp), so the bytes are theirs.
#pragma once

#include "parameter.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

namespace Steinberg {
namespace Synth {
namespace StateBlob {

using Bytes = std::array<uint8_t, stateBlobBytes>;

// No allocation.
void write(const GlobalParameter &store, Bytes &out) noexcept;

// All or nothing: a blob shorter than a whole state is refused (false) and the store keeps
// every value; bytes past a whole state are never read. Values are limited as the store limits
// them. No allocation.
bool read(const uint8_t *data, size_t size, GlobalParameter &store) noexcept;

// Every value of `from` into `to` exactly, for both value kinds: how a state read into a
// scratch store becomes the live one. No allocation.
void copyValues(const GlobalParameter &from, GlobalParameter &to) noexcept;

} // namespace StateBlob
} // namespace Synth
} // namespace Steinberg
