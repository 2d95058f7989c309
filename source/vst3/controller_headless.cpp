// SPDX-License-Identifier: GPL-3.0-or-later
// The controller of a module built without an editor: createView answers null and hosts show
// their own parameter list.
#include "../../common/plugin/plugcontroller.hpp"
#include "createcontroller.hpp"
#include "../parameter.hpp"

namespace Steinberg {
namespace Synth {

FUnknown *createController(void *)
{
  return newController<PlugController<void, GlobalParameter>>();
}

} // namespace Synth
} // namespace Steinberg
