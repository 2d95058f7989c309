// SPDX-License-Identifier: GPL-3.0-or-later
// The controller class the factory builds.
#pragma once

#include "../../common/plugin/plugcontroller.hpp"
#include "../gui/editor.hpp"
#include "../parameter.hpp"

namespace Steinberg {
namespace Synth {

using Controller = PlugController<Editor, GlobalParameter>;

} // namespace Synth
} // namespace Steinberg
