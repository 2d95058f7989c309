// SPDX-License-Identifier: GPL-3.0-or-later
// The instrument's 449 parameters as one table: identifier, ID, value kind and scale, default,
// how the panel shows the value, and flags. The store, the host parameters, the panel, the MIDI
// map and the tools all read it, and convert through it: normalized <-> raw <-> the number the
// panel shows. The ID order is the state blob's layout: never reorder.
// No SDK header: the engine includes this.
#pragma once

#include "parameterconversions.hpp"
#include "parameterids.hpp"
#include "parameterrows.hpp"
