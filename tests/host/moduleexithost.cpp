// SPDX-License-Identifier: GPL-3.0-or-later
// A host that loads the module, uses it, and calls its exit from its own static destructor at
// process exit: on Linux after the module's statics (the module stays resident) have been
// destroyed, on Windows (InitDll/ExitDll) before the DLL is detached.
// Exit status 0 when the module exit succeeded; a sanitizer report otherwise.
#include "pluginterfaces/base/ipluginbase.h"

#include <cstdio>
#include <cstdlib>

#if defined(_WIN32)
  #include <filesystem>
  #include <windows.h>
#else
  #include <dlfcn.h>
#endif

namespace {
#if defined(_WIN32)
using EntryFunction = bool (*)();
#else
using EntryFunction = bool (*)(void *);
#endif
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
#if defined(_WIN32)
  HMODULE handle = LoadLibraryW(std::filesystem::u8path(argv[1]).wstring().c_str());
  if (!handle) {
    std::fprintf(stderr, "cannot load %s\n", argv[1]);
    return 2;
  }
  auto symbol = [&](const char *name) {
    return reinterpret_cast<void *>(GetProcAddress(handle, name));
  };
  auto entry = reinterpret_cast<EntryFunction>(symbol("InitDll"));
  auto moduleExit = reinterpret_cast<ExitFunction>(symbol("ExitDll"));
  auto factory = reinterpret_cast<FactoryFunction>(symbol("GetPluginFactory"));
  if (!entry || !moduleExit || !factory || !entry()) return 2;
#else
  void *handle = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    std::fprintf(stderr, "%s\n", dlerror());
    return 2;
  }
  auto entry = reinterpret_cast<EntryFunction>(dlsym(handle, "ModuleEntry"));
  auto moduleExit = reinterpret_cast<ExitFunction>(dlsym(handle, "ModuleExit"));
  auto factory = reinterpret_cast<FactoryFunction>(dlsym(handle, "GetPluginFactory"));
  if (!entry || !moduleExit || !factory || !entry(handle)) return 2;
#endif
  if (auto *f = factory()) f->release();
  lateExit.moduleExit = moduleExit;
  return 0;
}
