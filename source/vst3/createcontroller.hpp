// SPDX-License-Identifier: GPL-3.0-or-later
// The factory's create function for the edit controller. The module links one of two
// definitions: with the editor (controller.cpp) or without one (controller_headless.cpp).
#pragma once

#include "pluginterfaces/base/funknown.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <new>

namespace Steinberg {
namespace Synth {

FUnknown *createController(void *);

template<typename ControllerType> FUnknown *newController()
{
  auto *controller = new (std::nothrow) ControllerType();
  return controller ? static_cast<Vst::IEditController *>(controller) : nullptr;
}

} // namespace Synth
} // namespace Steinberg
