// SPDX-License-Identifier: GPL-3.0-or-later
// Module globals shared by the exported entry points (InitDll/ExitDll, ModuleEntry/ModuleExit).
#pragma once

#include <string>

namespace Steinberg {
namespace Plugin {

// The platform's handle of this module: the HINSTANCE on Windows, the dlopen handle passed to
// ModuleEntry on Linux (null when the host entered through InitDll).
void *moduleHandle();

// Folder holding the module binary, UTF-8, with a trailing separator; empty if unknown.
const std::string &moduleFolder();

// The bundle's resources folder (Contents/Resources/), with a trailing separator.
std::string resourcesFolder();

// Current module reference count (entries minus exits, never below zero).
int moduleReferenceCount();

} // namespace Plugin
} // namespace Steinberg
