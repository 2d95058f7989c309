// SPDX-License-Identifier: GPL-3.0-or-later
// A host that loads the module, uses it, and calls its exit from its own static destructor at
// process exit, after the module's statics (the module stays resident) have been destroyed.
// Exit status 0 when the module exit succeeded; a sanitizer report otherwise.
#include "pluginterfaces/base/ipluginbase.h"

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>

namespace {
using EntryFunction = bool (*)(void *);
using ExitFunction = bool (*)();
using FactoryFunction = Steinberg::IPluginFactory *(PLUGIN_API *)();

// Constructed before main, so destroyed after everything registered later: the module's own
// static destructors run first.
struct LateExit {
  ExitFunction moduleExit = nullptr;
  ~LateExit()
  {
    if (moduleExit && !moduleExit()) {
      std::fputs("module exit refused\n", stderr);
      std::_Exit(3);
    }
  }
} lateExit;
} // namespace

int main(int argc, char **argv)
{
  if (argc != 2) return 2;
  void *handle = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    std::fprintf(stderr, "%s\n", dlerror());
    return 2;
  }
  auto entry = reinterpret_cast<EntryFunction>(dlsym(handle, "ModuleEntry"));
  auto moduleExit = reinterpret_cast<ExitFunction>(dlsym(handle, "ModuleExit"));
  auto factory = reinterpret_cast<FactoryFunction>(dlsym(handle, "GetPluginFactory"));
  if (!entry || !moduleExit || !factory || !entry(handle)) return 2;
  if (auto *f = factory()) f->release();
  lateExit.moduleExit = moduleExit;
  return 0;
}
