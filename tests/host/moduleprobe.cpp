// SPDX-License-Identifier: GPL-3.0-or-later
// A library of the module entry code alone that tells what the entry code found: the test of
// where a module finds itself (instance handle, folder) loads it from a folder of its choice.
#include "common/plugin/moduleentry.hpp"

#include "pluginterfaces/base/fplatform.h"

extern "C" {
SMTG_EXPORT_SYMBOL const char *probeModuleFolder()
{
  return Steinberg::Plugin::moduleFolder().c_str();
}
SMTG_EXPORT_SYMBOL void *probeModuleHandle() { return Steinberg::Plugin::moduleHandle(); }
}
