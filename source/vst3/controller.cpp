// SPDX-License-Identifier: GPL-3.0-or-later
// The controller with the instrument's editor.
#include "controller.hpp"
#include "createcontroller.hpp"

namespace Steinberg {
namespace Synth {

FUnknown *createController(void *) { return newController<Controller>(); }

} // namespace Synth
} // namespace Steinberg
