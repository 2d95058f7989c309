// SPDX-License-Identifier: GPL-3.0-or-later
// Start and end of the toolkit, once per loaded module.
#pragma once

#include <string>

namespace VSTGUI {

// `instance` is the module's handle (unused on Linux); `resourcesFolder` the bundle's
// resources folder, possibly empty.
void init(void *instance, const std::string &resourcesFolder = {});
void exit();
bool isInitialized();
const std::string &getResourcesFolder();

} // namespace VSTGUI
