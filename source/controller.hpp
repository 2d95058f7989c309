// SPDX-License-Identifier: GPL-3.0-or-later
// The controller class the factory builds. The editor joins here once it exists.
#pragma once

#include "../common/plugcontroller.hpp"
#include "parameter.hpp"

namespace Steinberg {
namespace Synth {

using Controller = PlugController<void, GlobalParameter>;

} // namespace Synth
} // namespace Steinberg
