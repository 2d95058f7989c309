// SPDX-License-Identifier: GPL-3.0-or-later
// The module's two class IDs. They identify saved projects and presets: never change them.
#pragma once

#include "pluginterfaces/base/funknown.h"

namespace Steinberg {
namespace Synth {

static const FUID ProcessorUID(0x12D096A6, 0xA38D4EA0, 0x9250CB91, 0x47E26F21);
static const FUID ControllerUID(0x1391EFE9, 0x328C4031, 0xAA4262E4, 0x4A72713B);

} // namespace Synth
} // namespace Steinberg
