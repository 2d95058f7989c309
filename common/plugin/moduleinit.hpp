// SPDX-License-Identifier: GPL-3.0-or-later
// Work that must happen once per module load (toolkit set-up, shut-down), registered statically
// from anywhere in the module and run by the module entry in priority order.
#pragma once

namespace Steinberg {
namespace Plugin {

// Plain functions only: the lists that hold them are never destroyed (see moduleinit.cpp).
using ModuleFunction = void (*)();

// Room for each list; registering more makes the module entry report failure.
constexpr int maxModuleFunctions = 16;

// Lower priorities run first; equal priorities run in registration order.
// Terminators are run by the same rule, so give a toolkit's shut-down the priority that
// places it after the users of the toolkit have been torn down.
struct ModuleInitializer {
  ModuleInitializer(int priority, ModuleFunction function);
};

struct ModuleTerminator {
  ModuleTerminator(int priority, ModuleFunction function);
};

// Called by the module entry points when the module reference count leaves / reaches zero.
bool runModuleInitializers();
void runModuleTerminators();

} // namespace Plugin
} // namespace Steinberg
